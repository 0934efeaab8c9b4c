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

}  // namespace
}  // namespace zelvo
