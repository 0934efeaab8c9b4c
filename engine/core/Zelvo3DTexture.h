#pragma once
// The texture kinds of the texture list.
#include <cstdint>
#include <string>

#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;

// Base of the texture kinds: 0 static, 1 multi, 2 render target, 3 video.
class TZelvo3D_Texture : public TObject {
public:
  explicit TZelvo3D_Texture(uint8_t AKind) : Kind(AKind) {}
  // Loads Path + Name; no kind loads files yet, so nothing is loaded.
  virtual bool LoadFromFile(const std::string& Path, const std::string& Name, TOstrelScreen* Screen);
  // Releases what the texture holds; Loaded := false.
  virtual void Unload();

  uint8_t Kind;
  bool Loaded = false;
  std::string Name;
};

// An image texture. Building one from a texture block is not done yet: the block is kept as
// handed over.
class TZelvo3D_StaticTexture : public TZelvo3D_Texture {
public:
  TZelvo3D_StaticTexture() : TZelvo3D_Texture(0) {}
  // Keeps the "{?TEXTURE" block in KeptText; the texture stays unloaded.
  void LoadFromText(const std::string& Text);

  std::string KeptText;
};

}  // namespace zelvo
