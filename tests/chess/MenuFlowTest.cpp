// The menus at the running program, clicked through as a player does: the new-game screen with
// the computer sides and the difficulty, the loading screen, the game with its in-game menu and
// help, back to the main menu, the graphics screen with the glow, the credits and "Quit". The
// debug overlay goes with every scene clear.
#include <dlfcn.h>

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

TEST(MenuFlow, FromTheMainMenuToAGameAndBackThroughEveryScreen) {
  TPlayer Player;
  Player.Await("the main menu", MenuShown, 100000)
      .Do("the engine window has the keyboard", [] { PushFocus(); })
      .Tap(SDL_SCANCODE_D)
      .Await("the debug overlay", [] { return DebugShown() && GuiText("", "TRI")->rfind("Triangles: ", 0) == 0; })
      // D opened the log window, which took the keyboard; until the engine window has it back, the
      // engine keeps D held.
      .Do("back to the engine window", [] { PushFocus(); })
      .Click(Buttons::Game)
      .Await("the new-game screen", [] { return GuiText("OptionsMenu", "DiffLabel") == "Difficulty: 1"; })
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
      .Click(Buttons::Start)
      .Await("the game", [] { return Game().InGame; })
      .Do("after the loading screen", [] {
        EXPECT_EQ(LoadingShown, 1);
        EXPECT_FALSE(WindowShown("LoadingWindow"));
        EXPECT_TRUE(Board().ComputerPlaysBlack());
        EXPECT_FALSE(Board().ComputerPlaysWhite());
        EXPECT_EQ(Board().SearchDepth(), 2);
        EXPECT_FALSE(DebugShown()) << "the scene clear takes the overlay away";
        EXPECT_EQ(GuiText("", "Turn"), "White, make your move!");
      })
      .PlayByKeys("e2e4")
      .Await("Black's answer", [] { return Board().WhiteToMove() && !Board().Thinking(); })
      .Tap(SDL_SCANCODE_ESCAPE)
      .Await("the in-game menu", [] { return GuiText("IngameWindow", "Label") == "Make your choice"; })
      .Click(Buttons::Help)
      .Await("the help", [] { return GuiText("HelpWindow", "HelpTxt1") == "Moves of a pawn"; })
      .Do("the in-game menu gone", [] { EXPECT_FALSE(WindowShown("IngameWindow")); })
      .Click(Buttons::HelpRook)
      .Await("the rook's picture", [] { return GuiText("HelpWindow", "HelpTxt1") == "Moves of a rook"; })
      .Click(Buttons::HelpClose)
      .Await("the help closed", [] { return !WindowShown("HelpWindow"); })
      .Tap(SDL_SCANCODE_D)
      .Await("the debug overlay in the game", DebugShown)
      .Do("back to the engine window again", [] { PushFocus(); })
      .Tap(SDL_SCANCODE_ESCAPE)
      .Await("the in-game menu again", [] { return WindowShown("IngameWindow"); })
      .Click(Buttons::InGameQuit)
      .Await("the main menu again", MenuShown)
      .Do("the menu scene", [] {
        EXPECT_FALSE(DebugShown()) << "the scene clear takes the overlay away";
        EXPECT_FALSE(Board().ComputerPlaysBlack());
        EXPECT_EQ(Zelvo3DGetEngineState(19), 1);
      })
      .Click(Buttons::Options)
      .Await("the graphics screen", [] { return Checked("OptionsMenu", "CBGlow"); })
      .Click(Buttons::Glow)
      .Await("the glow's box cleared", [] { return !Checked("OptionsMenu", "CBGlow"); })
      .Do("the glow stays until the screen is left", [] { EXPECT_EQ(Zelvo3DGetEngineState(19), 1); })
      .Click(Buttons::GraphicsBack)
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
