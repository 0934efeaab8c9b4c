#pragma once
// The in-game user interface.
#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;
class TZelvo3D_Render;
class TZelvo3D_Textures;

// The user interface manager. Its components, camera and drawing are not built yet: the
// operations do nothing.
class TZelvo3D_GUI : public TObject {
public:
  TZelvo3D_GUI() = default;
  // Keeps the texture manager and the screen.
  void Initialize(TZelvo3D_Textures* ATextures, TOstrelScreen* AScreen, TZelvo3D_Render* ARender);
  // Empties the interface; does nothing yet.
  void Clear();
  // Sets the interface's own camera on the device; does nothing yet.
  void ApplyCamera();
  // Draws the interface; does nothing yet.
  void Render();

  TZelvo3D_Textures* Textures = nullptr;
  TOstrelScreen* Screen = nullptr;
};

}  // namespace zelvo
