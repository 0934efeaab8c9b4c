#pragma once
// The components of the in-game user interface: panels (the desktop and its windows), buttons,
// images, labels and check boxes. They draw themselves as textured quads and captions in the
// interface's screen mapping and answer the hit tests and clicks of its mouse events.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/Classes.h"

namespace zelvo {

// What the engine window's mouse did.
enum TZelvo3D_GUIMouseEvent : uint8_t { gmMove = 0, gmDown = 1, gmUp = 2, gmClick = 3 };

// A host procedure told the name of a clicked component, as a length byte and up to 255 characters.
using TZelvo3DGUICallback = void (*)(const uint8_t* ComponentName);

// The parent's origin handed down the tree (only X and Y place children), percent.
struct TZelvo3D_GUIRect {
  float X = 0;
  float Y = 0;
  float Width = 0;
  float Height = 0;
};

class TZelvo3D_GUIComponent : public TObject {
public:
  TZelvo3D_GUIComponent(const std::string& AName, float AX, float AY, float AWidth, float AHeight);
  // Draws the component with ParentRect's origin as its parent's.
  virtual void Draw(TZelvo3D_GUIRect ParentRect);
  // Frees what the component holds below it.
  virtual void Clear() {}
  // Resolves the texture names to indices; once, after the fields are set.
  virtual void Initialize();
  // The deepest component at (X, Y) percent, none when the point misses this one. Hidden and
  // disabled components are hit too.
  virtual TZelvo3D_GUIComponent* HitTest(TZelvo3D_GUIMouseEvent Kind, TZelvo3D_GUIRect ParentRect, float X, float Y);
  // OnClick, then the host callback when one is enabled.
  virtual void Click(uint8_t Kind);

  // The component's quad with that texture (nothing for -1, which leaves ParentRect alone);
  // ParentRect then becomes the component's own relative rectangle.
  void DrawQuad(int ATextureIndex, TZelvo3D_GUIRect& ParentRect);
  // Text with the component's font, size and alignment, (X, Y) percent of the screen.
  void DrawCaption(const std::string& Text, float AX, float AY);
  // The interface's hovered component is this one.
  bool IsHovered() const;
  // (X, Y) lies on the component placed from Rect's origin, edges included; Rect then holds the
  // absolute corners (left, top, right, bottom).
  bool InRect(TZelvo3D_GUIRect& Rect, float AX, float AY) const;

  std::string TextureName;
  std::string TextureOverName;
  std::string TextureDisabledName;
  int32_t TextureIndex = 0;
  int32_t TextureOverIndex = 0;
  int32_t TextureDisabledIndex = 0;
  bool Visible = true;
  bool Enabled = true;
  float X, Y, Width, Height;
  int32_t Font = 0;
  float TextSize = 3.0f;
  uint8_t Align = 3;
  std::string Name;
  std::string Caption;
  std::function<void(TZelvo3D_GUIComponent* Sender, uint8_t Kind)> OnClick;
  TZelvo3DGUICallback Callback = nullptr;
  bool CallbackEnabled = false;

protected:
  // The quad placed from Rect's origin, with the texture already bound.
  void PlaceQuad(const TZelvo3D_GUIRect& Rect) const;
};

class TZelvo3D_GUIPanel : public TZelvo3D_GUIComponent {
public:
  using TZelvo3D_GUIComponent::TZelvo3D_GUIComponent;
  void Draw(TZelvo3D_GUIRect ParentRect) override;
  // Gives up every child; the interface frees them once no click is being handled.
  void Clear() override;
  void Initialize() override;
  // The last child hit wins; a draggable panel hit itself starts dragging on gmDown, stops on gmUp.
  TZelvo3D_GUIComponent* HitTest(TZelvo3D_GUIMouseEvent Kind, TZelvo3D_GUIRect ParentRect, float AX, float AY) override;

  // Appends a child, which the panel owns from now on; returns it.
  TZelvo3D_GUIComponent* AddChild(std::unique_ptr<TZelvo3D_GUIComponent> Component);
  // The last child named exactly Name: its index (-1) or itself (nullptr).
  int IndexOfChild(const std::string& AName) const;
  TZelvo3D_GUIComponent* FindChild(const std::string& AName) const;
  // Caption, visibility and font of the child of that name, or the panel's own when none has it.
  std::string GetChildText(const std::string& AName) const;
  void SetChildText(const std::string& AName, const std::string& Text);
  bool GetChildVisible(const std::string& AName) const;
  void SetChildVisible(const std::string& AName, bool AVisible);
  void SetChildFont(const std::string& AName, int32_t AFont, float ATextSize, uint8_t AAlign);
  // Moves the panel by the pointer's way since the last step while it is draggable or dragging.
  void Drag(float AX, float AY);
  // Takes the child out of the list; the caller owns it then. nullptr when it is no child.
  std::unique_ptr<TZelvo3D_GUIComponent> RemoveChild(int Index);
  // The component is this panel or lies below it.
  bool Holds(const TZelvo3D_GUIComponent* Component) const;

  float DragX = 0;
  float DragY = 0;
  bool Draggable = false;
  bool Dragging = false;
  std::vector<std::unique_ptr<TZelvo3D_GUIComponent>> Children;

private:
  TZelvo3D_GUIComponent* Target(const std::string& AName);
  const TZelvo3D_GUIComponent* Target(const std::string& AName) const;
};

class TZelvo3D_GUIButton : public TZelvo3D_GUIComponent {
public:
  using TZelvo3D_GUIComponent::TZelvo3D_GUIComponent;
  // The quad, then a caption at the button's centre.
  void Draw(TZelvo3D_GUIRect ParentRect) override;
};

class TZelvo3D_GUIImage : public TZelvo3D_GUIComponent {
public:
  using TZelvo3D_GUIComponent::TZelvo3D_GUIComponent;
  // The normal texture only.
  void Draw(TZelvo3D_GUIRect ParentRect) override;
  // The quad with Rect as parent rectangle and the texture that is bound now.
  void DrawAt(const TZelvo3D_GUIRect& Rect) const { PlaceQuad(Rect); }
};

class TZelvo3D_GUILabel : public TZelvo3D_GUIComponent {
public:
  using TZelvo3D_GUIComponent::TZelvo3D_GUIComponent;
  // The caption alone, from the component's corner; nothing with font -1.
  void Draw(TZelvo3D_GUIRect ParentRect) override;

  float LabelSize = 0;  // kept for the host; captions use TextSize
};

class TZelvo3D_GUICheckbox : public TZelvo3D_GUIComponent {
public:
  using TZelvo3D_GUIComponent::TZelvo3D_GUIComponent;
  // The quad of the checked or unchecked state; no caption.
  void Draw(TZelvo3D_GUIRect ParentRect) override;
  // Also the checked textures; OnClick becomes Toggle when ToggleOnClick is set.
  void Initialize() override;
  void Toggle() { Checked = !Checked; }

  int32_t TextureCheckedOverIndex = 0;
  std::string TextureCheckedOverName;
  int32_t TextureCheckedIndex = 0;
  std::string TextureCheckedName;
  bool Checked = false;
  bool ToggleOnClick = false;
};

}  // namespace zelvo
