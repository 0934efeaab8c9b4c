#include "engine/core/Zelvo3DParticles.h"

namespace zelvo {

void TZelvo3D_ParticleEngine::Update(float) {}

bool TZelvo3D_ParticleEngine::LoadMapBlock(const std::string& Text) {
  KeptBlocks.push_back(Text);
  return false;
}

}  // namespace zelvo
