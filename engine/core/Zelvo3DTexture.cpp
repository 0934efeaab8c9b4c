#include "engine/core/Zelvo3DTexture.h"

namespace zelvo {

bool TZelvo3D_Texture::LoadFromFile(const std::string&, const std::string&, TOstrelScreen*) { return false; }

void TZelvo3D_Texture::Unload() { Loaded = false; }

void TZelvo3D_StaticTexture::LoadFromText(const std::string& Text) { KeptText = Text; }

}  // namespace zelvo
