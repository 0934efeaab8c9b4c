// Node counts, moves and scores of the search recorded on a table of positions: the work done per
// node may change, the tree walked and what it finds may not.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "chess/ChessSearch.h"
#include "tests/chess/ChessSearchSupport.h"

namespace zelvo {
namespace {

// One depth's recorded outcome. Nodes is compared with S->Nodes and Score with S->Score after
// Think(Depth), and Move with MoveName of the move it returns.
struct TIteration {
  uint64_t Nodes;
  const char* Move;
  int Score;
};

// One position and its record. Depths holds one TIteration per depth, starting at depth 1, so its
// size sets the deepest search run for that FEN.
struct TRecord {
  const char* Fen;
  int Evaluation;  // of the position itself, for the side to move
  std::vector<TIteration> Depths;  // depth 1 first
};

// Perft positions, middle games, endgames, promotions, en passant, mate and stalemate, a side
// with two kings and one without; the slowest stop at depth 4.
const TRecord kRecords[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0,
     {{41, "d2d4", 28}, {158, "d2d4", 0}, {1857, "d2d4", 25}, {10165, "e2e4", 2}, {64358, "e2e4", 25}}},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 44,
     {{12762, "e2a6", 44}, {26752, "e2a6", 44}, {82680, "e2a6", 8}, {314602, "e2a6", 8}}},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", -102,
     {{33, "b4f4", 187}, {269, "b4f4", 187}, {1030, "b4f4", 181}, {4440, "b4f4", 164}, {41030, "b4c4", -33}}},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 155,
     {{6624, "c4c5", -418}, {16360, "c4c5", -439}, {25416, "c4c5", -439}, {84799, "c4c5", -439}}},
    {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 155,
     {{2768, "c5c4", -418}, {9765, "c5c4", -439}, {18184, "c5c4", -439}, {72499, "c5c4", -439}}},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", -18,
     {{123, "d7c8q", 422}, {882, "d7c8q", 422}, {6162, "d7c8q", 422}, {31373, "d7c8q", 392}}},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 0,
     {{287, "g5f6", 5}, {2112, "c3d5", 47}, {7406, "c3d5", 47}, {115790, "c3d5", 47}}},
    {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8", -264,
     {{170, "f1d3", -239}, {1438, "f1d3", -241}, {9199, "f1d3", -244}, {60347, "c4d5", -252}}},
    {"r1bqkb1r/pp3ppp/2np1n2/4p3/3NP3/2N5/PPP1BPPP/R1BQK2R w KQkq - 0 7", 21,
     {{100, "d4c6", 33}, {419, "d4c6", 33}, {4278, "d4c6", 58}, {29602, "d4c6", 33}}},
    {"r2q1rk1/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1 b - - 0 8", 0,
     {{193, "g4f3", 5}, {1097, "g4f3", 5}, {8749, "g4f3", 10}, {151774, "g4f3", 10}}},
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", -2,
     {{99, "d2d4", 26}, {1050, "f1b5", 18}, {4619, "d2d4", 26}, {24862, "f1b5", 17}, {177156, "d2d4", 26}}},
    {"rnbqkbnr/pppp1ppp/8/8/3Pp3/5N2/PPP1PPPP/RNBQKB1R b KQkq d3 0 3", -21,
     {{73, "e4f3", 159}, {494, "e4f3", 159}, {3168, "e4f3", 187}, {25152, "e4f3", 179},
      {156824, "e4f3", 182}}},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 0,
     {{839, "g2h1q", 305}, {2453, "g2h1q", 305}, {6467, "g2h1q", 580}, {22008, "g2h1q", 595},
      {74958, "g2h1q", 595}}},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1", 0,
     {{1267, "b7a8q", 305}, {3223, "b7a8q", 305}, {8553, "b7a8q", 580}, {26384, "b7a8q", 595},
      {82695, "b7a8q", 595}}},
    {"8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", 195,
     {{14, "e2e3", 267}, {43, "e2e3", 267}, {239, "e2e3", 272}, {545, "e2e3", 272}, {2548, "e2e3", 272}}},
    {"1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1", 300,
     {{32, "c1c3", 300}, {247, "c1c7", 300}, {987, "c1c7", 300}, {6063, "c1d1", 305}, {27784, "c1d1", 305}}},
    {"6k1/5pp1/7p/8/8/7P/r4PP1/3R2K1 w - - 0 1", 0,
     {{48, "f2f4", 6}, {276, "d1d8", 6}, {2123, "g2g4", 5}, {10948, "d1d8", 4}, {60491, "g2g4", 5}}},
    {"6k1/5ppp/8/8/8/8/8/R3n1K1 w - - 0 1", -675,
     {{31, "a1a8", 9999}, {86, "a1a8", 9999}, {589, "a1a8", 9999}, {1953, "a1a8", 9999},
      {10746, "a1a8", 9999}}},
    {"rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3", 8,
     {{237, "c8d7", 23}, {1335, "c7c6", 31}, {7994, "c8d7", 23}, {57052, "c7c6", 31}}},
    {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", -21,
     {{1, "a8a8", -10000}, {2, "a8a8", -10000}, {3, "a8a8", -10000}, {4, "a8a8", -10000},
      {5, "a8a8", -10000}}},
    {"r3k2r/8/8/8/8/8/6b1/R3K2R w KQkq - 0 1", -300,
     {{76, "a1a8", 510}, {321, "a1a8", 510}, {1581, "a1a8", 510}, {7281, "h1h8", 510}, {40088, "h1h8", 505}}},
    {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", -905,
     {{1, "a8a8", 0}, {2, "a8a8", 0}, {3, "a8a8", 0}, {4, "a8a8", 0}, {5, "a8a8", 0}}},
    {"4k3/8/8/8/8/8/8/K3K3 w - - 0 1", -5,
     {{17, "a1b2", 0}, {56, "a1b2", -5}, {330, "a1b2", 0}, {971, "a1b2", -5}, {4270, "a1b2", 0}}},
    {"4k3/8/8/8/8/8/4P3/8 w - - 0 1", 215,
     {{5, "e2e4", 299}, {20, "e2e4", 294}, {41, "e2e4", 306}, {118, "e2e4", 301}, {275, "e2e4", -5}}},
};

// For each record, Evaluate is checked once, after SetUpFen and InitEvalTables. Each depth in
// Depths is then searched from a fresh set-up of the same FEN, and Nodes, move and Score must
// match exactly. Nodes is the strictest check: a change in move ordering or pruning alters the
// count even when the move and score stay the same. Entries reading "a8a8" are what MoveName gives
// for a move from square 0 to square 0, since 0 % 8 = 0 gives 'a' and 0 / 8 = 0 gives '8'. The two
// records that return it have no legal reply.
TEST(ChessSearchRecord, EveryDepthWalksTheRecordedTreeToTheRecordedMoveAndScore) {
  // The flag stays false, so every Think runs to its full depth; ChessSearchTest shows that a set
  // flag ends the search with no nodes.
  std::atomic<bool> Stop{false};
  // A single search object serves every record, so the recorded counts also hold only if nothing
  // left by an earlier search changes a later one.
  auto S = std::make_unique<TChessSearch>(Stop);
  for (const TRecord& R : kRecords) {
    test::SetUpFen(*S, R.Fen);
    // Built after the board is set up and before Evaluate, the same order the search tests keep.
    S->InitEvalTables();
    EXPECT_EQ(S->Evaluate(), R.Evaluation) << R.Fen;
    for (size_t i = 0; i < R.Depths.size(); ++i) {
      // Entry i of Depths is depth i + 1, so entry 0 is a depth-1 search.
      const int Depth = static_cast<int>(i) + 1;
      // Set up again for every depth, so each Think starts from the recorded position and not from
      // where the previous search left the board.
      test::SetUpFen(*S, R.Fen);
      const std::string Move = test::MoveName(S->Think(Depth));
      EXPECT_EQ(S->Nodes, R.Depths[i].Nodes) << R.Fen << " depth " << Depth;
      EXPECT_EQ(Move, R.Depths[i].Move) << R.Fen << " depth " << Depth;
      EXPECT_EQ(S->Score, R.Depths[i].Score) << R.Fen << " depth " << Depth;
    }
  }
}

}  // namespace
}  // namespace zelvo
