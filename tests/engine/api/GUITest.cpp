// A host builds its menu windows through the user-interface exports, clicks them with the mouse
// the way the desktop delivers it to the engine window, and polls, reads and changes what it built.
#include <string>
#include <utility>
#include <vector>

#include "ApiHost.h"
#include "engine/api/EngineGUI.h"

namespace zelvo::host {
namespace {

std::vector<std::string> Clicks;
void Heard(const uint8_t* Name) { Clicks.push_back(Read(Name)); }
void CloseDialog(const uint8_t* Name) {
  Heard(Name);
  Zelvo3DGUIDeleteWindow(Text("Dialog"));
}

// The pointer moved to, or the left button pressed or released at, (X, Y) percent of the 320 x 240
// client area, as the desktop delivers it to the engine window (beyond it while the button is down).
void PushMouse(SDL_Window* W, uint32_t Type, float X, float Y) {
  const int Px = static_cast<int>(X * 3.2f), Py = static_cast<int>(Y * 2.4f);
  if (Type == SDL_MOUSEMOTION) test::PushMotion(W, Px, Py);
  else test::PushButton(W, Type, Px, Py);
}

// Pressed at (X, Y) percent, moved to (UpX, UpY) and released there, then the pump.
void PressAndLetGo(SDL_Window* W, float X, float Y, float UpX, float UpY) {
  PushMouse(W, SDL_MOUSEMOTION, X, Y);
  PushMouse(W, SDL_MOUSEBUTTONDOWN, X, Y);
  PushMouse(W, SDL_MOUSEMOTION, UpX, UpY);
  PushMouse(W, SDL_MOUSEBUTTONUP, UpX, UpY);
  Pump();
}

// A click at (X, Y) percent: move, press, release, then the pump.
void ClickAt(SDL_Window* W, float X, float Y) { PressAndLetGo(W, X, Y, X, Y); }

int32_t Status(std::string_view Name) { return Zelvo3DGUIGetComponentStatus(Text(Name)); }

// The text out of Zelvo3DGUIGetText; "untouched" when nothing was written.
std::string GetText(std::string_view Window, std::string_view Component, int32_t MaxLength = 255) {
  uint8_t Buffer[256];
  Buffer[0] = 0xEE;
  Zelvo3DGUIGetText(Text(Window), Text(Component), Buffer, MaxLength);
  return Buffer[0] == 0xEE ? "untouched" : Read(Buffer);
}

uint8_t Visible(std::string_view Window, std::string_view Component) {
  uint8_t V = 0xEE;
  Zelvo3DGUIGetVisible(Text(Window), Text(Component), &V);
  return V;
}

struct TFont {
  std::string Name;
  float Size = -7;
  int32_t Align = -7;
  bool operator==(const TFont&) const = default;
};

TFont GetFont(std::string_view Window, std::string_view Component) {
  TFont F;
  uint8_t Buffer[256];
  Buffer[0] = 0xEE;
  Zelvo3DGUIGetFont(Text(Window), Text(Component), Buffer, 255, &F.Size, &F.Align);
  F.Name = Buffer[0] == 0xEE ? "untouched" : Read(Buffer);
  return F;
}

TEST(GUI, AHostBuildsWindowsClicksThemAndReadsThemBack) {
  Init();
  SDL_Window* Engine = FindWindow(EngineTitle);
  ASSERT_NE(Engine, nullptr);
  // The start-up time serves only the clear and the status query.
  Zelvo3DGUIAddButton(Text("Early"), Text(""), Text(""), Text(""), Text(""), 0, 0, 100, 100, &Heard);
  Zelvo3DGUIClear();
  ClickAt(Engine, 50, 50);
  EXPECT_EQ(Status("Early"), -1);
  EXPECT_EQ(Status("$Desktop"), 3);
  EXPECT_EQ(GetText("", "x"), "untouched");
  EXPECT_EQ(Zelvo3DGUIGetChecked(Text(""), Text("x")), 0);
  ASSERT_TRUE(RenderUntilIntroEnd());
  EXPECT_TRUE(Clicks.empty());

  const Text None("");
  Zelvo3DGUIAddWindow(Text("Menu"), None, 10, 10, 80, 80, 0);
  Zelvo3DGUIAddButton(Text("Play"), Text("Menu"), Text("Textures\\Stone.bmp"), None, None, 10, 10, 20, 10, &Heard);
  Zelvo3DGUIAddButton(Text("Quiet"), Text("Menu"), None, None, None, 10, 30, 20, 10, nullptr);
  Zelvo3DGUIAddButton(Text("Stray"), Text("Nowhere"), None, None, None, 92, 92, 6, 6, &Heard);  // on the desktop
  Zelvo3DGUIAddCheckBox(Text("Sound"), Text("Menu"), None, None, None, None, None, 50, 10, 10, 10);
  Zelvo3DGUIAddLabel(Text("Title"), Text("Menu"), Text("Chess"), 5, 5, 7);
  Zelvo3DGUIAddImage(Text("Logo"), Text("Menu"), Text("Textures\\Stone.bmp"), Text("unused"), 50, 50, 10, 10);
  Zelvo3DGUISetMouseCursor(2, 3, Text("Textures\\Stone.bmp"));

  ClickAt(Engine, 30, 25);
  EXPECT_EQ(Clicks, std::vector<std::string>{"Play"});
  EXPECT_EQ(Status("Play"), 3);
  Frame();
  EXPECT_EQ(Status("Play"), -1);  // until the next frame's interface pass
  // Let go beyond the client area, as after dragging out of the engine window: no click.
  for (const auto& [UpX, UpY] : {std::pair{130.0f, 25.0f}, {30.0f, -10.0f}, {100.0f, 100.0f}}) {
    PressAndLetGo(Engine, 30, 25, UpX, UpY);
    EXPECT_EQ(Status("Play"), -1) << UpX << ", " << UpY;
    EXPECT_EQ(Status("$Desktop"), -1);
  }
  EXPECT_EQ(Clicks, std::vector<std::string>{"Play"});
  ClickAt(Engine, 30, 45);
  EXPECT_EQ(Status("Quiet"), 3);
  ClickAt(Engine, 95, 95);
  EXPECT_EQ(Clicks, (std::vector<std::string>{"Play", "Stray"}));

  EXPECT_EQ(Zelvo3DGUIGetChecked(Text("Menu"), Text("Sound")), 0);
  ClickAt(Engine, 65, 25);
  EXPECT_EQ(Zelvo3DGUIGetChecked(Text("Menu"), Text("Sound")), 1);
  Zelvo3DGUISetChecked(Text("Menu"), Text("Sound"), 0x100);  // the low byte counts
  EXPECT_EQ(Zelvo3DGUIGetChecked(Text("Menu"), Text("Sound")), 0);
  Zelvo3DGUISetChecked(Text("Menu"), Text("Title"), 1);
  EXPECT_EQ(Zelvo3DGUIGetChecked(Text("Menu"), Text("Title")), 0);
  EXPECT_EQ(Zelvo3DGUIGetChecked(Text("Nowhere"), Text("Sound")), 0);

  EXPECT_EQ(GetText("Menu", "Play"), "Play");
  Zelvo3DGUISetText(Text("Menu"), Text("Title"), Text("Hello"));
  EXPECT_EQ(GetText("Menu", "Title", 3), "Hel");
  EXPECT_EQ(GetText("Menu", "nobody"), "");  // the window's own caption
  Zelvo3DGUISetText(None, Text("Caption"), Text("Desk"));
  EXPECT_EQ(GetText("", "Caption"), "Desk");
  EXPECT_EQ(GetText("Nowhere", "Title"), "untouched");

  Zelvo3DGUISetVisible(Text("Menu"), Text("Title"), 0x100);
  EXPECT_EQ(Visible("Menu", "Title"), 0);
  Zelvo3DGUISetVisible(Text("Menu"), Text("Title"), 1);
  EXPECT_EQ(Visible("Menu", "Title"), 1);
  EXPECT_EQ(Visible("Nowhere", "Title"), 0xEE);

  Zelvo3DGUISetFont(Text("Menu"), Text("Title"), Text("FONT\\small.ZFT"), 3.0f, 0x101);
  Zelvo3DGUISetFont(Text("Menu"), Text("Quiet"), Text("Font\\Small.zft"), 5.0f, 2);  // the same font
  EXPECT_EQ(GetFont("Menu", "Title"), (TFont{"FONT\\small.ZFT", 3.0f, 1}));
  EXPECT_EQ(GetFont("Menu", "Quiet"), (TFont{"FONT\\small.ZFT", 5.0f, 2}));
  EXPECT_EQ(GetFont("Menu", "Play"), (TFont{"", 3.0f, 3}));
  EXPECT_EQ(GetFont("Menu", "nobody"), (TFont{"", -7, -7}));
  Zelvo3DGUISetFont(Text("Nowhere"), Text("Title"), Text("Font\\Missing.zft"), 9.0f, 0);
  EXPECT_EQ(GetFont("Menu", "Title"), (TFont{"FONT\\small.ZFT", 3.0f, 1}));
  Frame();  // draws the captions with the loaded font

  // A button whose callback deletes its own window.
  Zelvo3DGUIAddWindow(Text("Dialog"), None, 0, 0, 10, 10, 0);
  Zelvo3DGUIAddButton(Text("Close"), Text("Dialog"), None, None, None, 0, 0, 10, 10, &CloseDialog);
  ClickAt(Engine, 5, 5);
  EXPECT_EQ(Clicks.back(), "Close");
  EXPECT_EQ(GetText("Dialog", ""), "untouched");
  Frame();

  Zelvo3DGUIDeleteWindow(Text("Menu"));
  EXPECT_EQ(GetText("Menu", "Title"), "untouched");
  ClickAt(Engine, 30, 25);
  EXPECT_EQ(Status("Play"), -1);
  EXPECT_EQ(Status("$Desktop"), 3);
  const size_t Before = Clicks.size();
  Zelvo3DGUIClear();
  ClickAt(Engine, 95, 95);
  EXPECT_EQ(Clicks.size(), Before);  // the stray button went with the clear

  UnInit();
  EXPECT_EQ(Status("$Desktop"), -1);
  Zelvo3DGUIAddWindow(Text("Late"), None, 0, 0, 10, 10, 0);
  Zelvo3DGUIClear();
  EXPECT_EQ(GetText("", ""), "untouched");
}

}  // namespace
}  // namespace zelvo::host
