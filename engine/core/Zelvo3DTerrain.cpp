#include "engine/core/Zelvo3DTerrain.h"

namespace zelvo {

void TZelvo3D_TerrainEngine::Initialize(TOstrelScreen* AScreen, TZelvo3D_Lights* ALights) {
  Screen = AScreen;
  Lights = ALights;
}

bool TZelvo3D_TerrainEngine::LoadMapBlock(const std::string& Text) {
  KeptBlocks.push_back(Text);
  return false;
}

}  // namespace zelvo
