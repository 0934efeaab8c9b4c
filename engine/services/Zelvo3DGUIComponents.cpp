/*
 * Implements the interface's components: each keeps a rectangle in percent relative to its parent,
 * texture indices resolved by Initialize, and a caption drawn through the interface's font list.
 * They reach the textures, fonts and hovered component through the global engine's interface.
 * Panels own their children, draw them after themselves in list order and hit-test them with the
 * last hit winning, which also starts and ends window drags. A click runs OnClick and then the
 * optional callback with the name as a length-prefixed string; children removed by Clear go to the
 * interface's ReleaseLater.
 */
#include "engine/services/Zelvo3DGUIComponents.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "engine/core/Zelvo3DEngine.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/services/Zelvo3DFont.h"
#include "engine/services/Zelvo3DGUI.h"

namespace zelvo {
namespace {

// The interface of the library's engine, through which components reach the textures, the fonts
// and the hovered component.
TZelvo3D_GUI* Interface() { return Zelvo3D_Engine ? Zelvo3D_Engine->GUI.get() : nullptr; }

// An empty name, or no interface or texture manager, gives -1, which DrawQuad draws as nothing.
int ResolveTexture(const std::string& Name) {
  TZelvo3D_GUI* GUI = Interface();
  if (Name.empty() || !GUI || !GUI->Textures) return -1;
  return GUI->Textures->LoadTexture(Name);
}

}  // namespace

// --- Base ---

TZelvo3D_GUIComponent::TZelvo3D_GUIComponent(const std::string& AName, float AX, float AY, float AWidth,
                                             float AHeight)
    : X(AX), Y(AY), Width(AWidth), Height(AHeight), Name(AName) {}

// Names must be set before this; a name changed later takes effect only at the next Initialize.
void TZelvo3D_GUIComponent::Initialize() {
  TextureIndex = ResolveTexture(TextureName);
  TextureOverIndex = ResolveTexture(TextureOverName);
  TextureDisabledIndex = ResolveTexture(TextureDisabledName);
}

void TZelvo3D_GUIComponent::Draw(TZelvo3D_GUIRect ParentRect) {
  // A disabled component shows its disabled texture whatever the hover.
  DrawQuad(Enabled ? (IsHovered() ? TextureOverIndex : TextureIndex) : TextureDisabledIndex, ParentRect);
}

void TZelvo3D_GUIComponent::DrawQuad(int ATextureIndex, TZelvo3D_GUIRect& ParentRect) {
  // ParentRect is also an output the caller's children are placed from; with no texture it stays
  // as it came in.
  if (ATextureIndex == -1) return;
  TZelvo3D_GUI* GUI = Interface();
  // A file that failed shows nothing, as a missing one, but the window keeps its children where
  // the data puts them.
  if (!GUI || !GUI->Textures || GUI->Textures->IsLoaded(ATextureIndex)) {
    if (GUI && GUI->Textures) GUI->Textures->SetTexture(ATextureIndex);
    PlaceQuad(ParentRect);
  }
  // Children are placed from this component's own, relative corner.
  ParentRect = {X, Y, Width, Height};
}

void TZelvo3D_GUIComponent::PlaceQuad(const TZelvo3D_GUIRect& Rect) const {
  if (!Zelvo3D_Engine) return;
  const float AbsX = Rect.X + X, AbsY = Rect.Y + Y;
  // Percent to the engine's space: screen centre (50, 50) is the origin, y points up, x is
  // stretched by GUIAspect. A 30 by 40 window at (10, 20) gets its centre at (-25 * 1.3333, 10) =
  // (-33.3, 10), depth 50, and scale 40 by 40.
  Zelvo3D_Engine->DrawQuad({(AbsX - 50 + Width / 2) * GUIAspect, -(AbsY - 50 + Height / 2), 50}, {0, 0, 0},
                           {Width * GUIAspect, Height, 1});
}

void TZelvo3D_GUIComponent::DrawCaption(const std::string& Text, float AX, float AY) {
  TZelvo3D_GUI* GUI = Interface();
  if (!GUI || !GUI->Fonts) return;
  try {
    GUI->Fonts->DrawText(Font, Text, AX, AY, TextSize, GUIAspect, Align);
  } catch (const std::exception&) {
    // A caption that cannot be drawn leaves the rest of the interface standing.
  }
}

bool TZelvo3D_GUIComponent::IsHovered() const {
  TZelvo3D_GUI* GUI = Interface();
  // Hover is kept by the interface, so only the component it set draws its over texture.
  return GUI && GUI->Hovered == this;
}

bool TZelvo3D_GUIComponent::InRect(TZelvo3D_GUIRect& Rect, float AX, float AY) const {
  const float Left = Rect.X + X, Top = Rect.Y + Y;
  const float Right = Left + Width, Bottom = Top + Height;
  // Edges count as inside. On a hit Rect becomes absolute left, top, right and bottom: a 30 by 40
  // window at (10, 20) on (0, 0) gives {10, 20, 40, 60}, and children read only its X and Y.
  if (AX < Left || AX > Right || AY < Top || AY > Bottom) return false;
  Rect = {Left, Top, Right, Bottom};
  return true;
}

TZelvo3D_GUIComponent* TZelvo3D_GUIComponent::HitTest(TZelvo3D_GUIMouseEvent, TZelvo3D_GUIRect ParentRect, float AX,
                                                      float AY) {
  // Plain components have no children, so the hit is this or nothing.
  return InRect(ParentRect, AX, AY) ? this : nullptr;
}

void TZelvo3D_GUIComponent::Click(uint8_t Kind) {
  // OnClick runs first; the callback still follows when OnClick released this component's window,
  // as the interface frees nothing until its click returns.
  if (OnClick) OnClick(this, Kind);
  if (!CallbackEnabled || !Callback) return;
  uint8_t Text[256];
  // A length-prefixed string: byte 0 holds the length, capped at 255 to fit the buffer, and no
  // terminator follows; "Ok" is sent as 2, 'O', 'k'.
  const size_t Length = std::min<size_t>(Name.size(), 255);
  Text[0] = static_cast<uint8_t>(Length);
  std::memcpy(Text + 1, Name.data(), Length);
  Callback(Text);
}

// --- Panel ---

void TZelvo3D_GUIPanel::Initialize() {
  // Any children are destroyed here without ReleaseLater, so add them after Initialize.
  Children.clear();
  TZelvo3D_GUIComponent::Initialize();
}

void TZelvo3D_GUIPanel::Draw(TZelvo3D_GUIRect ParentRect) {
  DrawQuad(TextureIndex, ParentRect);
  // Children are placed from the rectangle DrawQuad wrote and drawn in list order, so later ones
  // cover earlier ones.
  for (const auto& Child : Children)
    if (Child->Visible) Child->Draw(ParentRect);
}

void TZelvo3D_GUIPanel::Clear() {
  // Children is emptied before any release; the explicit clear leaves it empty whatever the move
  // left behind.
  std::vector<std::unique_ptr<TZelvo3D_GUIComponent>> Gone = std::move(Children);
  Children.clear();
  TZelvo3D_GUI* GUI = Interface();
  // Freed now, or by the interface once the click that may have asked for this has returned.
  if (GUI)
    for (auto& Child : Gone) GUI->ReleaseLater(std::move(Child));
}

TZelvo3D_GUIComponent* TZelvo3D_GUIPanel::HitTest(TZelvo3D_GUIMouseEvent Kind, TZelvo3D_GUIRect ParentRect, float AX,
                                                  float AY) {
  if (!InRect(ParentRect, AX, AY)) return nullptr;
  TZelvo3D_GUIComponent* Result = this;
  for (const auto& Child : Children)
    if (TZelvo3D_GUIComponent* Hit = Child->HitTest(Kind, ParentRect, AX, AY)) Result = Hit;
  // Only a press on the bare panel, not on one of its children, starts a drag at the pointer; a
  // release there ends it.
  if (Result == this && Draggable) {
    if (Kind == gmDown) {
      Dragging = true;
      DragX = AX;
      DragY = AY;
    } else if (Kind == gmUp) {
      Dragging = false;
    }
  }
  return Result;
}

TZelvo3D_GUIComponent* TZelvo3D_GUIPanel::AddChild(std::unique_ptr<TZelvo3D_GUIComponent> Component) {
  Children.push_back(std::move(Component));
  return Children.back().get();
}

int TZelvo3D_GUIPanel::IndexOfChild(const std::string& AName) const {
  for (int I = static_cast<int>(Children.size()) - 1; I >= 0; --I)
    if (Children[static_cast<size_t>(I)]->Name == AName) return I;
  return -1;
}

TZelvo3D_GUIComponent* TZelvo3D_GUIPanel::FindChild(const std::string& AName) const {
  const int Index = IndexOfChild(AName);
  return Index == -1 ? nullptr : Children[static_cast<size_t>(Index)].get();
}

// Falls back to the panel itself, so a name it lacks reads or changes the panel's own caption,
// visibility or font.
TZelvo3D_GUIComponent* TZelvo3D_GUIPanel::Target(const std::string& AName) {
  TZelvo3D_GUIComponent* Child = FindChild(AName);
  return Child ? Child : this;
}

const TZelvo3D_GUIComponent* TZelvo3D_GUIPanel::Target(const std::string& AName) const {
  const TZelvo3D_GUIComponent* Child = FindChild(AName);
  return Child ? Child : this;
}

std::string TZelvo3D_GUIPanel::GetChildText(const std::string& AName) const { return Target(AName)->Caption; }

void TZelvo3D_GUIPanel::SetChildText(const std::string& AName, const std::string& Text) { Target(AName)->Caption = Text; }

bool TZelvo3D_GUIPanel::GetChildVisible(const std::string& AName) const { return Target(AName)->Visible; }

void TZelvo3D_GUIPanel::SetChildVisible(const std::string& AName, bool AVisible) { Target(AName)->Visible = AVisible; }

void TZelvo3D_GUIPanel::SetChildFont(const std::string& AName, int32_t AFont, float ATextSize, uint8_t AAlign) {
  TZelvo3D_GUIComponent* T = Target(AName);
  T->Font = AFont;
  T->TextSize = ATextSize;
  T->Align = AAlign;
}

void TZelvo3D_GUIPanel::Drag(float AX, float AY) {
  if (!Draggable && !Dragging) return;
  // Moves by the pointer's travel since the last point: DragX 30 and AX 35 shift X by 5.
  X += AX - DragX;
  Y += AY - DragY;
  DragX = AX;
  DragY = AY;
}

std::unique_ptr<TZelvo3D_GUIComponent> TZelvo3D_GUIPanel::RemoveChild(int Index) {
  // Out-of-range indices give nullptr; otherwise the caller owns the removed child.
  if (Index < 0 || Index >= static_cast<int>(Children.size())) return nullptr;
  std::unique_ptr<TZelvo3D_GUIComponent> Child = std::move(Children[static_cast<size_t>(Index)]);
  Children.erase(Children.begin() + Index);
  return Child;
}

// Searches through nested panels and counts the panel itself.
bool TZelvo3D_GUIPanel::Holds(const TZelvo3D_GUIComponent* Component) const {
  if (!Component) return false;
  if (Component == this) return true;
  for (const auto& Child : Children) {
    if (Child.get() == Component) return true;
    if (auto* Panel = dynamic_cast<const TZelvo3D_GUIPanel*>(Child.get()); Panel && Panel->Holds(Component))
      return true;
  }
  return false;
}

// --- The other kinds ---

void TZelvo3D_GUIButton::Draw(TZelvo3D_GUIRect ParentRect) {
  // The incoming corner anchors the caption at the button's middle: a 20-wide button at X 10 in a
  // window at 30 gives x 50; Align decides the centring.
  const TZelvo3D_GUIRect Incoming = ParentRect;
  TZelvo3D_GUIComponent::Draw(ParentRect);
  if (!Caption.empty()) DrawCaption(Caption, Incoming.X + X + Width * 0.5f, Incoming.Y + Y + Height * 0.5f);
}

// Images show only their normal texture, with no hover or disabled state.
void TZelvo3D_GUIImage::Draw(TZelvo3D_GUIRect ParentRect) { DrawQuad(TextureIndex, ParentRect); }

void TZelvo3D_GUILabel::Draw(TZelvo3D_GUIRect ParentRect) {
  // Labels draw no quad; font -1 hides the caption.
  if (Font != -1) DrawCaption(Caption, ParentRect.X + X, ParentRect.Y + Y);
}

void TZelvo3D_GUICheckbox::Initialize() {
  TZelvo3D_GUIComponent::Initialize();
  TextureCheckedIndex = ResolveTexture(TextureCheckedName);
  TextureCheckedOverIndex = ResolveTexture(TextureCheckedOverName);
  // Replaces any OnClick set before Initialize.
  if (ToggleOnClick) OnClick = [this](TZelvo3D_GUIComponent*, uint8_t) { Toggle(); };
}

void TZelvo3D_GUICheckbox::Draw(TZelvo3D_GUIRect ParentRect) {
  int Index = TextureDisabledIndex;
  // Disabled wins over checked; otherwise hover picks within the checked pair or the plain pair.
  if (Enabled && Checked) Index = IsHovered() ? TextureCheckedOverIndex : TextureCheckedIndex;
  else if (Enabled) Index = IsHovered() ? TextureOverIndex : TextureIndex;
  DrawQuad(Index, ParentRect);
}

}  // namespace zelvo
