#pragma once
// Sound emitters and the sound manager: named emitters tie a sound file to a position and a
// volume, each with one sound item of the 3D sound component once it is loaded.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Zelvo3DDefaultActor.h"
#include "engine/core/Zelvo3DUtils.h"
#include "platform/os/Classes.h"

namespace zelvo {

namespace audio {
class Output;
}

// Logs, a line each, what the sound decoders complained of since the last call.
void LogDecoderNotes(audio::Output& Output);

class TAudioPathListItem;
class TOstrelSound3D;
class TSoundListItem;

// A sound emitter: the actor's fields, the index of its item in the component's sound list (-1
// while not loaded), its file relative to the data folder and its volume in percent.
class TZelvo3D_SoundInfo : public TZelvo3D_DefaultActor {
public:
  TZelvo3D_SoundInfo(int32_t AID, const std::string& AName);
  // Reads a sound line; raises EConvertError when "Vol" is not a decimal integer.
  bool LoadFromString(const std::string& Line) override;
  // Writes a sound line that LoadFromString reads back into the same fields.
  void SaveToString(std::string& Line) override;

  int32_t SoundIndex = -1;
  std::string FileName;
  int32_t Volume = 0;
};

// The sound manager. Without a sound component (no audio device) sound is disabled: emitters are
// still read, added and counted, and every play, stop, load and clear of items does nothing.
class TZelvo3D_Sound : public TObject {
public:
  // Makes the sound component with Owner, which frees it, and its one 3D audio path; when the
  // component cannot be made, logs "Sound disabled".
  TZelvo3D_Sound(TComponent* Owner, const std::string& ADataPath);
  ~TZelvo3D_Sound() override;

  // Creates the audio paths (at the engine's device set-up); a path that cannot be made disables
  // sound with a logged error.
  void Initialize();
  // Number of emitters.
  int Count() const { return static_cast<int>(Infos.size()); }
  // The emitter at Index.
  TZelvo3D_SoundInfo* Items(int Index) const { return Infos.at(static_cast<size_t>(Index)).get(); }
  // The last emitter named exactly Name, -1 when none.
  int IndexOfName(const std::string& Name) const;
  // The last emitter whose file is exactly FileName, -1 when none.
  int IndexOfFile(const std::string& FileName) const;
  // The last emitter with the identity, -1 when none.
  int IndexOfID(int32_t ID) const;
  // An identity below 999999 that no emitter holds.
  int32_t NewID() const;
  // Appends an emitter for an existing file and returns its identity; -1 with a log line when
  // DataPath + FileName does not exist. The third argument is not used.
  int32_t AddInfo(const std::string& Name, const std::string& FileName, const std::string& Unused, int32_t Volume,
                  const TZelvo3D_Vector& Position);
  // Appends an empty emitter named Name; returns its index.
  int AddNamed(const std::string& Name);
  // Loads the emitter's file into a new sound item at the emitter's position and volume; the item's
  // index, or -1 when the file does not exist. A file that cannot be read leaves its item unloaded
  // (logged), and that item's index is returned; such an item never plays.
  int LoadItem(const TZelvo3D_SoundInfo& Info);
  // Loads every emitter that has no item yet (after a map load).
  void LoadAll();
  // Plays the sound item at ItemIndex when it is loaded; a failure to play is logged. Whether it
  // sounds.
  bool PlayItem(int ItemIndex);
  // Plays emitter Index when its file exists and it has an item; whether it sounds.
  bool PlayIndex(int Index);
  // Plays the emitter that holds FileName, or makes one for the file at the origin with volume
  // 100, loads and plays it; the emitter's index, -1 whenever it does not sound (sound disabled,
  // the file missing or unreadable, no voice to play on). Position plays no part.
  int PlayFile(const std::string& FileName, const TZelvo3D_Vector& Position = {});
  // Moves emitter Index's item (not the emitter) to Position.
  void SetPosition(int Index, const TZelvo3D_Vector& Position);
  // Sets emitter Index's item volume (percent), heard from its next play on.
  void SetVolume(int Index, int32_t Volume);
  // Stops emitter Index's item.
  void Stop(int Index);
  // Stops every audio path.
  void StopAll();
  // Stops and frees every item, then every emitter (scene clear).
  void Clear();
  // Reads a "{?SOUNDS" block into new emitters (loaded later by LoadAll); true when "END}" was
  // reached.
  bool LoadMapBlock(std::string_view Text);

  TAudioPathListItem* DefaultPath = nullptr;  // owned by the component's path list
  std::string DataPath;
  std::vector<std::unique_ptr<TZelvo3D_SoundInfo>> Infos;
  TOstrelSound3D* Sound3D = nullptr;  // owned by the owner given to the constructor
  bool Enabled = false;

private:
  // Appends an emitter and keeps its identity.
  void Append(std::unique_ptr<TZelvo3D_SoundInfo> Info);

  TZelvo3D_IDSet FIDs;
  // Emitter Index's item, nullptr when sound is disabled, Index names no emitter or it has none.
  TSoundListItem* ItemOf(int Index) const;
};

}  // namespace zelvo
