/*
 * Tests of the computer player that a TChessBrd runs on its search thread. They cover answering a
 * player's move, self-played games that the board must accept, and a stop that leaves the position
 * unchanged. Destroying a board mid-search must end it, and the same position and depth must give
 * the same move. Each test waits on board state or callback counters through ServeUntil, or by
 * polling Thinking.
 */
#include "chess/ChessThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "tests/chess/ChessBrdTestSupport.h"
#include "tests/chess/ChessSearchSupport.h"

namespace zelvo {
namespace {

using test::ServeUntil;
using test::Sq;

// Polls once a millisecond, since there is nothing to wait on.
void WaitUntilThinking(const TChessBrd& B) {
  // The thread raises no signal when it starts thinking.
  while (!B.Thinking()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(ChessThread, ComputerPlayingBlackAnswersThePlayersMove) {
  TChessBrd B(nullptr);
  test::EventLog Log(B);
  B.SetSearchDepth(2);
  B.SetComputerPlaysBlack(true);
  ASSERT_TRUE(B.PlayMove(Sq("e2"), Sq("e4")));
  // White to move again means the computer's reply for Black has been played.
  ServeUntil([&] { return B.WhiteToMove(); });
  int Moves = 0;
  // rfind at position 0 is a prefix test; the two moves are the player's e2e4 and the computer's
  // answer.
  for (const std::string& Line : Log.Lines) Moves += Line.rfind("LegalMove", 0) == 0;
  EXPECT_EQ(Moves, 2);
  EXPECT_EQ(Log.Lines.front(), "LegalMove e2e4");
  EXPECT_EQ(Log.Lines.back(), "Paint");
  EXPECT_EQ(B.CurrentMove(), 2);
  EXPECT_FALSE(B.Thinking());
}

TEST(ChessThread, BoardAcceptsEveryMoveOfSelfPlayedGames) {
  for (int Depth = 1; Depth <= 3; ++Depth) {
    TChessBrd B(nullptr);
    TChessThread* Thread = ChessBrdAccess::Thread(B);
    int Played = 0, Refused = 0;
    bool Over = false;
    // The original callback is copied before being replaced; the wrapper still calls it, only
    // counting accepted and refused moves.
    const auto DoMove = Thread->MoveCallback;  // set while the thread has not started
    Thread->MoveCallback = [&](Square From, Square To) {
      const bool Ok = DoMove(From, To);
      (Ok ? Played : Refused) += 1;
      return Ok;
    };
    B.OnMate = B.OnStaleMate = [&](TObject*, Square, Square) { Over = true; };
    B.OnDraw = [&](TObject*) { Over = true; };
    B.SetSearchDepth(Depth);
    B.SetComputerPlaysWhite(true);
    B.SetComputerPlaysBlack(true);
    B.StartNewGame();  // White, a computer, begins without a player's move
    // Ends at mate, stalemate or draw, at the first refused move, or after 60 played moves.
    ServeUntil([&] { return Over || Refused > 0 || Played >= 60; });
    EXPECT_EQ(Refused, 0) << "depth " << Depth;
    EXPECT_TRUE(Over || Played == 60) << "depth " << Depth;
    B.SetComputerPlaysWhite(false);
    B.SetComputerPlaysBlack(false);
  }
}

TEST(ChessThread, StoppingADeepSearchPlaysNothingAndDestroyingOneEndsIt) {
  auto B = std::make_unique<TChessBrd>(nullptr);
  int Moves = 0;
  B->OnLegalMove = [&](TObject*, Square, Square) { ++Moves; };
  B->SetSearchDepth(8);
  // Depth 8 at the lowest priority keeps the search running long enough to be stopped mid-way.
  B->SetThinkingPriority(TThreadPriority::tpLowest);
  const std::string Start = B->Position();
  B->SetComputerPlaysWhite(true);
  WaitUntilThinking(*B);
  B->StopThinking();
  EXPECT_FALSE(B->Thinking());
  EXPECT_EQ(B->Position(), Start);
  EXPECT_TRUE(B->WhiteToMove());
  EXPECT_FALSE(CheckSynchronize());  // suspended: nothing is queued
  B->StartThinking();
  WaitUntilThinking(*B);
  // Destroying the board while it thinks must end the search without a move being played.
  B.reset();
  EXPECT_EQ(Moves, 0);
}

TEST(ChessThread, SameMoveForTheSamePositionAndDepth) {
  std::string First;
  for (int Round = 0; Round < 2; ++Round) {
    TChessBrd B(nullptr);
    test::SetFen(B, "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R b KQ - 0 8");
    std::string Move;
    B.OnLegalMove = [&](TObject*, Square From, Square To) { Move = test::Name(From) + test::Name(To); };
    B.SetSearchDepth(3);
    B.SetComputerPlaysBlack(true);
    ServeUntil([&] { return !Move.empty(); });
    // Each round uses a new board, so round two must repeat round one's move from a clean start.
    if (Round == 0) First = Move;
    EXPECT_EQ(Move, First);
  }
}

}  // namespace
}  // namespace zelvo
