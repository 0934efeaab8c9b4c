#pragma once
// The in-game user interface: a desktop panel whose panel children are the windows, the fonts, the
// clicks recorded since the last pass, the mouse cursor image and a camera of its own. Positions
// and sizes are percent of the engine window's client area.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/Zelvo3DGUIComponents.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;
class TZelvo3D_Camera;
class TZelvo3D_FontList;
class TZelvo3D_Render;
class TZelvo3D_Textures;

// A click recorded for the host to poll.
struct TZelvo3D_GUIAction {
  std::string Name;
  uint8_t Status = 0;
};

class TZelvo3D_GUI : public TObject {
public:
  // Makes the camera with its defaults (origin, field of view 90, aspect 800/600).
  TZelvo3D_GUI();
  ~TZelvo3D_GUI() override;
  // Keeps the three, makes the fonts, the desktop and the hidden cursor image, then Clear.
  void Initialize(TZelvo3D_Textures* ATextures, TOstrelScreen* AScreen, TZelvo3D_Render* ARender);
  // Frees every window and font and makes the default font 0 (bold Arial 24) again.
  void Clear();
  // A new window on the desktop; returns it.
  TZelvo3D_GUIPanel* AddWindow(const std::string& AName, const std::string& Texture, float X, float Y, float Width,
                               float Height, bool Draggable);
  // Removes the last window of that name; nothing when none.
  void DeleteWindow(const std::string& AName);
  // The last window of that name (exact): its index among the desktop's children (-1), or itself.
  int IndexOfWindow(const std::string& AName) const;
  TZelvo3D_GUIPanel* FindWindow(const std::string& AName) const;
  // A label of font Font, Size high, in the window; nothing when there is no such window.
  void AddLabel(const std::string& Window, const std::string& AName, const std::string& Caption, int32_t Font,
                float X, float Y, float Size, uint8_t Align);
  // Kind 0 a button (recording its clicks), 1 an image, in the window; nothing otherwise.
  void AddControl(uint8_t Kind, const std::string& Window, float X, float Y, float Width, float Height,
                  const std::string& AName, const std::string& Texture, const std::string& TextureOver);
  // The OnClick of the buttons AddControl makes.
  void ButtonClick(TZelvo3D_GUIComponent* Sender, uint8_t Kind);
  void AddAction(const std::string& AName, uint8_t Status);
  void ClearActions() { Actions.clear(); }
  // Status of the last action of that name; -1 when none.
  int32_t GetStatus(const std::string& AName) const;
  // Shows the cursor image with that size and textures.
  void SetMouseCursor(const std::string& Texture, const std::string& TextureOver, float Width, float Height);
  // The engine window's mouse at (X, Y) of a client area of ClientWidth x ClientHeight pixels. A
  // press or click acts on the component under the pointer even when no move came since it
  // appeared; a click after one that added or removed windows does nothing until the next pass
  // has drawn them.
  void MouseEvent(TZelvo3D_GUIMouseEvent Kind, float X, float Y, float ClientWidth, float ClientHeight);
  // The interface's camera and projection on the device.
  void ApplyCamera();
  // Draws the interface over the frame; the actions recorded so far are dropped first.
  void Render();
  // The texture over the whole screen.
  void DrawScreenTexture(int ATextureIndex);
  // The bound texture as one quad; the offset counts twice (top-left at 2X, 2Y). Virtual so that
  // the engine's screen passes can be counted.
  virtual void DrawScreenQuad(float X, float Y, float Width, float Height);
  // Frees Component now, or once the click being handled has returned: a host callback may clear
  // or delete the very window whose button it serves.
  void ReleaseLater(std::unique_ptr<TZelvo3D_GUIComponent> Component);

  TZelvo3D_Textures* Textures = nullptr;
  TZelvo3D_Render* RenderObject = nullptr;  // kept, not used
  TOstrelScreen* Screen = nullptr;
  std::unique_ptr<TZelvo3D_Camera> Camera;
  std::vector<TZelvo3D_GUIAction> Actions;
  std::unique_ptr<TZelvo3D_FontList> Fonts;
  std::unique_ptr<TZelvo3D_GUIPanel> Desktop;
  TZelvo3D_GUIComponent* Hovered = nullptr;
  TZelvo3D_GUIComponent* Pressed = nullptr;
  std::unique_ptr<TZelvo3D_GUIImage> MouseCursor;

private:
  void Click(float Xp, float Yp);
  void FreeReleased();

  int FClickDepth = 0;
  uint64_t FWindowChanges = 0;  // windows added or removed, the clear included
  bool FWindowsChangedByClick = false;
  std::vector<std::unique_ptr<TZelvo3D_GUIComponent>> FReleased;
};

}  // namespace zelvo
