// The menus at the running program, clicked through as a player does: the new-game screen with
// the computer sides and the difficulty, the loading screen, the game with its in-game menu and
// help, back to the main menu, the graphics screen with the glow, the credits and "Quit". The
// first click comes on a pointer that rests where "Game" came up under it. The debug overlay stays
// across the screens and goes with every scene clear; the log window that D opens takes the
// keyboard and gives it back when it is closed. "Start", the in-game "Quit" and the graphics
// screen's "Back" clicked twice within one frame act once (the second click of "Back" would land on
// the main menu's "Quit"); "Esc" pressed again over the in-game menu adds none.
#include <dlfcn.h>

#include <algorithm>

#include "tests/chess/PlayerHost.h"

namespace zelvo::test {
namespace {
// Scene clears that found the loading window.
int LoadingShown = 0;
}  // namespace
}  // namespace zelvo::test

extern "C" void Zelvo3DClear() {
  static auto* Library = reinterpret_cast<void (*)()>(dlsym(RTLD_NEXT, "Zelvo3DClear"));
  // The loading window goes with the scene clear that starts the game: it was on screen if it stood here.
  if (zelvo::test::WindowShown("LoadingWindow")) ++zelvo::test::LoadingShown;
  Library();
}

namespace zelvo::test {
namespace {

bool Checked(const char* Window, const char* Component) {
  return Zelvo3DGUIGetChecked(TShortText(Window), TShortText(Component)) != 0;
}
// The desktop is always there, so the font read tells whether the label is.
bool HasLabel(const char* Name) {
  uint8_t Font[256];
  float Size = -7;
  int32_t Align = 0;
  Zelvo3DGUIGetFont(TShortText(""), TShortText(Name), Font, 255, &Size, &Align);
  return Size != -7;
}
bool DebugShown() { return HasLabel("FPS") && HasLabel("TRI"); }
bool MenuShown() { return MainForm && MainForm->ChessGame && !Game().InGame && WindowShown("MainMenu"); }
bool LogShown() { return LogWindow() && (SDL_GetWindowFlags(LogWindow()) & SDL_WINDOW_SHOWN) != 0; }
bool ConsoleKeyHeld() {
  int32_t Value = 0;
  uint8_t Pressed = 0;
  return (Zelvo3DInputGetInput(TShortText("Console"), &Value, &Pressed) & 0xFF) != 0;
}
long MenuLoads() { return std::count(MapsLoaded.begin(), MapsLoaded.end(), "Maps\\Menu.map"); }

// D opens the log window, which takes the keyboard; D is let go there. The engine reads it
// released, the overlay stays on, and the log window's close gives the keyboard back.
void OpenAndCloseTheLog(TPlayer& Player) {
  Player.Do("D down", [] { PushKeyOn(EngineWindow(), SDL_SCANCODE_D, true); })
      .Await("the log window and the overlay", [] { return LogShown() && DebugShown(); })
      .Do("the log window takes the keyboard; D let go there",
          [] {
            MoveFocus(EngineWindow(), LogWindow());
            PushKeyOn(LogWindow(), SDL_SCANCODE_D, false);
          })
      .Await("the engine reads D released", [] { return !ConsoleKeyHeld(); }, 30)
      .Do("the overlay as the player left it", [] { EXPECT_TRUE(DebugShown()); })
      .Do("the log window closed", [] { PushClose(LogWindow()); })
      .Await("the log window hidden", [] { return !LogShown(); });
}

TEST(MenuFlow, FromTheMainMenuToAGameAndBackThroughEveryScreen) {
  TPlayer Player;
  // The pointer rests on "Game" from before the menu comes up; no move follows.
  Player.Do("the pointer parked", [] { PushMotionTo(Buttons::Game); })
      .Await("the main menu", MenuShown, 100000)
      .Do("the engine window has the keyboard", [] { PushFocus(); });
  OpenAndCloseTheLog(Player);
  Player.Await("the debug overlay counting", [] { return DebugShown() && GuiText("", "TRI")->rfind("Triangles: ", 0) == 0; })
      .ClickInPlace()
      .Await("the new-game screen", [] { return GuiText("OptionsMenu", "DiffLabel") == "Difficulty: 1"; })
      .Do("the overlay over the new screen", [] { EXPECT_TRUE(DebugShown()); })
      .Click(Buttons::BlackIsComputer)
      .Click(Buttons::Harder)
      .Click(Buttons::Harder)
      .Click(Buttons::Easier)
      .Await("Black the computer's at depth 2",
             [] {
               return Checked("OptionsMenu", "CBBlack") && !Checked("OptionsMenu", "CBWhite") &&
                      GuiText("OptionsMenu", "DiffLabel") == "Difficulty: 2";
             })
      .Do("", [] { LoadingShown = 0; })
      .DoubleClick(Buttons::Start)
      .Await("the game", [] { return Game().InGame; })
      .Do("after the loading screen", [] {
        EXPECT_EQ(LoadingShown, 1) << "one game started";
        EXPECT_EQ(std::count(MapsLoaded.begin(), MapsLoaded.end(), "Maps\\Study.map"), 1);
        EXPECT_FALSE(WindowShown("LoadingWindow"));
        EXPECT_TRUE(Board().ComputerPlaysBlack());
        EXPECT_FALSE(Board().ComputerPlaysWhite());
        EXPECT_EQ(Board().SearchDepth(), 2);
        EXPECT_FALSE(DebugShown()) << "the scene clear takes the overlay away";
        EXPECT_EQ(GuiText("", "Turn"), "White, make your move!");
      })
      .Then("the overlay stays off", [Frames = 0]() mutable {
        EXPECT_FALSE(DebugShown()) << "frame " << Frames;
        return ++Frames >= 10;
      })
      // The arrow keys reach the engine window after the log window's close.
      .PlayByKeys("e2e4")
      .Await("Black's answer", [] { return Board().WhiteToMove() && !Board().Thinking(); })
      .Tap(SDL_SCANCODE_ESCAPE)
      .Await("the in-game menu", [] { return GuiText("IngameWindow", "Label") == "Make your choice"; })
      .Tap(SDL_SCANCODE_ESCAPE)  // adds no second menu under the first
      .Click(Buttons::Help)
      .Await("the help", [] { return GuiText("HelpWindow", "HelpTxt1") == "Moves of a pawn"; })
      .Do("the in-game menu gone", [] { EXPECT_FALSE(WindowShown("IngameWindow")); })
      .Click(Buttons::HelpRook)
      .Await("the rook's picture", [] { return GuiText("HelpWindow", "HelpTxt1") == "Moves of a rook"; })
      .Click(Buttons::HelpClose)
      .Await("the help closed", [] { return !WindowShown("HelpWindow"); });
  OpenAndCloseTheLog(Player);
  Player.Tap(SDL_SCANCODE_ESCAPE)
      .Await("the in-game menu again", [] { return WindowShown("IngameWindow"); })
      .DoubleClick(Buttons::InGameQuit)
      .Await("the main menu again", MenuShown)
      .Do("the menu scene", [] {
        EXPECT_EQ(MenuLoads(), 2) << "one return to the menu";
        EXPECT_FALSE(DebugShown()) << "the scene clear takes the overlay away";
        EXPECT_FALSE(Board().ComputerPlaysBlack());
        EXPECT_EQ(Zelvo3DGetEngineState(19), 1);
      })
      .Click(Buttons::Options)
      .Await("the graphics screen", [] { return Checked("OptionsMenu", "CBGlow"); })
      .Click(Buttons::Glow)
      .Await("the glow's box cleared", [] { return !Checked("OptionsMenu", "CBGlow"); })
      .Do("the glow stays until the screen is left", [] { EXPECT_EQ(Zelvo3DGetEngineState(19), 1); })
      .DoubleClick(Buttons::GraphicsBack)
      .Await("the main menu from the graphics screen", MenuShown)
      .Do("the glow off", [] { EXPECT_EQ(Zelvo3DGetEngineState(19), 0); })
      .Click(Buttons::Credits)
      .Await("the credits", [] { return GuiText("Credits", "Label2") == "Rules and opponent"; })
      .Click(Buttons::CreditsBack)
      .Await("the main menu from the credits", MenuShown)
      .Click(Buttons::Quit);
  EXPECT_EQ(Player.Run(), 0);
  EXPECT_EQ(Player.MovesSeen, 2);
}

}  // namespace
}  // namespace zelvo::test
