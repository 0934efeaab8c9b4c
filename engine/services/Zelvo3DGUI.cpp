#include "engine/services/Zelvo3DGUI.h"

namespace zelvo {

void TZelvo3D_GUI::Initialize(TZelvo3D_Textures* ATextures, TOstrelScreen* AScreen, TZelvo3D_Render*) {
  Textures = ATextures;
  Screen = AScreen;
}

void TZelvo3D_GUI::Clear() {}

void TZelvo3D_GUI::ApplyCamera() {}

void TZelvo3D_GUI::Render() {}

void TZelvo3D_GUI::MouseEvent(TZelvo3D_GUIMouseEvent, float, float, float, float) {}

}  // namespace zelvo
