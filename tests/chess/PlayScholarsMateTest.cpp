// The whole game by a player at the running program: the start-up time, the main menu, a game of
// two players on a shipped map won by Scholar's mate through the keys, the game-over window, back
// to the menu by its "Quit" clicked twice within one frame (the second click lands where the main
// menu's "Options" comes up, and must not open it) and out through the main menu's "Quit".
#include <algorithm>

#include "tests/chess/PlayerHost.h"

namespace zelvo::test {
namespace {

bool MenuShown() { return MainForm && MainForm->ChessGame && !Game().InGame && WindowShown("MainMenu"); }

TEST(PlayScholarsMate, WhiteWinsAndTheProgramEndsThroughItsMenus) {
  TPlayer Player;
  // The engine's start-up time is 4 s; this many frames are a bound, not an expectation.
  Player.Await("the main menu", MenuShown, 100000)
      .Do("the engine window has the keyboard", [] { PushFocus(); })
      .Click(Buttons::Game)
      .Await("the new-game screen", [] { return GuiText("OptionsMenu", "Map") == "Study"; })
      .Click(Buttons::Start)
      .Await("the game", [] { return Game().InGame && GuiText("", "Turn") == "White, make your move!"; });
  for (const char* Move : {"e2e4", "e7e5", "f1c4", "b8c6", "d1h5", "g8f6", "h5f7"}) Player.PlayByKeys(Move);
  Player.Await("the game-over window", [] { return GuiText("IngameWindow", "Label").has_value(); })
      .Do("its text", [] { EXPECT_EQ(GuiText("IngameWindow", "Label"), "White is the winner"); })
      .DoubleClick(Buttons::GameOverQuit)
      .Await("the main menu again", MenuShown)
      .Then("the main menu stays", [Frames = 0]() mutable {
        EXPECT_TRUE(MenuShown()) << "frame " << Frames;
        EXPECT_FALSE(WindowShown("OptionsMenu")) << "frame " << Frames;
        return ++Frames >= 10;
      })
      .Do("one return to the menu",
          [] { EXPECT_EQ(std::count(MapsLoaded.begin(), MapsLoaded.end(), "Maps\\Menu.map"), 2); })
      .Click(Buttons::Quit);
  EXPECT_EQ(Player.Run(), 0);
  EXPECT_EQ(Player.MovesSeen, 7);
}

}  // namespace
}  // namespace zelvo::test
