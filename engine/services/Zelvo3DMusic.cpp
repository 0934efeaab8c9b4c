/*
 * Plays background music through a music component made in the constructor. If making that
 * component throws, Enabled stays false, and every method then returns early or answers -1, false
 * or nullptr. PlayFile adds one looping song per call and returns its index. The index-based
 * methods all go through SongAt, which checks the enabled state and the index range.
 */
#include "engine/services/Zelvo3DMusic.h"

#include <exception>

#include "engine/core/Zelvo3DLog.h"
#include "engine/core/Zelvo3DUtils.h"
#include "engine/ostrel/OstrelLoadError.h"
#include "engine/ostrel/OstrelMusic.h"
#include "engine/services/Zelvo3DSound.h"
#include "platform/os/Files.h"

namespace zelvo {

TZelvo3D_Music::TZelvo3D_Music(const std::string& ADataPath, TComponent* Owner) : DataPath(ADataPath) {
  Enabled = true;
  try {
    Music = NewComponent<TOstrelMusic>(Owner);
  } catch (const std::exception&) {
    Enabled = false;
    WriteLog("Music Disabled");
  }
}

void TZelvo3D_Music::Initialize() {
  if (Enabled) Music->PrepareAll();
}

int TZelvo3D_Music::PlayFile(const std::string& FileName) {
  const std::string Path = DataFile(DataPath, FileName);
  // Nothing is added to the song list unless music is enabled and the file exists.
  if (!Enabled || !FileExists(Path)) return -1;
  // The song is added before loading, so a failed load still counts in LastSongIndex.
  TSongListItem* Song = Music->Songs()->Add();
  Song->Loop = true;
  try {
    Song->LoadFromFile(Path);
    Song->Prepare();
    Song->Play();
  } catch (const EOstrelLoadError& Error) {
    // The song stays in the list without a stream, and the frame step cannot start it.
    LogError(Error.Named(FileName));
    return -1;
  } catch (const std::exception& Error) {
    LogError(Error.what());
    return -1;
  }
  LogNotes();
  return Song->Index();
}

void TZelvo3D_Music::LogNotes() {
  if (Enabled) LogDecoderNotes(*Music->Songs()->Output);
}

int TZelvo3D_Music::LastSongIndex() const { return Enabled ? Music->Songs()->Count() - 1 : -1; }

TSongListItem* TZelvo3D_Music::SongAt(int Index) const {
  if (!Enabled || Index < 0 || Index >= Music->Songs()->Count()) return nullptr;
  return Music->Songs()->GetItem(Index);
}

bool TZelvo3D_Music::IsPlaying(int Index) const {
  const TSongListItem* Song = SongAt(Index);
  return Song && Song->IsPlaying();
}

bool TZelvo3D_Music::GetLoop(int Index) const {
  const TSongListItem* Song = SongAt(Index);
  return Song && Song->Loop;
}

void TZelvo3D_Music::PlaySong(int Index) {
  TSongListItem* Song = SongAt(Index);
  if (!Song) return;
  try {
    Song->Play();
  } catch (const std::exception& Error) {
    LogError(Error.what());
  }
}

void TZelvo3D_Music::StopSong(int Index) {
  TSongListItem* Song = SongAt(Index);
  if (!Song) return;
  try {
    Song->Stop();
  } catch (const std::exception& Error) {
    LogError(Error.what());
  }
}

void TZelvo3D_Music::StopAll() {
  if (!Enabled) return;
  // LastSongIndex is read again on each pass. With no songs it is -1, so the loop does not run.
  for (int I = 0; I <= LastSongIndex(); ++I)
    if (IsPlaying(I)) StopSong(I);
}

}  // namespace zelvo
