#include "engine/services/Zelvo3DSound.h"

namespace zelvo {

void TZelvo3D_Sound::Initialize() {}

bool TZelvo3D_Sound::LoadMapBlock(const std::string& Text) {
  KeptBlocks.push_back(Text);
  return false;
}

void TZelvo3D_Sound::LoadAll() {}

}  // namespace zelvo
