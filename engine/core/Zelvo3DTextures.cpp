#include "engine/core/Zelvo3DTextures.h"

#include "engine/core/Zelvo3DShader.h"

namespace zelvo {

void TZelvo3D_Textures::Initialize(TOstrelScreen* AScreen, TZelvo3D_ShaderList* AShaders) {
  Screen = AScreen;
  Shaders = AShaders;
}

int TZelvo3D_Textures::Add(int Kind) {
  if (Kind == 0) Textures.push_back(std::make_unique<TZelvo3D_StaticTexture>());
  else Textures.push_back(std::make_unique<TZelvo3D_Texture>(static_cast<uint8_t>(Kind)));
  return Count() - 1;
}

void TZelvo3D_Textures::Clear() {
  while (!Textures.empty()) Textures.pop_back();
  if (Shaders) Shaders->Clear();
}

void TZelvo3D_Textures::SetTexture(int) {}

void TZelvo3D_Textures::SetLightmapTexture(int, int) {}

void TZelvo3D_Textures::ResetStages() {}

void TZelvo3D_Textures::Animate(float) {}

void TZelvo3D_Textures::ReleaseRenderTargets() {}

void TZelvo3D_Textures::RestoreRenderTargets() {}

}  // namespace zelvo
