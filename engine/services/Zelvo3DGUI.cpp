/*
 * Runs the in-game interface. Initialize makes the font list, the desktop panel and the cursor
 * image, and Clear empties them and makes default font 0 again. Windows are panels added as
 * children of the desktop and found by name, newest first; labels and controls go into them.
 * MouseEvent turns client pixels into percent, tracks the hovered and pressed components and sends
 * clicks, which record actions the host polls with GetStatus until Render drops them. Components
 * removed during a click wait in FReleased until the click returns, and a click that changes the
 * windows blocks further clicks until the next Render.
 */
#include "engine/services/Zelvo3DGUI.h"

#include <utility>

#include "engine/core/Zelvo3DCamera.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/core/Zelvo3DUtils.h"
#include "engine/ostrel/OstrelScreen.h"
#include "engine/services/Zelvo3DFont.h"

namespace zelvo {
namespace {

// The desktop's parent rectangle in percent; its X and Y are the origin from which windows are
// placed and hit-tested.
const TZelvo3D_GUIRect FullScreen{0, 0, 100, 100};

}  // namespace

TZelvo3D_GUI::TZelvo3D_GUI() : Camera(std::make_unique<TZelvo3D_Camera>()) {}

TZelvo3D_GUI::~TZelvo3D_GUI() = default;

void TZelvo3D_GUI::Initialize(TZelvo3D_Textures* ATextures, TOstrelScreen* AScreen, TZelvo3D_Render* ARender) {
  Textures = ATextures;
  Screen = AScreen;
  RenderObject = ARender;
  Fonts = std::make_unique<TZelvo3D_FontList>(Textures);
  Desktop = std::make_unique<TZelvo3D_GUIPanel>("$Desktop", 0, 0, 100, 100);
  Desktop->Initialize();
  MouseCursor = std::make_unique<TZelvo3D_GUIImage>("$MouseCursor", 50, 50, 4, 4);
  MouseCursor->Visible = false;
  // Clear comes last because it needs the font list and desktop made above, and it is what adds
  // font 0.
  Clear();
}

void TZelvo3D_GUI::Clear() {
  // Counted even when nothing is open, so a click that clears the interface still blocks later
  // clicks until Render.
  ++FWindowChanges;
  // Both may point into the windows released below.
  Hovered = Pressed = nullptr;
  if (MouseCursor) MouseCursor->Visible = false;
  if (Desktop) {
    // Clear hands the windows to ReleaseLater, so inside a click they live until it returns;
    // Initialize then resolves the desktop's textures again.
    Desktop->Clear();
    Desktop->Initialize();
  }
  if (!Fonts) return;
  Fonts->Clear();
  // After Fonts->Clear this becomes font 0, which AddControl gives every control and the list
  // draws in for fonts not ready.
  Fonts->AddWindowsFont("Arial", PrintableCharacters(), 24, fsBold);
}

// --- Windows and their components ---

TZelvo3D_GUIPanel* TZelvo3D_GUI::AddWindow(const std::string& AName, const std::string& Texture, float X, float Y,
                                           float Width, float Height, bool Draggable) {
  auto Window = std::make_unique<TZelvo3D_GUIPanel>(AName, X, Y, Width, Height);
  Window->TextureName = Texture;
  Window->Draggable = Draggable;
  Window->Initialize();
  // Taken before the move, which empties Window; without a desktop the window is destroyed at
  // return and nullptr comes back.
  TZelvo3D_GUIPanel* Result = Window.get();
  ++FWindowChanges;
  if (Desktop) Desktop->AddChild(std::move(Window));
  return Desktop ? Result : nullptr;
}

int TZelvo3D_GUI::IndexOfWindow(const std::string& AName) const {
  if (!Desktop) return -1;
  // From the end, so of two windows with the same name the newest is found; children that are not
  // panels are skipped.
  for (int I = static_cast<int>(Desktop->Children.size()) - 1; I >= 0; --I) {
    const TZelvo3D_GUIComponent* Child = Desktop->Children[static_cast<size_t>(I)].get();
    if (Child->Name == AName && dynamic_cast<const TZelvo3D_GUIPanel*>(Child)) return I;
  }
  return -1;
}

TZelvo3D_GUIPanel* TZelvo3D_GUI::FindWindow(const std::string& AName) const {
  const int Index = IndexOfWindow(AName);
  // The static cast rests on IndexOfWindow matching panels only.
  return Index == -1 ? nullptr : static_cast<TZelvo3D_GUIPanel*>(Desktop->Children[static_cast<size_t>(Index)].get());
}

void TZelvo3D_GUI::DeleteWindow(const std::string& AName) {
  const int Index = IndexOfWindow(AName);
  if (Index == -1) return;
  ++FWindowChanges;
  std::unique_ptr<TZelvo3D_GUIComponent> Window = Desktop->RemoveChild(Index);
  // Nothing may point into a window that is gone.
  const auto* Panel = static_cast<const TZelvo3D_GUIPanel*>(Window.get());
  if (Panel->Holds(Hovered)) Hovered = nullptr;
  if (Panel->Holds(Pressed)) Pressed = nullptr;
  // Kept rather than freed when a button of this very window is being clicked.
  ReleaseLater(std::move(Window));
}

void TZelvo3D_GUI::AddLabel(const std::string& Window, const std::string& AName, const std::string& Caption,
                            int32_t Font, float X, float Y, float Size, uint8_t Align) {
  TZelvo3D_GUIPanel* Panel = FindWindow(Window);
  if (!Panel) return;
  auto Label = std::make_unique<TZelvo3D_GUILabel>(AName, X, Y, 0, 0);
  Label->Caption = Caption;
  Label->Font = Font;
  Label->TextSize = Size;
  Label->Align = Align;
  Label->Initialize();
  Panel->AddChild(std::move(Label));
}

void TZelvo3D_GUI::AddControl(uint8_t Kind, const std::string& Window, float X, float Y, float Width, float Height,
                              const std::string& AName, const std::string& Texture, const std::string& TextureOver) {
  TZelvo3D_GUIPanel* Panel = FindWindow(Window);
  // Kinds above 1 make nothing.
  if (!Panel || Kind > 1) return;
  std::unique_ptr<TZelvo3D_GUIComponent> Control;
  if (Kind == 0) Control = std::make_unique<TZelvo3D_GUIButton>(AName, X, Y, Width, Height);
  else Control = std::make_unique<TZelvo3D_GUIImage>(AName, X, Y, Width, Height);
  // The name doubles as the caption; only buttons draw it, anchored at their middle with font 0 at
  // size 4.
  Control->Caption = AName;
  Control->TextureName = Texture;
  Control->TextureOverName = TextureOver;
  Control->Font = 0;
  Control->TextSize = 4.0f;
  // A button click records (name, How); as Click below also records (name, 3), one mouse click
  // leaves two actions of status 3.
  if (Kind == 0) Control->OnClick = [this](TZelvo3D_GUIComponent* Sender, uint8_t How) { ButtonClick(Sender, How); };
  Control->Initialize();
  Panel->AddChild(std::move(Control));
}

void TZelvo3D_GUI::ButtonClick(TZelvo3D_GUIComponent* Sender, uint8_t Kind) { AddAction(Sender->Name, Kind); }

void TZelvo3D_GUI::AddAction(const std::string& AName, uint8_t Status) { Actions.push_back({AName, Status}); }

int32_t TZelvo3D_GUI::GetStatus(const std::string& AName) const {
  // Newest first, so the latest status of a name wins; Render empties the list, so the host must
  // poll before the next pass.
  for (auto It = Actions.rbegin(); It != Actions.rend(); ++It)
    if (It->Name == AName) return It->Status;
  return -1;
}

void TZelvo3D_GUI::SetMouseCursor(const std::string& Texture, const std::string& TextureOver, float Width,
                                  float Height) {
  if (!MouseCursor) return;
  MouseCursor->Width = Width;
  MouseCursor->Height = Height;
  MouseCursor->TextureName = Texture;
  MouseCursor->TextureOverName = TextureOver;
  MouseCursor->Visible = true;
  MouseCursor->Initialize();
}

// --- The mouse ---

void TZelvo3D_GUI::MouseEvent(TZelvo3D_GUIMouseEvent Kind, float X, float Y, float ClientWidth, float ClientHeight) {
  if (!Desktop || ClientWidth <= 0 || ClientHeight <= 0) return;
  // Client pixels to percent: X 400 of an 800-pixel width gives 50.
  const float Xp = X / ClientWidth * 100, Yp = Y / ClientHeight * 100;
  // A desktop means Initialize ran, which made the cursor too.
  MouseCursor->X = Xp;
  MouseCursor->Y = Yp;
  switch (Kind) {
    case gmMove:
      // While a window is held, moves drag it and it stays hovered even when the pointer outruns
      // it.
      if (auto* Window = dynamic_cast<TZelvo3D_GUIPanel*>(Pressed)) {
        Window->Drag(Xp, Yp);
        Hovered = Pressed;
      } else {
        Hovered = Desktop->HitTest(gmMove, FullScreen, Xp, Yp);
      }
      break;
    case gmDown:
      Pressed = Desktop->HitTest(gmDown, FullScreen, Xp, Yp);
      // The pointer may rest where it was when the component under it appeared: no move told.
      Hovered = Pressed;
      break;
    case gmUp:
      (Pressed ? Pressed : Desktop.get())->HitTest(gmUp, FullScreen, Xp, Yp);
      Pressed = nullptr;
      break;
    case gmClick: Click(Xp, Yp); break;
  }
}

void TZelvo3D_GUI::Click(float Xp, float Yp) {
  // A click queued behind the one that changed the windows, or handled inside it (a map load
  // pumps the queue), was aimed at a screen that is gone.
  if (FClickDepth > 0 || FWindowsChangedByClick) return;
  // A pressed window keeps the click, as it keeps the hover while it is dragged.
  if (!dynamic_cast<TZelvo3D_GUIPanel*>(Pressed)) Hovered = Desktop->HitTest(gmMove, FullScreen, Xp, Yp);
  if (!Hovered) return;
  // Compared after the click to learn whether it added or removed windows.
  const uint64_t Before = FWindowChanges;
  {
    const TDepthScope Scope(FClickDepth);  // inside a click nothing released is freed
    AddAction(Hovered->Name, 3);
    Hovered->Click(3);
  }
  // Set here and cleared only by Render, so clicks stay blocked until the changed windows have
  // been drawn.
  if (FWindowChanges != Before) FWindowsChangedByClick = true;
  // The scope has ended, so what the click released is freed now.
  FreeReleased();
}

void TZelvo3D_GUI::ReleaseLater(std::unique_ptr<TZelvo3D_GUIComponent> Component) {
  if (!Component) return;
  FReleased.push_back(std::move(Component));
  FreeReleased();
}

void TZelvo3D_GUI::FreeReleased() {
  // Only outside a click; inside one the list grows until Click calls this again.
  if (FClickDepth == 0) FReleased.clear();
}

// --- Drawing ---

void TZelvo3D_GUI::ApplyCamera() {
  if (!Screen) return;
  Camera->Apply(Screen);
  Camera->ApplyProjection(Screen);
}

void TZelvo3D_GUI::Render() {
  // The actions of the last pass are gone from here on.
  ClearActions();
  // From this pass on the player sees the windows as they stand.
  FWindowsChangedByClick = false;
  gpu::TDevice* Device = Screen ? Screen->Device() : nullptr;
  if (!Device || !Desktop) return;
  // A fresh depth buffer so the interface is not hidden behind the scene.
  if (Screen->ZBuffer()) Device->Clear(gpu::clearZBuffer, 0, 1.0f, 0);
  ApplyCamera();
  Device->SetSamplerState(0, gpu::TSamplerState::MipFilter, 0);
  Desktop->Draw(FullScreen);
  // Drawn after the desktop so the cursor lies over every window.
  if (MouseCursor->Visible) MouseCursor->Draw(FullScreen);
}

void TZelvo3D_GUI::DrawScreenTexture(int ATextureIndex) {
  if (Textures) Textures->SetTexture(ATextureIndex);
  DrawScreenQuad(0.01f, 0.01f, 100.02f, 100.02f);
}

void TZelvo3D_GUI::DrawScreenQuad(float X, float Y, float Width, float Height) {
  const TZelvo3D_GUIImage Quad("$ScrImg", X, Y, Width, Height);
  Quad.DrawAt({X, Y, Width, Height});
}

}  // namespace zelvo
