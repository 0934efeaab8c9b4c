#pragma once
// Exports of the in-game user interface: windows on the desktop, the buttons, check boxes, images
// and labels in them, their captions, visibility, check states and fonts, the mouse cursor and the
// clicks the host polls each frame. Windows are addressed by name, components by their window's
// name and their own (exact, the last of several); positions and sizes are percent.
#include <cstdint>

#include "engine/api/EngineTypes.h"

namespace zelvo {

// A window on the desktop; names may repeat. Gated, as every export here but the clear and the
// status query.
ZELVO3D_EXPORT void Zelvo3DGUIAddWindow(TZelvo3DShortText Name, TZelvo3DShortText Texture, float X, float Y,
                                        float Width, float Height, TZelvo3DBool Draggable);
// The last window of that name leaves the desktop.
ZELVO3D_EXPORT void Zelvo3DGUIDeleteWindow(TZelvo3DShortText Name);
// Shows the cursor image with that size and Texture for both of its states.
ZELVO3D_EXPORT void Zelvo3DGUISetMouseCursor(float Width, float Height, TZelvo3DShortText Texture);
// Frees every window, component and font; font 0 (bold Arial 24) is made again.
ZELVO3D_EXPORT void Zelvo3DGUIClear();
// 3 when a component of exactly that name was clicked since the last frame's interface pass,
// -1 otherwise.
ZELVO3D_EXPORT int32_t Zelvo3DGUIGetComponentStatus(TZelvo3DShortText Name);
// The add exports put the component in the named window, or on the desktop itself when no window
// has the name. A button shows its name; OnClick (nil for none) hears of its clicks.
ZELVO3D_EXPORT void Zelvo3DGUIAddButton(TZelvo3DShortText Name, TZelvo3DShortText Window, TZelvo3DShortText Texture,
                                        TZelvo3DShortText TextureOver, TZelvo3DShortText TextureDisabled, float X,
                                        float Y, float Width, float Height, TZelvo3DGUICallback OnClick);
// A check box, unchecked, flipped by every click.
ZELVO3D_EXPORT void Zelvo3DGUIAddCheckBox(TZelvo3DShortText Name, TZelvo3DShortText Window, TZelvo3DShortText Texture,
                                          TZelvo3DShortText TextureOver, TZelvo3DShortText TextureDisabled,
                                          TZelvo3DShortText TextureChecked, TZelvo3DShortText TextureCheckedOver,
                                          float X, float Y, float Width, float Height);
// An image of one texture; Reserved is not used.
ZELVO3D_EXPORT void Zelvo3DGUIAddImage(TZelvo3DShortText Name, TZelvo3DShortText Window, TZelvo3DShortText Texture,
                                       TZelvo3DShortText Reserved, float X, float Y, float Width, float Height);
// A label drawn with font 0 at text size 3 until Zelvo3DGUISetFont; Size is kept, not drawn with.
ZELVO3D_EXPORT void Zelvo3DGUIAddLabel(TZelvo3DShortText Name, TZelvo3DShortText Window, TZelvo3DShortText Caption,
                                       float X, float Y, float Size);
// Window "" is the desktop. Text, visibility and font act on the window itself when no component
// has the name; a window name that matches none does nothing and writes nothing.
ZELVO3D_EXPORT void Zelvo3DGUISetText(TZelvo3DShortText Window, TZelvo3DShortText Component, TZelvo3DShortText Text);
ZELVO3D_EXPORT void Zelvo3DGUIGetText(TZelvo3DShortText Window, TZelvo3DShortText Component, uint8_t* Buffer,
                                      int32_t MaxLength);
ZELVO3D_EXPORT void Zelvo3DGUISetVisible(TZelvo3DShortText Window, TZelvo3DShortText Component, TZelvo3DBool Visible);
// Writes one byte.
ZELVO3D_EXPORT void Zelvo3DGUIGetVisible(TZelvo3DShortText Window, TZelvo3DShortText Component, uint8_t* Visible);
// Check boxes only; anything else is left alone and reads as false.
ZELVO3D_EXPORT void Zelvo3DGUISetChecked(TZelvo3DShortText Window, TZelvo3DShortText Component, TZelvo3DBool Checked);
ZELVO3D_EXPORT TZelvo3DBool Zelvo3DGUIGetChecked(TZelvo3DShortText Window, TZelvo3DShortText Component);
// The font read from FontFile (once per file, letter case aside; font 0 when it is missing), the
// text size and the alignment (its low byte: 0 top-left, 1 centred across, 2 upright, 3 both).
ZELVO3D_EXPORT void Zelvo3DGUISetFont(TZelvo3DShortText Window, TZelvo3DShortText Component,
                                      TZelvo3DShortText FontFile, float Size, int32_t Align);
// The font's file name ("" for a system font), size and alignment of a component; only the empty
// name when no component has the name.
ZELVO3D_EXPORT void Zelvo3DGUIGetFont(TZelvo3DShortText Window, TZelvo3DShortText Component, uint8_t* NameBuffer,
                                      int32_t MaxLength, float* Size, int32_t* Align);

}  // namespace zelvo
