// A player against the computer at the running program: Black is the computer at depth 1, White is
// played by the keys, each move chosen from the position the board holds when White is to move,
// until the game ends or sixty moves have been played. Then the in-game "Quit" clicked twice and
// the system's quit, all within one frame: the program goes back to the menu once and ends.
#include <algorithm>

#include "tests/chess/PlayerHost.h"

namespace zelvo::test {
namespace {

int Value(char Piece) {
  switch (Piece) {
    case 'q': return 9;
    case 'r': return 5;
    case 'b': case 'n': return 3;
    case 'p': return 1;
    default: return 0;
  }
}

// The capture of the dearest piece; otherwise the move nearest the cursor, so the walks stay short.
std::string ChooseMove() {
  const std::vector<std::string> Moves = LegalMoves();
  std::string Best;
  int BestScore = -1000;
  const TSelectSquare& S = *Game().SquareCursor;
  for (const std::string& M : Moves) {
    const TCell From = SquareToCell(Sq(M.substr(0, 2))), To = SquareToCell(Sq(M.substr(2, 2)));
    const int Walk = std::abs(From.X - S.CursorX) + std::abs(From.Y - S.CursorY) + std::abs(To.X - From.X) +
                     std::abs(To.Y - From.Y);
    const int Score = 100 * Value(Board().Squares[Ord(Sq(M.substr(2, 2)))]) - Walk;
    if (Score > BestScore) {
      BestScore = Score;
      Best = M;
    }
  }
  return Best;
}

TEST(PlayComputer, WhiteByTheKeysAgainstTheComputerAtDepthOne) {
  TPlayer Player;
  Player.Await("the main menu", [] { return MainForm && MainForm->ChessGame && WindowShown("MainMenu"); }, 100000)
      .Do("the engine window has the keyboard", [] { PushFocus(); })
      .Click(Buttons::Game)
      .Await("the new-game screen", [] { return GuiText("OptionsMenu", "DiffLabel") == "Difficulty: 1"; })
      .Click(Buttons::BlackIsComputer)
      .Await("Black is the computer",
             [] { return Zelvo3DGUIGetChecked(TShortText("OptionsMenu"), TShortText("CBBlack")) != 0; })
      .Click(Buttons::Start)
      .Await("the game", [] { return Game().InGame && Board().ComputerPlaysBlack(); })
      .PlayWhiteUntilTheEnd(60, ChooseMove)
      .Do("the end or sixty moves", [&Player] {
        EXPECT_TRUE(Game().GameEnd != TGameEnd::None || Player.MovesSeen >= 60);
        RecordProperty("moves", Player.MovesSeen);
      })
      .Tap(SDL_SCANCODE_ESCAPE)
      // Over a game-over window too; the window added last takes the click.
      .Await("the in-game menu", [] { return WindowShown("IngameWindow"); })
      // The first click's return to the menu stops the search and waits for it; the second click
      // and the quit wait in the queue meanwhile, and the quit ends the program before another frame.
      .Do("Quit twice and the system's quit", [] {
        PushClickOn(Buttons::InGameQuit);
        PushClickOn(Buttons::InGameQuit);
        PushSystemQuit();
      });
  EXPECT_EQ(Player.Run(), 0);
  EXPECT_EQ(std::count(MapsLoaded.begin(), MapsLoaded.end(), "Maps\\Menu.map"), 2) << "one return to the menu";
}

}  // namespace
}  // namespace zelvo::test
