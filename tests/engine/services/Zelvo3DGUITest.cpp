/*
 * Drives the interface manager reached through E.GUI: clearing it, routing mouse events, finding
 * and deleting windows, callbacks that tear windows down, clicks against screens not yet rendered,
 * and drawing over a loaded scene. Mouse turns percent positions into pixels of an 800 x 600
 * client area, and MouseEvent scales them back to interface units, so the cursor sits at 50 after
 * a move to (50, 50). GetStatus gives 3 for a component clicked since the last Render, and -1
 * after a Render or for a name it does not hold. Actions keeps records by component name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "GUIFixture.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/services/Zelvo3DFont.h"
#include "engine/services/Zelvo3DGUI.h"

namespace zelvo::test {
namespace {

// The pointer at (X, Y) percent of an 800 x 600 client area.
void Mouse(TZelvo3D_GUI& GUI, TZelvo3D_GUIMouseEvent Kind, float X, float Y) {
  // X * 8 and Y * 6 are the given percents of 800 and 600.
  GUI.MouseEvent(Kind, X * 8, Y * 6, 800, 600);
}

std::string NameOf(const TZelvo3D_GUIComponent* C) { return C ? C->Name : "none"; }

// Counts the Actions entries that carry the given name.
int ActionsNamed(const TZelvo3D_GUI& GUI, const std::string& Name) {
  return static_cast<int>(std::count_if(GUI.Actions.begin(), GUI.Actions.end(),
                                        [&](const TZelvo3D_GUIAction& A) { return A.Name == Name; }));
}

using GUIManagerTest = GUITest;

TEST_F(GUIManagerTest, ClearLeavesAnEmptyDesktopTheHiddenCursorAndTheDefaultFont) {
  TZelvo3D_Engine& E = StartedInData();
  TZelvo3D_GUI& GUI = *E.GUI;
  GUI.AddWindow("W", "", 0, 0, 10, 10, false);
  GUI.SetMouseCursor("Green.bmp", "Green.bmp", 2, 3);
  GUI.Fonts->AddWindowsFont("Arial", "ab", 12, 0);
  // Clearing the engine clears the interface as well, as the checks below confirm.
  E.Clear();
  EXPECT_TRUE(GUI.Desktop->Children.empty());
  EXPECT_FALSE(GUI.MouseCursor->Visible);
  ASSERT_EQ(GUI.Fonts->Count(), 1);
  const TZelvo3D_Font& Default = *GUI.Fonts->Items(0);
  EXPECT_TRUE(Default.Ready);
  EXPECT_EQ(Default.TextureName, "Font\\Arial-24");
  // The default font is Arial at size 24 over the 95 printable characters, on a 512 x 512 texture.
  EXPECT_EQ(Default.TextureWidth, 512u);
  EXPECT_EQ(Default.Charset.size(), 95u);
  EXPECT_EQ(GUI.Desktop->Name, "$Desktop");
}

TEST_F(GUIManagerTest, MovesPressesDragsAndClicksActOnTheHoveredAndPressedComponents) {
  TZelvo3D_Engine& E = StartedInData();
  TZelvo3D_GUI& GUI = *E.GUI;
  TZelvo3D_GUIPanel* W = GUI.AddWindow("W", "Grey.bmp", 20, 10, 60, 50, true);
  GUI.AddControl(0, "W", 10, 10, 20, 10, "B", "Yellow.bmp", "Green.bmp");
  // Kind 2 adds nothing, and the control and label aimed at "Nowhere" are dropped, which leaves
  // the button as W's only child.
  GUI.AddControl(2, "W", 0, 0, 5, 5, "Odd", "", "");
  GUI.AddControl(1, "Nowhere", 0, 0, 5, 5, "Lost", "", "");
  GUI.AddLabel("Nowhere", "Lost", "text", 0, 0, 0, 3, 0);
  ASSERT_EQ(W->Children.size(), 1u);
  // AddControl gives the button text size 4 and its name as its caption.
  EXPECT_FLOAT_EQ(W->Children[0]->TextSize, 4.0f);
  EXPECT_EQ(W->Children[0]->Caption, "B");

  Mouse(GUI, gmMove, 50, 50);
  EXPECT_EQ(NameOf(GUI.Hovered), "W");
  EXPECT_FLOAT_EQ(GUI.MouseCursor->X, 50);
  EXPECT_FLOAT_EQ(GUI.MouseCursor->Y, 50);
  Mouse(GUI, gmMove, 5, 95);
  // A click on empty space is recorded against "$Desktop".
  Mouse(GUI, gmClick, 5, 95);
  EXPECT_EQ(GUI.GetStatus("$Desktop"), 3);  // empty space is the desktop

  Mouse(GUI, gmMove, 40, 25);
  EXPECT_EQ(NameOf(GUI.Hovered), "B");
  Mouse(GUI, gmClick, 40, 25);
  EXPECT_EQ(ActionsNamed(GUI, "B"), 2);  // by the click and by the button's own handler
  EXPECT_EQ(GUI.GetStatus("B"), 3);
  EXPECT_EQ(GUI.GetStatus("b"), -1);
  // Render resets every status to -1.
  GUI.Render();
  EXPECT_EQ(GUI.GetStatus("B"), -1);
  EXPECT_EQ(GUI.GetStatus("$Desktop"), -1);

  // Pressed on the window itself: it follows the pointer, off itself too, and stays hovered.
  Mouse(GUI, gmDown, 25, 15);
  EXPECT_EQ(NameOf(GUI.Pressed), "W");
  EXPECT_TRUE(W->Dragging);
  Mouse(GUI, gmMove, 35, 20);
  // W follows the pointer's move since the press: (20, 10) + (35 - 25, 20 - 15) = (30, 15), and 20
  // + 70 = 90 after the move to 95.
  EXPECT_FLOAT_EQ(W->X, 30);
  EXPECT_FLOAT_EQ(W->Y, 15);
  Mouse(GUI, gmMove, 95, 95);
  EXPECT_FLOAT_EQ(W->X, 90);
  EXPECT_EQ(NameOf(GUI.Hovered), "W");
  // A click while W is pressed counts for the dragged window.
  Mouse(GUI, gmClick, 95, 95);
  EXPECT_EQ(GUI.GetStatus("W"), 3);
  Mouse(GUI, gmUp, 95, 95);
  EXPECT_EQ(GUI.Pressed, nullptr);
  EXPECT_FALSE(W->Dragging);
  Mouse(GUI, gmMove, 95, 95);
  // After the release, a move no longer shifts W.
  EXPECT_FLOAT_EQ(W->X, 90);
  EXPECT_EQ(NameOf(GUI.Hovered), "W");
  Mouse(GUI, gmMove, 5, 5);
  EXPECT_EQ(NameOf(GUI.Hovered), "$Desktop");
}

TEST_F(GUIManagerTest, WindowsOfOneNameAreFoundLastFirstAndOnlyPanelsAreWindows) {
  TZelvo3D_Engine& E = StartedInData();
  TZelvo3D_GUI& GUI = *E.GUI;
  TZelvo3D_GUIPanel* First = GUI.AddWindow("W", "", 0, 0, 10, 10, false);
  TZelvo3D_GUIPanel* Second = GUI.AddWindow("W", "", 50, 50, 10, 10, false);
  // A button on the desktop has a name but is not a window for FindWindow or IndexOfWindow.
  GUI.Desktop->AddChild(std::make_unique<TZelvo3D_GUIButton>("X", 0, 0, 1, 1));
  EXPECT_EQ(GUI.FindWindow("W"), Second);
  // Index 1 among the desktop's children is the second "W".
  EXPECT_EQ(GUI.IndexOfWindow("W"), 1);
  EXPECT_EQ(GUI.IndexOfWindow("X"), -1);
  EXPECT_EQ(GUI.FindWindow("w"), nullptr);
  // AddLabel goes to the later "W", with size 6 and align 1.
  GUI.AddLabel("W", "L", "text", 0, 1, 2, 6, 1);
  ASSERT_EQ(Second->Children.size(), 1u);
  EXPECT_TRUE(First->Children.empty());
  EXPECT_FLOAT_EQ(Second->Children[0]->TextSize, 6);
  EXPECT_EQ(Second->Children[0]->Align, 1);

  Mouse(GUI, gmMove, 55, 55);
  Mouse(GUI, gmDown, 55, 55);
  // Deletes the later "W", which is hovered and pressed at (55, 55); the earlier "W", at 0 to 10,
  // is then the one found.
  GUI.DeleteWindow("W");
  EXPECT_EQ(GUI.FindWindow("W"), First);
  EXPECT_EQ(GUI.Hovered, nullptr);  // nothing points into the window that went
  EXPECT_EQ(GUI.Pressed, nullptr);
  // Neither event reaches a window, so no status for "W" appears.
  Mouse(GUI, gmClick, 55, 55);
  Mouse(GUI, gmUp, 55, 55);
  EXPECT_EQ(GUI.GetStatus("W"), -1);
  GUI.DeleteWindow("Nowhere");
  // Deleting an unknown window leaves both remaining children, the first "W" and "X".
  EXPECT_EQ(GUI.Desktop->Children.size(), 2u);
}

// Callbacks are plain function pointers, so they reach the interface they act on through this
// global.
TZelvo3D_GUI* Served = nullptr;
void ClearAll(const uint8_t*) { Served->Clear(); }
void DeleteOwnWindow(const uint8_t*) { Served->DeleteWindow("Menu"); }

TEST_F(GUIManagerTest, AButtonsCallbackMayClearTheInterfaceOrDeleteItsOwnWindow) {
  TZelvo3D_Engine& E = StartedInData();
  TZelvo3D_GUI& GUI = *E.GUI;
  Served = &GUI;
  for (auto Callback : {&ClearAll, &DeleteOwnWindow}) {
    // Render runs before each round so that the new menu takes clicks.
    GUI.Render();  // a frame between the two
    GUI.AddWindow("Menu", "", 0, 0, 50, 50, false);
    GUI.AddControl(0, "Menu", 10, 10, 20, 20, "Go", "", "");
    auto* Go = GUI.FindWindow("Menu")->Children[0].get();
    Go->Callback = Callback;
    Go->CallbackEnabled = true;
    Mouse(GUI, gmMove, 15, 15);
    Mouse(GUI, gmDown, 15, 15);
    Mouse(GUI, gmClick, 15, 15);
    Mouse(GUI, gmUp, 15, 15);
    // The callback removed the window inside the click, so Hovered and Pressed must no longer
    // point into it.
    EXPECT_EQ(GUI.FindWindow("Menu"), nullptr);
    EXPECT_EQ(GUI.Hovered, nullptr);
    EXPECT_EQ(GUI.Pressed, nullptr);
    // A further click on the same spot must not reach the removed button.
    Mouse(GUI, gmClick, 15, 15);
  }
  Served = nullptr;
}

// The main menu's "Game" opens a screen whose "Start" lies where "Game" was.
void OpenNewGame(const uint8_t*) {
  // Clears inside the click, then builds a window whose "Start" lies where "Game" was.
  Served->Clear();
  Served->AddWindow("NewGame", "", 0, 0, 50, 50, false);
  Served->AddControl(0, "NewGame", 10, 10, 20, 20, "Start", "", "");
}
int Clicks = 0;
// A map load inside the click pumps the queue: a click queued behind this one comes now.
void ClickAgain(const uint8_t*) {
  // Only the first call clicks again, inside its own handling; the expected count of 1 shows that
  // the nested click never runs the callback.
  if (++Clicks == 1) Served->MouseEvent(gmClick, 15 * 8, 15 * 6, 800, 600);
}

TEST_F(GUIManagerTest, AClickActsOnWhatLiesUnderTheRestingPointerButNotOnAScreenNotYetDrawn) {
  TZelvo3D_Engine& E = StartedInData();
  TZelvo3D_GUI& GUI = *E.GUI;
  Served = &GUI;
  auto Menu = [&GUI](TZelvo3DGUICallback Callback) {
    GUI.AddWindow("Menu", "", 0, 0, 50, 50, false);
    GUI.AddControl(0, "Menu", 10, 10, 20, 20, "Game", "", "");
    auto* Game = GUI.FindWindow("Menu")->Children[0].get();
    Game->Callback = Callback;
    Game->CallbackEnabled = true;
  };
  auto ClickHere = [&GUI] {
    Mouse(GUI, gmDown, 15, 15);
    Mouse(GUI, gmClick, 15, 15);
    Mouse(GUI, gmUp, 15, 15);
  };
  // The pointer came to rest before the menu was there.
  Mouse(GUI, gmMove, 15, 15);
  Menu(&OpenNewGame);
  // Render makes the menu clickable.
  GUI.Render();
  ClickHere();
  EXPECT_NE(GUI.FindWindow("NewGame"), nullptr);
  // The second click of a double click lands on "Start", which the player has not seen yet.
  ClickHere();
  // "Start" was made inside a click and no Render has run since, so the click leaves it unmarked.
  EXPECT_EQ(GUI.GetStatus("Start"), -1);
  GUI.Render();
  ClickHere();
  EXPECT_EQ(GUI.GetStatus("Start"), 3);

  // A click handled inside another's handling does nothing.
  GUI.Clear();
  Menu(&ClickAgain);
  GUI.Render();
  Clicks = 0;
  ClickHere();
  EXPECT_EQ(Clicks, 1);
  // Windows made outside a click (a key's) take clicks at once.
  GUI.Clear();
  GUI.Render();
  // The menu is built after a Render, outside any click and with no callback, and the click counts
  // at once.
  Menu(nullptr);
  ClickHere();
  EXPECT_EQ(GUI.GetStatus("Game"), 3);
  Served = nullptr;
}

TEST_F(GUIManagerTest, TheInterfaceDrawsOverTheSceneWithTheCursorOnTop) {
  for (const char* Name : {"Scene.map", "Box.mesh", "Lightmap.bmp"})
    std::filesystem::copy_file(std::string(ZELVO_FIXTURES "/render/") + Name, Data.Path + "/" + Name);
  TZelvo3D_Engine& E = StartedInData();
  // The scene, box and lightmap come from the render fixtures copied in above.
  ASSERT_TRUE(E.LoadMapFile("Scene.map"));
  TZelvo3D_GUI& GUI = *E.GUI;
  // "Left" covers 0 to 40 across, over the whole height.
  GUI.AddWindow("Left", "Yellow.bmp", 0, 0, 40, 100, false);
  GUI.SetMouseCursor("Green.bmp", "Green.bmp", 4, 4);
  // With the pointer resting at (20, 50), the checks expect the green cursor at (22, 52) and the
  // window's yellow at (18, 52), just left of it.
  Mouse(GUI, gmMove, 20, 50);
  const int Cream = E.Textures->LoadTexture("Cream.bmp");

  TPicture P{W, H, {}};
  ASSERT_TRUE(E.BeginFrame());
  E.Update(0.02f);  // the scene, then the interface
  // Cream is bound before the quad so that DrawScreenQuad draws with it.
  E.Textures->SetTexture(Cream);
  GUI.DrawScreenQuad(30, 5, 10, 10);  // its offset counts twice: 60..70, 10..20
  gpu::PSurface Surface;
  E.Screen->Device()->GetBackBuffer(Surface);
  P.Pixels = Surface->ReadPixels();
  E.EndFrame();

  EXPECT_TRUE(Near(AtPercent(P, 12.5f, 40), {255, 255, 0}));  // the window over the wall
  EXPECT_TRUE(Near(AtPercent(P, 65, 45), {255, 0, 128}));     // the box beside it
  EXPECT_TRUE(Near(AtPercent(P, 22, 52), {0, 255, 0}));       // the cursor over the window
  EXPECT_TRUE(Near(AtPercent(P, 18, 52), {255, 255, 0}));
  EXPECT_TRUE(Near(AtPercent(P, 65, 15), {255, 255, 128}));
  EXPECT_TRUE(Near(AtPercent(P, 35, 10), {255, 255, 0}));
}

}  // namespace
}  // namespace zelvo::test
