/*
 * Scores a chess position from White's side. InitEvalTables folds material and square bonuses into
 * one table per colour, piece and square. It picks each king's table by the enemy's piece material
 * and adds pawn shelter by the king's file, then sums the board into FBalance through RecountEval
 * and empties the pawn cache. ScorePawns fills a pawn-cache entry from its two pawn sets:
 * penalties for doubled and isolated pawns, and passed-pawn bonuses read from the folded pawn
 * table, which is why the cache must be emptied whenever the tables change.
 */
#include "chess/ChessEval.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace zelvo {

namespace {

// Written from White's side, a8 first; Black reads them at the square mirrored between the ranks.
constexpr int kPawnTable[64] = {
    0, 0,  0,  0,   0,   0,  0,  0,
    5, 10, 15, 20,  20,  15, 10, 5,
    4, 8,  12, 16,  16,  12, 8,  4,
    3, 6,  9,  12,  12,  9,  6,  3,
    2, 4,  6,  8,   8,   6,  4,  2,
    1, 2,  3,  4,   4,   3,  2,  1,
    0, 0,  0,  -20, -20, 0,  0,  0,
    0, 0,  0,  0,   0,   0,  0,  0};

constexpr int kKingShelter[64] = {
    0, 0, 0, 0, 0, 0,  0,  0,
    0, 0, 0, 0, 0, 0,  0,  0,
    0, 0, 0, 0, 0, 0,  0,  0,
    0, 0, 0, 0, 0, 0,  0,  0,
    0, 0, 0, 0, 0, 5,  5,  5,
    0, 0, 0, 0, 0, 10, 10, 10,
    0, 0, 0, 0, 0, 20, 20, 20,
    0, 0, 0, 0, 0, 0,  0,  0};

constexpr int kQueenShelter[64] = {
    0,  0,  0,  0, 0, 0, 0, 0,
    0,  0,  0,  0, 0, 0, 0, 0,
    0,  0,  0,  0, 0, 0, 0, 0,
    0,  0,  0,  0, 0, 0, 0, 0,
    5,  5,  5,  0, 0, 0, 0, 0,
    10, 10, 10, 0, 0, 0, 0, 0,
    20, 20, 20, 0, 0, 0, 0, 0,
    0,  0,  0,  0, 0, 0, 0, 0};

constexpr int kMinorTable[64] = {
    -10, -10, -10, -10, -10, -10, -10, -10,
    -10, 0,   0,   0,   0,   0,   0,   -10,
    -10, 0,   5,   5,   5,   5,   0,   -10,
    -10, 0,   5,   10,  10,  5,   0,   -10,
    -10, 0,   5,   10,  10,  5,   0,   -10,
    -10, 0,   5,   5,   5,   5,   0,   -10,
    -10, 0,   0,   0,   0,   0,   0,   -10,
    -20, -20, -20, -20, -20, -20, -20, -20};

constexpr int kKingMiddle[64] = {
    -40, -40, -40, -40, -40, -40, -40, -40,
    -40, -40, -40, -40, -40, -40, -40, -40,
    -40, -40, -40, -40, -40, -40, -40, -40,
    -40, -40, -40, -40, -40, -40, -40, -40,
    -40, -40, -40, -40, -40, -40, -40, -40,
    -40, -40, -40, -40, -40, -40, -40, -40,
    -20, -20, -20, -20, -20, -20, -20, -20,
    -10, 0,   10,  -20, 0,   -20, 10,  0};

constexpr int kKingEnd[64] = {
    -5, -5, -5, -5, -5, -5, -5, -5,
    -5, 0,  0,  0,  0,  0,  0,  -5,
    -5, 0,  5,  5,  5,  5,  0,  -5,
    -5, 0,  5,  10, 10, 5,  0,  -5,
    -5, 0,  5,  10, 10, 5,  0,  -5,
    -5, 0,  5,  5,  5,  5,  0,  -5,
    -5, 0,  0,  0,  0,  0,  0,  -5,
    -5, -5, -5, -5, -5, -5, -5, -5};

// Indexed by piece. The king's 0 keeps it out of the material that decides the endgame.
constexpr int kMaterial[6] = {100, 300, 300, 500, 900, 0};

// Mirrors a square between the ranks and keeps its file: Flip(0) = 56, Flip(11) = 51.
constexpr int Flip(int q) { return (7 - q / 8) * 8 + q % 8; }

// Counts the set bits by summing them in pairs, then in nibbles, then in bytes; the multiply
// gathers the byte sums in the top byte.
int CountSquares(uint64_t Set) {
  Set -= (Set >> 1) & 0x5555555555555555ull;
  Set = (Set & 0x3333333333333333ull) + ((Set >> 2) & 0x3333333333333333ull);
  Set = (Set + (Set >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((Set * 0x0101010101010101ull) >> 56);
}

// The files of a set of squares, bit f for file f.
unsigned FilesOf(uint64_t Set) {
  // ORs the eight ranks into the low byte, so bit f is set when any rank has a square on file f.
  Set |= Set >> 32;
  Set |= Set >> 16;
  Set |= Set >> 8;
  return static_cast<unsigned>(Set & 0xFF);
}

}  // namespace

void TChessEval::InitEvalTables() {
  std::memset(Folded, 0, sizeof(Folded));
  int Material[2] = {0, 0};
  int King[2] = {-1, -1};
  for (int q = 0; q < 64; ++q) {
    // Material ends as each side's knights, bishops, rooks and queens. King stays -1 for a side
    // without a king.
    if (Colour[q] == cpEmpty) continue;
    if (Piece[q] == cpPawn) continue;  // the phase counts pieces only
    Material[Colour[q]] += kMaterial[Piece[q]];
    if (Piece[q] == cpKing) King[Colour[q]] = q;
  }
  for (int c = ccWhite; c <= ccBlack; ++c) {
    for (int q = 0; q < 64; ++q) {
      const int t = c == ccWhite ? q : Flip(q);
      // Each entry is the piece's material plus its square bonus; rooks and queens get no square
      // bonus.
      Folded[c][cpPawn][q] = kPawnTable[t] + 100;
      Folded[c][cpKnight][q] = kMinorTable[t] + 300;
      Folded[c][cpBishop][q] = kMinorTable[t] + 300;
      Folded[c][cpRook][q] = 500;
      Folded[c][cpQueen][q] = 900;
    }
    // Must follow the pawn fill above, since FoldKing adds shelter to those pawn entries. Calling
    // it again without refilling would add the shelter twice.
    FoldKing(c, King[c], Material[c ^ 1]);
  }
  RecountEval();
  // Entries scored with the last search's table go; a fresh entry is the one for no pawns at all.
  std::fill(std::begin(FPawnTable), std::end(FPawnTable), TPawnEntry{});
}

void TChessEval::FoldKing(int c, int KingSquare, int EnemyMaterial) {
  // Example: an enemy queen and rook (1400) already count as an endgame; a queen and two rooks
  // (1900) do not.
  const bool EndGame = EnemyMaterial <= 1400;
  // A side without a king has nothing to shelter.
  const int File = KingSquare < 0 ? 3 : KingSquare % 8;
  for (int q = 0; q < 64; ++q) {
    const int t = c == ccWhite ? q : Flip(q);
    if (EndGame) {
      Folded[c][cpKing][q] = kKingEnd[t];
      continue;
    }
    Folded[c][cpKing][q] = kKingMiddle[t];
    if (File >= 5) Folded[c][cpPawn][q] += kKingShelter[t];
    if (File <= 2) Folded[c][cpPawn][q] += kQueenShelter[t];
  }
}

void TChessEval::RecountEval() {
  FBalance = 0;
  for (int c = ccWhite; c <= ccBlack; ++c)
    for (uint64_t Pieces = FOccupied[c]; Pieces; Pieces &= Pieces - 1) {
      const int q = __builtin_ctzll(Pieces);
      // White's entries add and Black's subtract, so a positive balance favours White.
      FBalance += c == ccWhite ? Folded[c][Piece[q]][q] : -Folded[c][Piece[q]][q];
    }
}

// The terms by files, as sets of squares: a set of files times this byte on every rank gives their
// squares.
void TChessEval::ScorePawns(TPawnEntry& Entry) const {
  constexpr uint64_t Ranks = 0x0101010101010101ull;
  const unsigned Files[2] = {FilesOf(Entry.Pawns[ccWhite]), FilesOf(Entry.Pawns[ccBlack])};
  int Total[2];
  for (int c = ccWhite; c <= ccBlack; ++c) {
    // The cast drops bits 8 and up, leaving one bit per file with no pawn of this side.
    Entry.Pawnless[c] = static_cast<uint8_t>(~Files[c]);
    const uint64_t Own = Entry.Pawns[c];
    const unsigned Mine = Files[c], Theirs = Files[c ^ 1];
    // Pawns with another of their own on the same file, nearer rank 8 or nearer rank 1.
    uint64_t Up = Own >> 8, Down = Own << 8;
    // Smearing each pawn's shifted copies along its file marks every square above or below it, so
    // a pawn on a marked square shares its file. Example: two pawns on one file count 2 and cost
    // 10.
    Up |= Up >> 8;
    Down |= Down << 8;
    Up |= Up >> 16;
    Down |= Down << 16;
    Up |= Up >> 32;
    Down |= Down << 32;
    const int Doubled = CountSquares(Own & (Up | Down));
    // Files with own pawns but none on either neighbouring file. Shifts past file 0 or 7 fall
    // outside the byte and are removed by the AND with Mine.
    const unsigned Isolated = Mine & ~((Mine << 1) | (Mine >> 1));
    const int Alone = CountSquares(Own & (Isolated * Ranks));
    // An isolated pawn costs 20, or 30 when no enemy pawn stands on its file.
    const int AloneOpen = CountSquares(Own & ((Isolated & ~Theirs) * Ranks));
    int Sum = -5 * Doubled - 20 * Alone - 10 * AloneOpen;
    // A pawn counts as passed when no enemy pawn stands anywhere on its file or the neighbouring
    // ones, whatever the rank. Each earns twice its folded pawn value, e.g. 2 × (100 + 20) = 240
    // on a square whose table bonus is 20.
    const unsigned Passed = ~(Theirs | (Theirs << 1) | (Theirs >> 1)) & 0xFF;
    for (uint64_t Set = Own & (Passed * Ranks); Set; Set &= Set - 1) Sum += 2 * Folded[c][cpPawn][__builtin_ctzll(Set)];
    Total[c] = Sum;
  }
  // Positive when White's pawn structure scores better.
  Entry.Score = Total[ccWhite] - Total[ccBlack];
}

}  // namespace zelvo
