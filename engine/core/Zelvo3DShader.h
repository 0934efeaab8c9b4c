#pragma once
// The effect files that multi textures name.
#include <string>

#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;

// The shader list. Effects are not loaded yet, so the list stays empty.
class TZelvo3D_ShaderList : public TObject {
public:
  explicit TZelvo3D_ShaderList(const std::string& ABasePath) : BasePath(ABasePath) {}
  // Keeps the screen.
  void SetScreen(TOstrelScreen* AScreen) { Screen = AScreen; }
  // Unloads every shader; there are none yet.
  void Clear();
  // Index of the effect file Name; effects are not loaded yet, so -1.
  int LoadShader(const std::string& Name);

  std::string BasePath;
  TOstrelScreen* Screen = nullptr;
};

}  // namespace zelvo
