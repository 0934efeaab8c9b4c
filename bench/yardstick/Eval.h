// The computer opponent's search as it stood before its work per node was cut, kept unchanged as
// the yardstick of bench/search_speed: same tree, same answers, its own namespace.
#pragma once
// Static evaluation of the search board, in centipawns for the side to move.
#include <cstdint>

#include "bench/yardstick/Mailbox.h"

namespace zelvo::yardstick {

class TChessEval : public TChessMailbox {
public:
  // Folds material, the square tables, each king's game phase and its pawn shelter into one table
  // for the position now on the board; run once a search, after SetUp.
  void InitEvalTables();
  // Sums the folded table and scores the pawn structure and the rooks on open files.
  int Evaluate() const;

  // [colour][piece][square]
  int32_t Folded[2][6][64] = {};

private:
  void FoldKing(int Colour, int KingSquare, int EnemyMaterial);
};

}  // namespace zelvo::yardstick
