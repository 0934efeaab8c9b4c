#pragma once
// Static evaluation of the search board, in centipawns for the side to move.
#include <cstdint>

#include "chess/ChessMailbox.h"

namespace zelvo {

class TChessEval : public TChessMailbox {
public:
  // Folds material, the square tables, each king's game phase and its pawn shelter into one table
  // for the position now on the board; run once a search, after SetUp.
  void InitEvalTables();
  // Sums the folded table and scores the pawn structure and the rooks on open files.
  int Evaluate();
  // Adds the folded table up over the board again, as InitEvalTables does; make and take back keep
  // that sum from then on.
  void RecountEval();

  // The board's make and take back, which also keep the sum of the folded table up to date, so
  // that Evaluate need not add it up again.
  bool MakeMove(TChessMove Move);
  void TakeBack();

  // [colour][piece][square]
  int32_t Folded[2][6][64] = {};

private:
  // The pawn terms depend on the pawns alone while the folded table stands, so they are scored once
  // for each placement of the pawns and found again by it.
  struct TPawnEntry {
    uint64_t Pawns[2] = {};
    int32_t Score = 0;                  // White's pawn terms less Black's
    uint8_t Pawnless[2] = {0xFF, 0xFF};  // bit f set when the colour has no pawn on file f
  };
  static constexpr int kPawnTableBits = 14;

  void FoldKing(int Colour, int KingSquare, int EnemyMaterial);
  int BalanceChange(TChessMove Move) const;
  const TPawnEntry& PawnStructure();
  void ScorePawns(TPawnEntry& Entry) const;

  // White's sum of the folded table less Black's, and what each ply's move added to it.
  int32_t FBalance = 0;
  int32_t FBalanceChange[kMaxPly] = {};
  TPawnEntry FPawnTable[1 << kPawnTableBits];
};

// Inline for the capture search, which evaluates at nearly every node.
inline const TChessEval::TPawnEntry& TChessEval::PawnStructure() {
  const uint64_t White = FOccupied[ccWhite] & FPieceSet[cpPawn];
  const uint64_t Black = FOccupied[ccBlack] & FPieceSet[cpPawn];
  const uint64_t Key = White * 0x9E3779B97F4A7C15ull ^ Black * 0xC2B2AE3D27D4EB4Full;
  TPawnEntry& Entry = FPawnTable[Key >> (64 - kPawnTableBits)];
  if (Entry.Pawns[ccWhite] != White || Entry.Pawns[ccBlack] != Black) {
    Entry.Pawns[ccWhite] = White;
    Entry.Pawns[ccBlack] = Black;
    ScorePawns(Entry);
  }
  return Entry;
}

inline int TChessEval::Evaluate() {
  const TPawnEntry& Pawns = PawnStructure();
  int Sum = FBalance + Pawns.Score;
  // Rooks on files without pawns of their own, more without any.
  // A set of files times this byte on every rank gives their squares.
  constexpr uint64_t Ranks = 0x0101010101010101ull;
  const uint64_t Pawnless = (Pawns.Pawnless[ccWhite] & Pawns.Pawnless[ccBlack]) * Ranks;
  for (int c = ccWhite; c <= ccBlack; ++c) {
    int Rooks = 0;
    for (uint64_t Set = FOccupied[c] & FPieceSet[cpRook] & (Pawns.Pawnless[c] * Ranks); Set; Set &= Set - 1)
      Rooks += (Set & -Set & Pawnless) ? 15 : 10;
    Sum += c == ccWhite ? Rooks : -Rooks;
  }
  return Side == ccWhite ? Sum : -Sum;
}

// Read from the board just after the move and from its undo record.
inline int TChessEval::BalanceChange(TChessMove Move) const {
  const int From = Move.From, To = Move.To, Bits = Move.Bits;
  const int Mover = Opponent, Other = Side;
  const int Arrived = Piece[To];
  const int Captured = FUndo[Ply - 1].Captured;
  int Change = Folded[Mover][Arrived][To] - Folded[Mover][(Bits & mbPromote) ? cpPawn : Arrived][From];
  if (Bits & mbEnPassant) {
    Change += Folded[Other][cpPawn][Mover == ccWhite ? To + 8 : To - 8];
  } else if (Captured != cpEmpty) {
    Change += Folded[Other][Captured][To];
  }
  if (Bits & mbCastle) {
    const bool KingSide = To == G1 || To == G8;
    const int Row = To - To % 8;
    Change += Folded[Mover][cpRook][Row + (KingSide ? 5 : 3)] - Folded[Mover][cpRook][Row + (KingSide ? 7 : 0)];
  }
  return Mover == ccWhite ? Change : -Change;
}

[[gnu::always_inline]] inline bool TChessEval::MakeMove(TChessMove Move) {
  if (!TChessMailbox::MakeMove(Move)) return false;
  const int Change = BalanceChange(Move);
  FBalanceChange[Ply - 1] = Change;
  FBalance += Change;
  return true;
}

[[gnu::always_inline]] inline void TChessEval::TakeBack() {
  FBalance -= FBalanceChange[Ply - 1];
  TChessMailbox::TakeBack();
}

}  // namespace zelvo
