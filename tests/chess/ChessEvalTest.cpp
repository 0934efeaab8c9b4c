#include "chess/ChessEval.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/chess/ChessSearchSupport.h"

namespace zelvo {
namespace {

int Sq(const char* Name) { return (8 - (Name[1] - '0')) * 8 + (Name[0] - 'a'); }

std::unique_ptr<TChessEval> Evaluated(const char* Fen) {
  auto E = std::make_unique<TChessEval>();
  test::SetUpFen(*E, Fen);
  E->InitEvalTables();
  return E;
}

struct TScoreCase {
  const char* Fen;
  int Score;  // for the side to move
};

TEST(ChessEval, ScoresForTheSideToMove) {
  const TScoreCase Cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 0},
      // Passed pawn on e7 (120, counted three times) that is isolated and alone on its file (-30).
      {"4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", 330},
      {"4k3/4P3/8/8/8/8/8/4K3 b - - 0 1", -330},
      // Rook on a file without pawns: +15; with only an enemy pawn on it: +10.
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 515},
      {"4k3/p7/8/8/8/8/8/R3K3 w - - 0 1", 240},
      // Doubled pawns are each charged 5.
      {"4k3/8/8/8/8/P7/P7/4K3 w - - 0 1", 533},
      // Neighbours on the next file are neither isolated nor doubled; both are passed (100 + 200).
      {"4k3/8/8/8/8/8/PP6/4K3 w - - 0 1", 600},
      // Black: a doubled, isolated pair on an open a-file, both passed (533); White's h-pawn alike
      // but alone (270).
      {"4k3/p7/p7/8/8/8/7P/4K3 b - - 0 1", 263},
  };
  for (const TScoreCase& C : Cases) EXPECT_EQ(Evaluated(C.Fen)->Evaluate(), C.Score) << C.Fen;
}

struct TFoldCase {
  const char* Fen;
  int Colour, Piece;
  const char* Square;
  int Value;
};

TEST(ChessEval, FoldedTableTakesPhaseAndShelterFromThePosition) {
  const char* Castled = "rnbq1rk1/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1RK1 w - - 0 1";
  const char* QueenRook = "q3k2r/8/8/8/8/8/6P1/6K1 w - - 0 1";        // Black: 1400
  const char* QueenRookKnight = "qn2k2r/8/8/8/8/8/6P1/6K1 w - - 0 1";  // Black: 1700
  const char* LongCastled = "2kr1bnr/pppppppp/8/8/8/8/PPPPPPPP/2KR1BNR w - - 0 1";
  const TFoldCase Cases[] = {
      {Castled, ccWhite, cpPawn, "f2", 120},
      {Castled, ccWhite, cpPawn, "h2", 120},
      {Castled, ccWhite, cpPawn, "g3", 112},
      {Castled, ccWhite, cpPawn, "d2", 80},
      {Castled, ccWhite, cpKing, "g1", 10},
      {Castled, ccBlack, cpPawn, "f7", 120},
      {Castled, ccBlack, cpKing, "g8", 10},
      {LongCastled, ccWhite, cpPawn, "a2", 120},
      {LongCastled, ccWhite, cpPawn, "h2", 100},
      {LongCastled, ccBlack, cpPawn, "c7", 120},
      {QueenRook, ccWhite, cpKing, "g1", -5},
      {QueenRook, ccWhite, cpPawn, "g2", 100},
      {QueenRookKnight, ccWhite, cpKing, "g1", 10},
      {QueenRookKnight, ccWhite, cpPawn, "g2", 120},
      {Castled, ccWhite, cpKnight, "a1", 280},
      {Castled, ccBlack, cpBishop, "d5", 310},
  };
  for (const TFoldCase& C : Cases)
    EXPECT_EQ(Evaluated(C.Fen)->Folded[C.Colour][C.Piece][Sq(C.Square)], C.Value) << C.Fen << " " << C.Square;
}

// Every node of the tree below the board: the sum that make and take back keep must equal the one
// added up again over the board.
void ExpectKeptSumAtEveryNode(TChessEval& E, int Depth) {
  const int Kept = E.Evaluate();
  E.RecountEval();
  ASSERT_EQ(E.Evaluate(), Kept) << "ply " << E.Ply;
  if (Depth == 0) return;
  E.GenerateMoves();
  for (int i = E.First[E.Ply]; i < E.End[E.Ply]; ++i) {
    if (!E.MakeMove(E.Moves[i].Move)) continue;
    ExpectKeptSumAtEveryNode(E, Depth - 1);
    E.TakeBack();
    ASSERT_FALSE(testing::Test::HasFatalFailure()) << test::MoveName(E.Moves[i].Move);
  }
  ASSERT_EQ(E.Evaluate(), Kept) << "after taking back at ply " << E.Ply;
}

TEST(ChessEval, MakeAndTakeBackKeepTheSumOfTheFoldedTable) {
  const struct {
    const char* Fen;
    int Depth;
  } Cases[] = {
      // Castling both ways, en passant, promotions with and without capture.
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2},
      {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 3},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 2},
      {"r3k2r/8/8/8/8/8/6b1/R3K2R b KQkq - 0 1", 3},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Fen);
    auto E = Evaluated(C.Fen);
    ExpectKeptSumAtEveryNode(*E, C.Depth);
  }
}

}  // namespace
}  // namespace zelvo
