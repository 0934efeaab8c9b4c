/*
 * Exports of the in-game user interface built on the engine's TZelvo3D_GUI. Each export converts
 * its short-text arguments and checks the gate, then either asks the interface for a window by
 * name or builds a component and hands its ownership to a panel. Components come from Made, which
 * fills the three texture names and makes them visible and enabled. They then get their
 * kind-specific fields and Initialize before AddGUIComponentToWindow moves them into a window or
 * the desktop. Lookups go through Addressed, where the empty window name means the desktop, and
 * the check-box exports narrow the found child with dynamic_cast so that other kinds are ignored.
 */
#include "engine/api/EngineGUI.h"

#include <memory>
#include <string>

#include "engine/api/EngineForm.h"
#include "engine/core/Zelvo3DEngine.h"
#include "engine/services/Zelvo3DFont.h"
#include "engine/services/Zelvo3DGUI.h"
#include "engine/services/Zelvo3DGUIComponents.h"

namespace zelvo {

namespace {

// Every export reaches the interface through the engine object, so this is only valid while the
// library is running, which each caller checks first.
TZelvo3D_GUI& Interface() { return *Zelvo3D_Engine->GUI; }

// The desktop for "", else the last window of that name; nullptr when none has it.
TZelvo3D_GUIPanel* Addressed(const std::string& Window) {
  // An empty name picks the desktop. A non-empty name that FindWindow cannot resolve gives
  // nullptr, and the callers then do nothing.
  if (Window.empty()) return Interface().Desktop.get();
  return Interface().FindWindow(Window);
}

// The component joins the named window, or the desktop when no window has the name.
void AddGUIComponentToWindow(const std::string& Window, std::unique_ptr<TZelvo3D_GUIComponent> Component) {
  // Unlike Addressed, an empty or unknown window name falls back to the desktop. If Desktop is
  // also null, the component is not moved and the unique_ptr frees it when this function returns.
  TZelvo3D_GUIPanel* Panel = Interface().FindWindow(Window);
  if (!Panel) Panel = Interface().Desktop.get();
  if (Panel) Panel->AddChild(std::move(Component));
}

// Shared construction for every component kind. TKind must take (Name, X, Y, Width, Height) and
// have the three texture-name fields plus Visible and Enabled. Initialize is left to the caller so
// that it runs after the kind-specific fields are set.
template <class TKind>
std::unique_ptr<TKind> Made(const std::string& Name, float X, float Y, float Width, float Height,
                            const std::string& Texture, const std::string& TextureOver,
                            const std::string& TextureDisabled) {
  auto Component = std::make_unique<TKind>(Name, X, Y, Width, Height);
  Component->TextureName = Texture;
  Component->TextureOverName = TextureOver;
  Component->TextureDisabledName = TextureDisabled;
  Component->Visible = true;
  Component->Enabled = true;
  return Component;
}

TZelvo3D_GUICheckbox* CheckboxAt(const std::string& Window, const std::string& Component) {
  TZelvo3D_GUIPanel* Panel = Addressed(Window);
  // dynamic_cast gives nullptr for a child of another kind, and a nullptr from FindChild passes
  // through, so callers treat both cases as no check box.
  return Panel ? dynamic_cast<TZelvo3D_GUICheckbox*>(Panel->FindChild(Component)) : nullptr;
}

}  // namespace

void Zelvo3DGUIAddWindow(TZelvo3DShortText Name, TZelvo3DShortText Texture, float X, float Y, float Width,
                         float Height, TZelvo3DBool Draggable) {
  const std::string AName = ShortToString(Name);
  const std::string ATexture = ShortToString(Texture);
  // Names are passed through unchanged, so adding the same name twice creates two separate
  // windows.
  if (GateOpen()) Interface().AddWindow(AName, ATexture, X, Y, Width, Height, BoolArg(Draggable));
}

void Zelvo3DGUIDeleteWindow(TZelvo3DShortText Name) {
  const std::string AName = ShortToString(Name);
  if (GateOpen()) Interface().DeleteWindow(AName);
}

void Zelvo3DGUISetMouseCursor(float Width, float Height, TZelvo3DShortText Texture) {
  const std::string ATexture = ShortToString(Texture);
  if (GateOpen()) Interface().SetMouseCursor(ATexture, ATexture, Width, Height);
}

void Zelvo3DGUIClear() {
  // Only LibraryRunning is checked here, so the interface can be cleared while the start-up gate
  // is still closed.
  if (LibraryRunning()) Interface().Clear();
}

int32_t Zelvo3DGUIGetComponentStatus(TZelvo3DShortText Name) {
  const std::string AName = ShortToString(Name);
  // Returns -1 while the library is stopped; otherwise the interface decides the status for the
  // exact name.
  return LibraryRunning() ? Interface().GetStatus(AName) : -1;
}

void Zelvo3DGUIAddButton(TZelvo3DShortText Name, TZelvo3DShortText Window, TZelvo3DShortText Texture,
                         TZelvo3DShortText TextureOver, TZelvo3DShortText TextureDisabled, float X, float Y,
                         float Width, float Height, TZelvo3DGUICallback OnClick) {
  const std::string AName = ShortToString(Name), AWindow = ShortToString(Window);
  const std::string ATexture = ShortToString(Texture), AOver = ShortToString(TextureOver);
  const std::string ADisabled = ShortToString(TextureDisabled);
  if (!GateOpen()) return;
  auto Button = Made<TZelvo3D_GUIButton>(AName, X, Y, Width, Height, ATexture, AOver, ADisabled);
  Button->Caption = AName;
  // Without OnClick, the callback fields stay as the constructor left them; CallbackEnabled is
  // turned on only when a callback is supplied.
  if (OnClick) {
    Button->Callback = OnClick;
    Button->CallbackEnabled = true;
  }
  // Initialize runs after every field is set and before ownership moves into the panel. After the
  // move, Button is empty and must not be used.
  Button->Initialize();
  AddGUIComponentToWindow(AWindow, std::move(Button));
}

void Zelvo3DGUIAddCheckBox(TZelvo3DShortText Name, TZelvo3DShortText Window, TZelvo3DShortText Texture,
                           TZelvo3DShortText TextureOver, TZelvo3DShortText TextureDisabled,
                           TZelvo3DShortText TextureChecked, TZelvo3DShortText TextureCheckedOver, float X, float Y,
                           float Width, float Height) {
  const std::string AName = ShortToString(Name), AWindow = ShortToString(Window);
  const std::string ATexture = ShortToString(Texture), AOver = ShortToString(TextureOver);
  const std::string ADisabled = ShortToString(TextureDisabled), AChecked = ShortToString(TextureChecked);
  const std::string ACheckedOver = ShortToString(TextureCheckedOver);
  if (!GateOpen()) return;
  auto Box = Made<TZelvo3D_GUICheckbox>(AName, X, Y, Width, Height, ATexture, AOver, ADisabled);
  Box->TextureCheckedName = AChecked;
  Box->TextureCheckedOverName = ACheckedOver;
  // Every new check box starts unchecked and toggles itself on each click; the host reads the
  // state back with Zelvo3DGUIGetChecked.
  Box->Checked = false;
  Box->ToggleOnClick = true;
  Box->Initialize();
  AddGUIComponentToWindow(AWindow, std::move(Box));
}

void Zelvo3DGUIAddImage(TZelvo3DShortText Name, TZelvo3DShortText Window, TZelvo3DShortText Texture,
                        TZelvo3DShortText, float X, float Y, float Width, float Height) {
  const std::string AName = ShortToString(Name), AWindow = ShortToString(Window);
  const std::string ATexture = ShortToString(Texture);
  if (!GateOpen()) return;
  // All three texture slots get the same name, so the hover and disabled looks match the normal
  // one. The fourth parameter is unnamed and never read.
  auto Image = Made<TZelvo3D_GUIImage>(AName, X, Y, Width, Height, ATexture, ATexture, ATexture);
  Image->Initialize();
  AddGUIComponentToWindow(AWindow, std::move(Image));
}

void Zelvo3DGUIAddLabel(TZelvo3DShortText Name, TZelvo3DShortText Window, TZelvo3DShortText Caption, float X, float Y,
                        float Size) {
  const std::string AName = ShortToString(Name), AWindow = ShortToString(Window);
  const std::string ACaption = ShortToString(Caption);
  if (!GateOpen()) return;
  // A label has no box and no textures: width and height are 0 and the texture names are empty,
  // and Size is only kept in LabelSize.
  auto Label = Made<TZelvo3D_GUILabel>(AName, X, Y, 0, 0, "", "", "");
  Label->Caption = ACaption;
  Label->LabelSize = Size;
  Label->Initialize();
  AddGUIComponentToWindow(AWindow, std::move(Label));
}

void Zelvo3DGUISetText(TZelvo3DShortText Window, TZelvo3DShortText Component, TZelvo3DShortText Text) {
  const std::string AWindow = ShortToString(Window), AComponent = ShortToString(Component);
  const std::string AText = ShortToString(Text);
  if (!GateOpen()) return;
  // A non-empty window name that matches no window leaves everything unchanged.
  if (TZelvo3D_GUIPanel* Panel = Addressed(AWindow)) Panel->SetChildText(AComponent, AText);
}

void Zelvo3DGUIGetText(TZelvo3DShortText Window, TZelvo3DShortText Component, uint8_t* Buffer, int32_t MaxLength) {
  const std::string AWindow = ShortToString(Window), AComponent = ShortToString(Component);
  if (!GateOpen()) return;
  // When the gate is closed or the window is unknown, nothing is written and Buffer keeps its old
  // contents.
  if (TZelvo3D_GUIPanel* Panel = Addressed(AWindow)) WriteShortText(Buffer, MaxLength, Panel->GetChildText(AComponent));
}

void Zelvo3DGUISetVisible(TZelvo3DShortText Window, TZelvo3DShortText Component, TZelvo3DBool Visible) {
  const std::string AWindow = ShortToString(Window), AComponent = ShortToString(Component);
  if (!GateOpen()) return;
  if (TZelvo3D_GUIPanel* Panel = Addressed(AWindow)) Panel->SetChildVisible(AComponent, BoolArg(Visible));
}

void Zelvo3DGUIGetVisible(TZelvo3DShortText Window, TZelvo3DShortText Component, uint8_t* Visible) {
  const std::string AWindow = ShortToString(Window), AComponent = ShortToString(Component);
  if (!GateOpen()) return;
  // Writes exactly 1 or 0 into the single byte; the byte is left untouched when the gate is closed
  // or the window is unknown.
  if (TZelvo3D_GUIPanel* Panel = Addressed(AWindow)) *Visible = Panel->GetChildVisible(AComponent) ? 1 : 0;
}

void Zelvo3DGUISetChecked(TZelvo3DShortText Window, TZelvo3DShortText Component, TZelvo3DBool Checked) {
  const std::string AWindow = ShortToString(Window), AComponent = ShortToString(Component);
  if (!GateOpen()) return;
  // An unknown window, or a component that is not a check box, is ignored.
  if (TZelvo3D_GUICheckbox* Box = CheckboxAt(AWindow, AComponent)) Box->Checked = BoolArg(Checked);
}

TZelvo3DBool Zelvo3DGUIGetChecked(TZelvo3DShortText Window, TZelvo3DShortText Component) {
  const std::string AWindow = ShortToString(Window), AComponent = ShortToString(Component);
  // A closed gate reads as unchecked, the same as a missing component or one that is not a check
  // box.
  if (!GateOpen()) return 0;
  const TZelvo3D_GUICheckbox* Box = CheckboxAt(AWindow, AComponent);
  return Box && Box->Checked ? 1 : 0;
}

void Zelvo3DGUISetFont(TZelvo3DShortText Window, TZelvo3DShortText Component, TZelvo3DShortText FontFile, float Size,
                       int32_t Align) {
  const std::string AWindow = ShortToString(Window), AComponent = ShortToString(Component);
  const std::string AFontFile = ShortToString(FontFile);
  if (!GateOpen()) return;
  // The file is read even when the window does not exist.
  const int Font = Interface().Fonts->FindOrLoad(AFontFile);
  // ByteArg narrows Align to its low byte before it reaches the component; for example, Align 257
  // arrives as 1.
  if (TZelvo3D_GUIPanel* Panel = Addressed(AWindow)) Panel->SetChildFont(AComponent, Font, Size, ByteArg(Align));
}

void Zelvo3DGUIGetFont(TZelvo3DShortText Window, TZelvo3DShortText Component, uint8_t* NameBuffer, int32_t MaxLength,
                       float* Size, int32_t* Align) {
  const std::string AWindow = ShortToString(Window), AComponent = ShortToString(Component);
  if (!GateOpen()) return;
  // The name buffer is emptied first, so a missing window or component leaves an empty name while
  // Size and Align stay untouched.
  WriteShortText(NameBuffer, MaxLength, "");
  TZelvo3D_GUIPanel* Panel = Addressed(AWindow);
  const TZelvo3D_GUIComponent* Found = Panel ? Panel->FindChild(AComponent) : nullptr;
  if (!Found) return;
  // Found->Font is an index into the font list, and a nullptr from Items is written as the empty
  // name.
  const TZelvo3D_Font* Font = Interface().Fonts->Items(Found->Font);
  WriteShortText(NameBuffer, MaxLength, Font ? Font->GetFileName() : "");
  *Size = Found->TextSize;
  *Align = Found->Align;
}

}  // namespace zelvo
