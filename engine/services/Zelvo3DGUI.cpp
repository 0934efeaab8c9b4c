#include "engine/services/Zelvo3DGUI.h"

#include <string>

#include "engine/services/Zelvo3DFont.h"

namespace zelvo {

TZelvo3D_GUI::TZelvo3D_GUI() = default;

TZelvo3D_GUI::~TZelvo3D_GUI() = default;

void TZelvo3D_GUI::Initialize(TZelvo3D_Textures* ATextures, TOstrelScreen* AScreen, TZelvo3D_Render*) {
  Textures = ATextures;
  Screen = AScreen;
  Fonts = std::make_unique<TZelvo3D_FontList>(Textures);
  Clear();
}

void TZelvo3D_GUI::Clear() {
  Hovered = nullptr;
  if (!Fonts) return;
  Fonts->Clear();
  std::string Printable;
  for (int Code = 32; Code <= 126; ++Code) Printable += static_cast<char>(Code);
  Fonts->AddWindowsFont("Arial", Printable, 24, fsBold);
}

void TZelvo3D_GUI::ReleaseLater(std::unique_ptr<TZelvo3D_GUIComponent> Component) { Component.reset(); }

}  // namespace zelvo
