#include "engine/services/Zelvo3DMusic.h"

namespace zelvo {

void TZelvo3D_Music::Initialize() {}

int TZelvo3D_Music::PlayFile(const std::string&) { return -1; }

int TZelvo3D_Music::LastSongIndex() const { return -1; }

bool TZelvo3D_Music::IsPlaying(int) const { return false; }

bool TZelvo3D_Music::GetLoop(int) const { return false; }

void TZelvo3D_Music::PlaySong(int) {}

void TZelvo3D_Music::StopAll() {}

}  // namespace zelvo
