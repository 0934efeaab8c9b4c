#pragma once
// The in-game user interface.
#include <cstdint>

#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;
class TZelvo3D_Render;
class TZelvo3D_Textures;

// What the engine window's mouse did.
enum TZelvo3D_GUIMouseEvent : uint8_t { gmMove = 0, gmDown = 1, gmUp = 2, gmClick = 3 };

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
  // The engine window's mouse at (X, Y) of a client area of ClientWidth x ClientHeight pixels;
  // does nothing yet.
  void MouseEvent(TZelvo3D_GUIMouseEvent Kind, float X, float Y, float ClientWidth, float ClientHeight);

  TZelvo3D_Textures* Textures = nullptr;
  TOstrelScreen* Screen = nullptr;
};

}  // namespace zelvo
