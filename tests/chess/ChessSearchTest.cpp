/*
 * Tests of TChessSearch, mostly through TSearcher, which sets up a FEN and returns the chosen move
 * as text. They check mate in one at depths 1 to 3 and a repeatable node count whatever was
 * searched before. Positions with no legal move give "a8a8", the tables' last plies act as leaves,
 * and a stop flag raised beforehand ends the search before any node.
 */
#include "chess/ChessSearch.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/chess/ChessSearchSupport.h"

namespace zelvo {
namespace {

using test::MoveName;
using test::SetUpFen;

// Stop is declared before S because S's initializer passes Stop to the search; reversing the
// members would hand it a flag that is not yet constructed.
struct TSearcher {
  std::atomic<bool> Stop{false};
  std::unique_ptr<TChessSearch> S = std::make_unique<TChessSearch>(Stop);
  std::string Best(const char* Fen, int Depth) {
    SetUpFen(*S, Fen);
    return MoveName(S->Think(Depth));
  }
};

struct TMateCase {
  const char* Fen;
  const char* Mate;
};

TEST(ChessSearch, MateInOneIsFoundAtEveryDepth) {
  const TMateCase Cases[] = {
      // The knight on e1 is free for the taking; the mate is worth more.
      {"6k1/5ppp/8/8/8/8/8/R3n1K1 w - - 0 1", "a1a8"},
      {"r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "a8a1"},
      {"6rk/6pp/8/6N1/8/8/8/4K3 w - - 0 1", "g5f7"},
  };
  // Each case and depth gets a new TSearcher, so no search sees another's leftovers.
  for (const TMateCase& C : Cases)
    for (int Depth = 1; Depth <= 3; ++Depth) {
      TSearcher T;
      EXPECT_EQ(T.Best(C.Fen, Depth), C.Mate) << C.Fen << " depth " << Depth;
    }
}

// The same position at depth 4 is searched twice on one object, then on an object that first
// searched another position. The move and node count must be identical all three times.
TEST(ChessSearch, SameMoveAndNodesFromEveryStartingState) {
  const char* Before = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  const char* Position = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";
  TSearcher Fresh;
  const std::string Move = Fresh.Best(Position, 4);
  const uint64_t Nodes = Fresh.S->Nodes;
  EXPECT_EQ(Fresh.Best(Position, 4), Move);
  EXPECT_EQ(Fresh.S->Nodes, Nodes);
  // A search after another must not follow the line the earlier one left.
  TSearcher Used;
  Used.Best(Before, 3);
  EXPECT_EQ(Used.Best(Position, 4), Move);
  EXPECT_EQ(Used.S->Nodes, Nodes);
}

TEST(ChessSearch, NoLegalMoveLeavesNoMoveToPlay) {
  TSearcher T;
  // "a8a8" is MoveName of a move from square 0 to square 0, returned when there is no move to
  // play.
  EXPECT_EQ(T.Best("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 2), "a8a8");  // mated
  EXPECT_EQ(T.Best("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 2), "a8a8");     // stalemated
}

TEST(ChessSearch, TheLastPlyOfTheTablesIsALeaf) {
  TSearcher T;
  SetUpFen(*T.S, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  T.S->InitEvalTables();
  // At the last ply the search must not go deeper: even with depth 5 it returns the static
  // evaluation, and Quiesce does the same.
  T.S->Ply = TChessMailbox::kMaxPly - 1;
  EXPECT_EQ(T.S->Search(-10000, 10000, 5), T.S->Evaluate());
  EXPECT_EQ(T.S->Quiesce(-10000, 10000), T.S->Evaluate());
  // Checks near the end of the tables are not extended past it.
  SetUpFen(*T.S, "7k/8/8/8/8/8/8/K5Q1 w - - 0 1");
  T.S->InitEvalTables();
  T.S->Ply = TChessMailbox::kMaxPly - 8;
  T.S->First[T.S->Ply] = 0;
  const int Score = T.S->Search(-10000, 10000, 6);
  EXPECT_GT(Score, 0);
  // Ply must be back where it started once the search returns.
  EXPECT_EQ(T.S->Ply, TChessMailbox::kMaxPly - 8);
}

TEST(ChessSearch, AStopEndsTheSearchAtTheNextNode) {
  TSearcher T;
  // Raised before Think, so the search ends before visiting any node, as the zero node count
  // confirms.
  T.Stop = true;
  EXPECT_EQ(T.Best("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8", 8), "a8a8");
  EXPECT_EQ(T.S->Nodes, 0u);
}

}  // namespace
}  // namespace zelvo
