/*
 * Checks move generation and legality: leaf counts against published perft results, refusals of
 * bad squares, wrong sides and empty squares, each castling condition, the rook's jump and the
 * loss of rights, the en passant window, pins and rank openings, and boards with impossible
 * placements. Positions come from FEN through SetFen or from raw text through SetPosition.
 */
#include <gtest/gtest.h>

#include "tests/chess/ChessBrdTestSupport.h"

namespace zelvo::test {
namespace {

// A FEN position, the depth in plies, and the expected count of leaf positions at that depth.
struct PerftCase {
  const char* Fen;
  int Depth;
  uint64_t Nodes;
};

// Published counts; the board promotes to one piece per from/to pair, so only depths before the
// first promotion are taken from the tables.
const PerftCase PerftCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 1, 20},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 3, 8902},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 4, 197281},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 1, 48},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 2, 2039},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 3, 97862},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 4, 43238},
};

TEST(ChessBrdRules, PerftMatchesPublishedCounts) {
  for (const PerftCase& C : PerftCases) {
    TChessBrd B(nullptr);
    SetFen(B, C.Fen);
    EXPECT_EQ(BoardPerft(B, C.Depth), C.Nodes) << C.Fen << " depth " << C.Depth;
  }
}

TEST(ChessBrdRules, RefusesOutOfRangeOwnTargetAndWrongSide) {
  TChessBrd B(nullptr);
  // None, 65 and 200 are refused both as the from square and as the to square.
  EXPECT_FALSE(B.IsLegalMove(Square::None, Sq("e4")));
  EXPECT_FALSE(B.IsLegalMove(Sq("e2"), Square::None));
  EXPECT_FALSE(B.IsLegalMove(Sq("e2"), static_cast<Square>(65)));
  EXPECT_FALSE(B.IsLegalMove(static_cast<Square>(200), Sq("e4")));
  EXPECT_FALSE(B.IsLegalMove(Sq("d1"), Sq("d2")));  // own piece
  EXPECT_FALSE(B.IsLegalMove(Sq("e7"), Sq("e5")));  // Black is not to move
  EXPECT_FALSE(B.IsLegalMove(Sq("e4"), Sq("e5")));  // empty square
  EXPECT_TRUE(B.IsLegalMove(Sq("e2"), Sq("e4")));
  EXPECT_FALSE(B.DoMove(Sq("e2"), Sq("e5")));
  // Characters 48 to 55 of Position are rank 2, the seventh row of eight counted from a8. The
  // refused e2e5 left those pawns and the turn as they were.
  EXPECT_EQ(B.Position().substr(48, 8), "PPPPPPPP");
  EXPECT_TRUE(B.WhiteToMove());
}

struct CastlingCase {
  const char* Fen;
  const char* Move;
  bool Legal;
  const char* Why;
};

// The king's square, the square it crosses and the square it lands on must not be attacked. On the
// queen side B1 may be attacked but must be empty. The FEN must grant the right and the rook must
// stand on its corner.
const CastlingCase CastlingCases[] = {
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1g1", true, "free king side"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1c1", true, "free queen side"},
    {"r3k2r/4r3/8/8/8/8/8/R3K2R w KQ -", "e1g1", false, "king in check"},
    {"r3k2r/4r3/8/8/8/8/8/R3K2R w KQ -", "e1c1", false, "king in check"},
    {"k4r2/8/8/8/8/8/8/R3K2R w KQ -", "e1g1", false, "passes an attacked F1"},
    {"k4r2/8/8/8/8/8/8/R3K2R w KQ -", "e1c1", true, "F1 does not matter on the queen side"},
    {"k2r4/8/8/8/8/8/8/R3K2R w KQ -", "e1c1", false, "passes an attacked D1"},
    {"k5r1/8/8/8/8/8/8/R3K2R w KQ -", "e1g1", false, "lands on an attacked G1"},
    {"kr6/8/8/8/8/8/8/R3K2R w KQ -", "e1c1", true, "an attacked B1 is allowed"},
    {"k7/8/8/8/8/8/8/4K2R w KQ -", "e1c1", false, "no rook on A1"},
    {"k7/8/8/8/8/8/8/R3K2R w K -", "e1c1", false, "queen-side right gone"},
    {"k7/8/8/8/8/8/8/RN2K2R w KQ -", "e1c1", false, "B1 occupied"},
    {"r3k2r/8/8/8/8/8/8/K4R2 b kq -", "e8g8", false, "black passes an attacked F8"},
    {"r3k2r/8/8/8/8/8/8/K4R2 b kq -", "e8c8", true, "black queen side"},
};

TEST(ChessBrdRules, CastlingConditions) {
  for (const CastlingCase& C : CastlingCases) {
    TChessBrd B(nullptr);
    SetFen(B, C.Fen);
    const std::string M = C.Move;
    EXPECT_EQ(B.IsLegalMove(Sq(M.substr(0, 2)), Sq(M.substr(2, 2))), C.Legal) << C.Fen << " " << M << ": " << C.Why;
  }
}

TEST(ChessBrdRules, CastlingMovesTheRookAndEndsTheRights) {
  TChessBrd B(nullptr);
  SetFen(B, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
  ASSERT_TRUE(Play(B, "e1g1 e8c8"));
  EXPECT_EQ(B.Squares[Ord(Square::F1)], 'R');
  EXPECT_EQ(B.Squares[Ord(Square::H1)], ' ');
  EXPECT_EQ(B.Squares[Ord(Square::D8)], 'r');
  EXPECT_EQ(B.Squares[Ord(Square::A8)], ' ');
  // Castling ends both rights of the side that castles, so after one castle by each side none
  // remain.
  EXPECT_EQ(B.CastlingAllowed(), 0);
}

TEST(ChessBrdRules, RookCapturedOnItsCornerEndsTheRightForGood) {
  TChessBrd B(nullptr);
  SetFen(B, "k7/8/8/8/8/7R/6b1/4K2R b K -");
  // The bishop takes the h1 rook and the h3 rook retakes on h1. A rook stands on h1 again, yet
  // e1g1 stays refused.
  ASSERT_TRUE(Play(B, "g2h1 h3h1 a8a7"));
  EXPECT_EQ(B.Squares[Ord(Square::H1)], 'R');
  EXPECT_FALSE(B.IsLegalMove(Sq("e1"), Sq("g1")));
}

TEST(ChessBrdRules, EnPassantOnlyRightAfterTheDoubleStep) {
  TChessBrd B(nullptr);
  ASSERT_TRUE(Play(B, "e2e4 a7a6 e4e5 d7d5"));
  EXPECT_EQ(B.EnPassant(), Sq("d6"));
  EXPECT_TRUE(B.IsLegalMove(Sq("e5"), Sq("d6")));

  TChessBrd Late(nullptr);
  // Two more plies follow d7d5, which clears the en passant square, so e5d6 is no longer legal.
  ASSERT_TRUE(Play(Late, "e2e4 a7a6 e4e5 d7d5 g1f3 h7h6"));
  EXPECT_EQ(Late.EnPassant(), Square::None);
  EXPECT_FALSE(Late.IsLegalMove(Sq("e5"), Sq("d6")));
}

TEST(ChessBrdRules, PinnedPieceAndEnPassantIntoCheckRefused) {
  TChessBrd B(nullptr);
  // The e-pawn pins nothing, but taking en passant would open the rank to the rook.
  SetFen(B, "8/8/8/K2pP2r/8/8/8/7k w - d6");
  EXPECT_FALSE(B.IsLegalMove(Sq("e5"), Sq("d6")));
  // The rook on e8 pins the bishop on e2, so the bishop may not leave the e-file, while the king
  // may step aside to d1.
  SetFen(B, "4r2k/8/8/8/8/8/4B3/4K3 w - -");
  EXPECT_FALSE(B.IsLegalMove(Sq("e2"), Sq("d3")));
  EXPECT_TRUE(B.IsLegalMove(Sq("e1"), Sq("d1")));
}

TEST(ChessBrdRules, OddPositionsStayOnTheBoard) {
  // Pawns on their last ranks, a lone king, no kings at all: the rules answer without reading off the board.
  struct Case {
    std::string Text;
    uint64_t WhiteMoves, BlackMoves;
  };
  // White pawns on rank 8 and Black's on rank 1 have no moves. Swapped, each side has eight. A
  // lone king on a8 has three moves and Black none, and an empty board has none.
  const Case Cases[] = {
      {"PPPPPPPP" + std::string(48, ' ') + "pppppppp", 0, 0},
      {"pppppppp" + std::string(48, ' ') + "PPPPPPPP", 8, 8},
      {"K", 3, 0},
      {"", 0, 0},
  };
  for (const Case& C : Cases) {
    TChessBrd B(nullptr);
    B.SetPosition(C.Text);
    EXPECT_EQ(BoardPerft(B, 1), C.WhiteMoves) << C.Text;
    // Changes only the side to move, for Black's count.
    B.SetWhiteToMove(false);
    EXPECT_EQ(BoardPerft(B, 1), C.BlackMoves) << C.Text;
    // The attack queries answer false on each of these boards, whether or not a king stands on
    // them.
    EXPECT_FALSE(B.WhiteKingAttackedAfter(Square::A8, Square::H1));
    EXPECT_FALSE(B.BlackKingAttackedAfter(Square::A8, Square::H1));
  }
}

}  // namespace
}  // namespace zelvo::test
