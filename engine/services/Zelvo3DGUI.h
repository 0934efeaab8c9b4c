#pragma once
// The in-game user interface.
#include <cstdint>
#include <memory>

#include "engine/services/Zelvo3DGUIComponents.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;
class TZelvo3D_FontList;
class TZelvo3D_Render;
class TZelvo3D_Textures;

// The user interface manager. So far it keeps the texture manager, the fonts and the hovered
// component that its components reach; windows, the mouse and drawing are not built yet.
class TZelvo3D_GUI : public TObject {
public:
  TZelvo3D_GUI();
  ~TZelvo3D_GUI() override;
  // Keeps the texture manager and the screen, makes the fonts, then Clear.
  void Initialize(TZelvo3D_Textures* ATextures, TOstrelScreen* AScreen, TZelvo3D_Render* ARender);
  // Makes the default font 0 (bold Arial 24) again.
  void Clear();
  // Sets the interface's own camera on the device; does nothing yet.
  void ApplyCamera() {}
  // Draws the interface; does nothing yet.
  void Render() {}
  // The engine window's mouse; does nothing yet.
  void MouseEvent(TZelvo3D_GUIMouseEvent, float, float, float, float) {}
  // Frees Component now, or once the click being handled has returned.
  void ReleaseLater(std::unique_ptr<TZelvo3D_GUIComponent> Component);

  TZelvo3D_Textures* Textures = nullptr;
  TOstrelScreen* Screen = nullptr;
  std::unique_ptr<TZelvo3D_FontList> Fonts;
  TZelvo3D_GUIComponent* Hovered = nullptr;
};

}  // namespace zelvo
