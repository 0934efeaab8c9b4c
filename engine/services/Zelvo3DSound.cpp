/*
 * Keeps the engine's sound descriptions (name, file, position, volume and a fresh ID) beside a 3D
 * sound component that holds the loaded sound items. Each description's SoundIndex links it to an
 * item in that component's sound list, and it is -1 until a load assigns it. If the component
 * cannot be created, or its audio paths cannot be made, Enabled becomes false. From then on
 * loading and playing give -1 or false, but descriptions are still kept. Map blocks and PlayFile
 * add descriptions; LoadAll loads those still without an item, and Clear empties both lists and
 * the ID set together.
 */
#include "engine/services/Zelvo3DSound.h"

#include <exception>

#include "engine/core/Zelvo3DLog.h"
#include "engine/core/Zelvo3DUtils.h"
#include "engine/ostrel/OstrelLoadError.h"
#include "engine/ostrel/OstrelSound3D2.h"
#include "platform/os/Files.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

// Called after each item load so the decoder's notes reach the log.
void LogDecoderNotes(audio::Output& Output) {
  for (const std::string& Line : Output.TakeNotes()) WriteLog(Line);
}

// ---- Emitter ----

TZelvo3D_SoundInfo::TZelvo3D_SoundInfo(int32_t AID, const std::string& AName) {
  ID = AID;
  Name = AName;
}

bool TZelvo3D_SoundInfo::LoadFromString(const std::string& Line) {
  ReadPairLine(Line, [this](const std::string& Key, const std::string& Value) {
    const std::string_view K = Key;  // compared by length first, without a call
    if (K == "sound") Name = Value;
    else if (K == "pos") StrToVector(Value, Position);
    else if (K == "rot") StrToVector(Value, Rotation);
    else if (K == "scale") StrToVector(Value, Scale);
    else if (K == "vol") Volume = StrToInt(Value);
    else if (K == "file") FileName = Value;
  });
  // Unknown keys are ignored, and a line always counts as read.
  return true;
}

void TZelvo3D_SoundInfo::SaveToString(std::string& Line) {
  // Cleared first so the line holds only this sound's pairs; ID and SoundIndex are not written.
  Line.clear();
  WritePair(Line, "Sound", Name);
  WritePair(Line, "Pos", VectorToStr(Position));
  WritePair(Line, "Rot", VectorToStr(Rotation));
  WritePair(Line, "Scale", VectorToStr(Scale));
  WritePair(Line, "Vol", IntToStr(Volume));
  WritePair(Line, "File", FileName);
}

// ---- Manager ----

TZelvo3D_Sound::TZelvo3D_Sound(TComponent* Owner, const std::string& ADataPath) : DataPath(ADataPath) {
  Enabled = true;
  try {
    Sound3D = NewComponent<TOstrelSound3D>(Owner);
  } catch (const std::exception&) {
    // The sound component is never used when Enabled is false, so DefaultPath is only set when
    // creation succeeded.
    Enabled = false;
    WriteLog("Sound disabled");
  }
  if (Enabled) DefaultPath = Sound3D->AudioPathList()->Add();
}

TZelvo3D_Sound::~TZelvo3D_Sound() = default;

void TZelvo3D_Sound::Initialize() {
  if (!Enabled) return;
  try {
    // The audio paths are made here, apart from construction, and a failure turns sound off for
    // good.
    Sound3D->CreateAudioPaths();
  } catch (const std::exception& Error) {
    // Without its path no sound can play; the engine goes on silent.
    Enabled = false;
    LogError(std::string(Error.what()) + "; sound disabled");
  }
}

int TZelvo3D_Sound::IndexOfName(const std::string& Name) const {
  // Searching from the end makes the last entry with that name win.
  for (int I = Count() - 1; I >= 0; --I)
    if (Infos[static_cast<size_t>(I)]->Name == Name) return I;
  return -1;
}

int TZelvo3D_Sound::IndexOfFile(const std::string& FileName) const {
  for (int I = Count() - 1; I >= 0; --I)
    if (Infos[static_cast<size_t>(I)]->FileName == FileName) return I;
  return -1;
}

int TZelvo3D_Sound::IndexOfID(int32_t ID) const { return zelvo::IndexOfID(Infos, ID); }

int32_t TZelvo3D_Sound::NewID() const {
  // Drawing an ID does not reserve it; only Append marks it as taken.
  return FIDs.DrawFree();
}

void TZelvo3D_Sound::Append(std::unique_ptr<TZelvo3D_SoundInfo> Info) {
  Infos.push_back(std::move(Info));
  FIDs.Add(Infos.back()->ID);
}

int32_t TZelvo3D_Sound::AddInfo(const std::string& Name, const std::string& FileName, const std::string&,
                                int32_t Volume, const TZelvo3D_Vector& Position) {
  // The file is looked up under DataPath, and a missing file adds nothing and gives -1; the third
  // parameter is not used.
  if (!FileExists(DataFile(DataPath, FileName))) {
    WriteLog("Couldnt add soundinfo: File not found");
    return -1;
  }
  auto Info = std::make_unique<TZelvo3D_SoundInfo>(NewID(), Name);
  Info->FileName = FileName;
  Info->Position = Position;
  Info->Volume = Volume;
  const int32_t ID = Info->ID;
  Append(std::move(Info));
  if (Zelvo3DLogForm)
    Zelvo3DLogForm->Debug("Sound ID: " + IntToStr(ID) + " ARRAY: " + IntToStr(Count() - 1) + " " + Name + " = " +
                          FileName);
  return ID;
}

// Unlike AddInfo, this returns the list index and not the ID.
int TZelvo3D_Sound::AddNamed(const std::string& Name) {
  Append(std::make_unique<TZelvo3D_SoundInfo>(NewID(), Name));
  return Count() - 1;
}

int TZelvo3D_Sound::LoadItem(const TZelvo3D_SoundInfo& Info) {
  const std::string FileName = DataFile(DataPath, Info.FileName);
  // Returns -1 when sound is off or the file is missing; once an item has been added, its index is
  // returned even if loading it failed.
  if (!Enabled || !FileExists(FileName)) return -1;
  TSoundListItem* Item = Sound3D->SoundList()->Add();
  Item->SetFileName(FileName);
  try {
    Item->Load();
  } catch (const EOstrelLoadError& Error) {
    // A file that cannot be read keeps its item, unloaded: it then never plays.
    LogError(Error.Named(Info.FileName));
  } catch (const std::exception& Error) {
    LogError(Error.what());
  }
  LogDecoderNotes(*Sound3D->Performance);
  Item->SetSoundPosition(Info.Position.x, Info.Position.y, Info.Position.z);
  Item->Volume = Info.Volume;
  return Item->Index();
}

void TZelvo3D_Sound::LoadAll() {
  if (!Enabled) return;
  // Only sounds still at -1 are loaded, so a second call adds no duplicate items and retries those
  // whose file was missing before.
  for (const auto& Info : Infos)
    if (Info->SoundIndex == -1) Info->SoundIndex = LoadItem(*Info);
}

bool TZelvo3D_Sound::PlayItem(int ItemIndex) {
  if (!Enabled || ItemIndex < 0 || ItemIndex >= Sound3D->SoundList()->Count()) return false;
  TSoundListItem* Item = Sound3D->SoundList()->GetItem(ItemIndex);
  // An item whose load failed stays in the list but is refused here.
  if (!Item->Loaded()) return false;
  try {
    return Item->Play() != nullptr;
  } catch (const std::exception& Error) {
    LogError(Error.what());
    return false;
  }
}

bool TZelvo3D_Sound::PlayIndex(int Index) {
  if (!Enabled || Index < 0 || Index >= Count()) return false;
  const TZelvo3D_SoundInfo& Info = *Items(Index);
  // The file is checked again at play time, so a sound whose file has gone since loading is not
  // played.
  return FileExists(DataFile(DataPath, Info.FileName)) && Info.SoundIndex != -1 && PlayItem(Info.SoundIndex);
}

int TZelvo3D_Sound::PlayFile(const std::string& FileName, const TZelvo3D_Vector&) {
  // A play that does not sound is not reported as played: the caller keeps the index as the
  // sound it started. Failures to read or play were logged where they happened.
  if (!Enabled) return -1;
  if (!FileExists(DataFile(DataPath, FileName))) {
    LogError("Error loading sound: " + FileName + " not found.");
    return -1;
  }
  // A file that is already known is played through its existing entry, and the result is the list
  // index, not the ID.
  if (const int Index = IndexOfFile(FileName); Index != -1) {
    if (!PlayIndex(Index)) return -1;
    WriteLog("Playing: " + Items(Index)->Name);
    return Index;
  }
  // A new entry is named after its file, with volume 100 at the origin; AddInfo gives an ID, which
  // IndexOfID turns into a list index.
  const int Index = IndexOfID(AddInfo(FileName, FileName, "", 100, MakeVector(0, 0, 0)));
  if (Index == -1) return -1;
  TZelvo3D_SoundInfo& Info = *Items(Index);
  // The entry stays in the list even when loading or playing fails, so a later PlayFile reuses it.
  Info.SoundIndex = LoadItem(Info);
  if (!PlayItem(Info.SoundIndex)) return -1;
  WriteLog("Loaded and playing: ");
  return Index;
}

TSoundListItem* TZelvo3D_Sound::ItemOf(int Index) const {
  if (!Enabled || Index < 0 || Index >= Count()) return nullptr;
  const int ItemIndex = Items(Index)->SoundIndex;
  // Both indices are checked, since SoundIndex may be -1 or point past the component's list.
  if (ItemIndex < 0 || ItemIndex >= Sound3D->SoundList()->Count()) return nullptr;
  return Sound3D->SoundList()->GetItem(ItemIndex);
}

void TZelvo3D_Sound::SetPosition(int Index, const TZelvo3D_Vector& Position) {
  if (TSoundListItem* Item = ItemOf(Index)) Item->SetSoundPosition(Position.x, Position.y, Position.z);
}

void TZelvo3D_Sound::SetVolume(int Index, int32_t Volume) {
  if (TSoundListItem* Item = ItemOf(Index)) Item->Volume = Volume;
}

void TZelvo3D_Sound::Stop(int Index) {
  if (TSoundListItem* Item = ItemOf(Index)) Item->Stop();
}

void TZelvo3D_Sound::StopAll() {
  if (Enabled) Sound3D->StopAll();
}

void TZelvo3D_Sound::Clear() {
  if (Enabled) {
    // Playing sounds are stopped before their items are freed, while descriptions and IDs are
    // cleared even with sound off.
    if (Sound3D->IsPlaying()) Sound3D->StopAll();
    Sound3D->SoundList()->Clear();
  }
  Infos.clear();
  FIDs.Clear();
}

bool TZelvo3D_Sound::LoadMapBlock(std::string_view Text) {
  return ReadActorBlock(Text, "{?SOUNDS", [this](const std::string& Line) {
    // Each line of the block becomes a new entry named from a random number, and its fields are
    // then filled from the line.
    Items(AddNamed("$SoundCreateFromFile" + IntToStr(Random(99999))))->LoadFromString(Line);
  });
}

}  // namespace zelvo
