// The two computer sides at depth 1 play a whole game at the running program, to a mate, a
// stalemate, a repetition or too little material, within a fixed number of frames; the game-over
// window names the result the board reached.
#include "tests/chess/PlayerHost.h"

namespace zelvo::test {
namespace {

// The text the board's final position calls for.
std::string ResultText() {
  const bool White = Board().WhiteToMove();
  const bool InCheck = White ? Board().WhiteKingAttackedAfter(Square::None, Square::None)
                             : Board().BlackKingAttackedAfter(Square::None, Square::None);
  if (LegalMoves().empty() && InCheck) return White ? "Black is the winner" : "White is the winner";
  return "The game is drawn";
}

TEST(PlayComputers, TwoComputersPlayAGameToItsEnd) {
  TPlayer Player;
  Player.Await("the main menu", [] { return MainForm && MainForm->ChessGame && WindowShown("MainMenu"); }, 100000)
      .Click(Buttons::Game)
      .Await("the new-game screen", [] { return WindowShown("OptionsMenu"); })
      .Click(Buttons::WhiteIsComputer)
      .Click(Buttons::BlackIsComputer)
      .Await("both sides the computer's",
             [] {
               return Zelvo3DGUIGetChecked(TShortText("OptionsMenu"), TShortText("CBWhite")) != 0 &&
                      Zelvo3DGUIGetChecked(TShortText("OptionsMenu"), TShortText("CBBlack")) != 0;
             })
      .Click(Buttons::Start)
      .Await("the game", [] { return Game().InGame; })
      .Await("the end of the game", [] { return Game().GameEnd != TGameEnd::None; }, 8000)
      .Await("the game-over window", [] { return GuiText("IngameWindow", "Label").has_value(); }, 10)
      .Do("its text", [] {
        EXPECT_EQ(GuiText("IngameWindow", "Label"), ResultText());
        EXPECT_FALSE(Board().ComputerPlaysWhite());
        EXPECT_FALSE(Board().ComputerPlaysBlack());
      })
      .Click(Buttons::GameOverQuit)
      .Await("the main menu again", [] { return !Game().InGame && WindowShown("MainMenu"); })
      .Click(Buttons::Quit);
  EXPECT_EQ(Player.Run(), 0);
  EXPECT_GT(Player.MovesSeen, 0);
}

}  // namespace
}  // namespace zelvo::test
