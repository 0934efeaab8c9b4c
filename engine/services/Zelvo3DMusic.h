#pragma once
// Background music.
#include <string>

#include "platform/os/Classes.h"

namespace zelvo {

// The music manager. The music component is not made yet, so music stays disabled and every
// operation does nothing.
class TZelvo3D_Music : public TObject {
public:
  TZelvo3D_Music(const std::string& ADataPath, TComponent* AOwner) : DataPath(ADataPath), Owner(AOwner) {}
  // Prepares every song; does nothing yet.
  void Initialize();
  // Plays DataPath + FileName as a new song; -1, as music is disabled.
  int PlayFile(const std::string& FileName);
  // Number of songs - 1: none.
  int LastSongIndex() const;
  // Whether song Index is playing: false, as music is disabled.
  bool IsPlaying(int Index) const;
  // Song Index's loop flag: false, as music is disabled.
  bool GetLoop(int Index) const;
  // Plays song Index from its start; does nothing yet.
  void PlaySong(int Index);
  // Stops every song; does nothing yet.
  void StopAll();

  std::string DataPath;
  TComponent* Owner;
  bool Enabled = false;
};

}  // namespace zelvo
