#pragma once
// Background music: one song of the music component per file played.
#include <string>

#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelMusic;
class TSongListItem;

// The music manager. Without a music component (no audio device) music is disabled and every
// operation does nothing.
class TZelvo3D_Music : public TObject {
public:
  // Makes the music component with Owner, which frees it; when it cannot be made, logs
  // "Music Disabled".
  TZelvo3D_Music(const std::string& ADataPath, TComponent* Owner);

  // Prepares every song (at the engine's device set-up).
  void Initialize();
  // Plays DataPath + FileName as a new looping song and returns its index; -1 when disabled, when
  // the file does not exist (silently) or when it cannot be loaded or played (logged).
  int PlayFile(const std::string& FileName);
  // Logs what the sound decoders complained of (the engine's frame calls it).
  void LogNotes();
  // Number of songs - 1.
  int LastSongIndex() const;
  // Whether song Index's position is before its end (a stopped, rewound song counts); false when
  // disabled.
  bool IsPlaying(int Index) const;
  // Song Index's loop flag; false when disabled.
  bool GetLoop(int Index) const;
  // Plays song Index from its start; a failure is logged.
  void PlaySong(int Index);
  // Stops song Index and rewinds it.
  void StopSong(int Index);
  // Stops every song that counts as playing, first to last.
  void StopAll();

  TOstrelMusic* Music = nullptr;  // owned by the owner given to the constructor
  std::string DataPath;
  bool Enabled = false;

private:
  // Song Index, nullptr when disabled or out of range.
  TSongListItem* SongAt(int Index) const;
};

}  // namespace zelvo
