#include "engine/core/Zelvo3DLight.h"

namespace zelvo {

bool TZelvo3D_Lights::LoadMapBlock(const std::string& Text) {
  KeptBlocks.push_back(Text);
  return false;
}

}  // namespace zelvo
