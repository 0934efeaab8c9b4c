#include "chess/ChessMailbox.h"

#include <cstring>

namespace zelvo {

using namespace mailbox;

namespace {

// The most moves one piece can add: a queen's 27 (a pawn's four promotions on three targets are 12).
constexpr int kMaxPieceMoves = 27;

int PieceOfLetter(char Letter) {
  switch (Letter | 0x20) {
    case 'p': return cpPawn;
    case 'n': return cpKnight;
    case 'b': return cpBishop;
    case 'r': return cpRook;
    case 'q': return cpQueen;
    case 'k': return cpKing;
    default: return cpEmpty;
  }
}

int ColourOfLetter(char Letter) {
  if (Letter >= 'B' && Letter <= 'R') return ccWhite;
  if (Letter >= 'b' && Letter <= 'r') return ccBlack;
  return cpEmpty;
}

}  // namespace

TChessMailbox::TChessMailbox() {
  for (int q = 0; q < 64; ++q) Colour[q] = Piece[q] = cpEmpty;
  for (int8_t& Known : FChecked) Known = -1;
}

void TChessMailbox::SetUp(const char* Squares64, bool WhiteToMove, int CastlingBits, int EnPassantSquare) {
  int Kings[2] = {0, 0};
  for (int q = 0; q < 64; ++q) {
    Colour[q] = ColourOfLetter(Squares64[q]);
    Piece[q] = PieceOfLetter(Squares64[q]);
    // A coloured letter that names no piece (a "C") would send the walks through no table.
    if (Colour[q] == cpEmpty || Piece[q] == cpEmpty) Colour[q] = Piece[q] = cpEmpty;
    if (Piece[q] == cpKing) ++Kings[Colour[q]];
  }
  FOccupied[ccWhite] = FOccupied[ccBlack] = 0;
  for (uint64_t& Set : FPieceSet) Set = 0;
  for (int q = 0; q < 64; ++q)
    if (Colour[q] != cpEmpty) {
      FOccupied[Colour[q]] |= Bit(q);
      FPieceSet[Piece[q]] |= Bit(q);
    }
  Side = WhiteToMove ? ccWhite : ccBlack;
  Opponent = Side ^ 1;
  FScanKings = Kings[ccWhite] > 1 || Kings[ccBlack] > 1;
  FKing[ccWhite] = FirstKing(ccWhite);
  FKing[ccBlack] = FirstKing(ccBlack);

  auto Holds = [&](int q, int c, int p) { return Colour[q] == c && Piece[q] == p; };
  Castle = CastlingBits & 15;
  if (!Holds(E1, ccWhite, cpKing)) Castle &= ~(cbWhiteKing | cbWhiteQueen);
  if (!Holds(H1, ccWhite, cpRook)) Castle &= ~cbWhiteKing;
  if (!Holds(A1, ccWhite, cpRook)) Castle &= ~cbWhiteQueen;
  if (!Holds(E8, ccBlack, cpKing)) Castle &= ~(cbBlackKing | cbBlackQueen);
  if (!Holds(H8, ccBlack, cpRook)) Castle &= ~cbBlackKing;
  if (!Holds(A8, ccBlack, cpRook)) Castle &= ~cbBlackQueen;

  // The square must be the one an opponent pawn just passed over, or the capture would take
  // and later put back a pawn that was never there.
  EnPassant = -1;
  int e = EnPassantSquare - 1;
  if (Side == ccWhite && e >= 16 && e <= 23 && Colour[e] == cpEmpty && Holds(e + 8, ccBlack, cpPawn)) EnPassant = e;
  if (Side == ccBlack && e >= 40 && e <= 47 && Colour[e] == cpEmpty && Holds(e - 8, ccWhite, cpPawn)) EnPassant = e;

  Fifty = 0;
  Ply = 0;
  First[0] = 0;
  FChecked[0] = -1;
}

// Every piece of S that attacks Square, by the tests of Attack.
uint64_t TChessMailbox::Attackers(int Square, int S) const {
  const uint64_t Own = FOccupied[S];
  uint64_t Set = Own & ((kSteps.Pawn[S][Square] & FPieceSet[cpPawn]) | (kSteps.Knight[Square] & FPieceSet[cpKnight]) |
                        (kSteps.King[Square] & FPieceSet[cpKing]));
  for (uint64_t Sliders = LinedSliders(Square, S); Sliders; Sliders &= Sliders - 1) {
    const int s = __builtin_ctzll(Sliders);
    if (FirstOnLine(Square, s)) Set |= Bit(s);
  }
  return Set;
}

uint64_t TChessMailbox::Evasions() const {
  const uint64_t Checkers = Attackers(FKing[Side], Opponent);
  if (Checkers & (Checkers - 1)) return 0;
  const int k = FKing[Side], c = __builtin_ctzll(Checkers);
  const int d = kLine.Direction[k][c];
  return Checkers | (d < 0 ? 0 : (kLine.Ray[k][d] ^ kLine.Ray[c][d]) & ~Bit(c));
}

// Whether any of Attackers, pieces of colour S, attacks Square on a board occupied as Occupied.
bool TChessMailbox::AttackedOn(int Square, int S, uint64_t Attackers, uint64_t Occupied) const {
  if (Attackers & ((kSteps.Pawn[S][Square] & FPieceSet[cpPawn]) | (kSteps.Knight[Square] & FPieceSet[cpKnight]) |
                   (kSteps.King[Square] & FPieceSet[cpKing])))
    return true;
  uint64_t Sliders = Attackers & (((FPieceSet[cpBishop] | FPieceSet[cpQueen]) & kLine.Diagonals[Square]) |
                                  ((FPieceSet[cpRook] | FPieceSet[cpQueen]) & kLine.Straights[Square]));
  for (; Sliders; Sliders &= Sliders - 1) {
    const int s = __builtin_ctzll(Sliders);
    const int d = kLine.Direction[Square][s];
    if (Nearest(kLine.Ray[Square][d] & Occupied, d) == s) return true;
  }
  return false;
}

// Pieces of the side to move that stand alone between its king and an enemy slider.
uint64_t TChessMailbox::PinnedPieces() const {
  const int k = FKing[Side];
  const uint64_t Occupied = FOccupied[ccWhite] | FOccupied[ccBlack];
  uint64_t Set = 0;
  for (uint64_t Sliders = LinedSliders(k, Opponent); Sliders; Sliders &= Sliders - 1) {
    const int s = __builtin_ctzll(Sliders);
    const int d = kLine.Direction[k][s];
    const uint64_t Between = kLine.Ray[k][d] & ~kLine.Ray[s][d] & ~Bit(s) & Occupied;
    if (Between && !(Between & (Between - 1))) Set |= Between & FOccupied[Side];
  }
  return Set;
}

bool TChessMailbox::GenerateEvasions() {
  if (FScanKings || !SideInCheck()) return false;
  const int k = FKing[Side];
  const uint64_t Own = FOccupied[Side], Enemy = FOccupied[Opponent];
  const uint64_t Occupied = Own | Enemy;
  TChessMoveEntry* Out = Moves + First[Ply];
  // The king steps to any square the enemy does not attack once it has left its own.
  for (uint64_t Targets = kSteps.King[k] & ~Own; Targets; Targets &= Targets - 1) {
    const int t = __builtin_ctzll(Targets);
    if (!AttackedOn(t, Opponent, Enemy, Occupied ^ Bit(k))) Out = PushMove(Out, k, t, (Bit(t) & Enemy) ? mbCapture : 0);
  }
  // Another piece takes the one checking piece or steps between; a pinned piece can do neither.
  const uint64_t Free = Own & ~PinnedPieces() & ~Bit(k);
  const bool White = Side == ccWhite;
  for (uint64_t Targets = FEvasions[Ply]; Targets; Targets &= Targets - 1) {
    const int t = __builtin_ctzll(Targets);
    const bool Take = Bit(t) & Enemy;
    const int Bits = Take ? mbCapture : 0;
    for (uint64_t From = Free & kSteps.Knight[t] & FPieceSet[cpKnight]; From; From &= From - 1)
      Out = PushMove(Out, __builtin_ctzll(From), t, Bits);
    uint64_t Sliders = Free & (((FPieceSet[cpBishop] | FPieceSet[cpQueen]) & kLine.Diagonals[t]) |
                               ((FPieceSet[cpRook] | FPieceSet[cpQueen]) & kLine.Straights[t]));
    for (; Sliders; Sliders &= Sliders - 1) {
      const int s = __builtin_ctzll(Sliders);
      if (FirstOnLine(t, s)) Out = PushMove(Out, s, t, Bits);
    }
    const uint64_t Pawns = Free & FPieceSet[cpPawn];
    if (Take) {
      for (uint64_t From = Pawns & kSteps.Pawn[Side][t]; From; From &= From - 1)
        Out = PushMove(Out, __builtin_ctzll(From), t, mbCapture | mbPawn);
      continue;
    }
    // Pushes: one step from behind t, or two from the second rank (or the first) over an empty square.
    const int One = White ? t + 8 : t - 8;
    if (One < 0 || One > 63) continue;
    if (Pawns & Bit(One)) {
      Out = PushMove(Out, One, t, mbPawn);
    } else if (Colour[One] == cpEmpty) {
      const int Two = White ? t + 16 : t - 16;
      if ((White ? Two >= 48 && Two <= 63 : Two >= 0 && Two <= 15) && (Pawns & Bit(Two)))
        Out = PushMove(Out, Two, t, mbPawn | mbDouble);
    }
  }
  // En passant, tested on the board as it would stand: the pawn taken may be the checker, even for
  // a pinned pawn, and two squares emptied at once may open a line.
  if (EnPassant >= 0) {
    const int Behind = White ? EnPassant + 8 : EnPassant - 8;
    for (uint64_t From = Own & FPieceSet[cpPawn] & kSteps.Pawn[Side][EnPassant]; From; From &= From - 1) {
      const int q = __builtin_ctzll(From);
      const uint64_t After = (Occupied ^ Bit(q) ^ Bit(Behind)) | Bit(EnPassant);
      if (!AttackedOn(k, Opponent, Enemy & ~Bit(Behind), After)) Out = PushMove(Out, q, EnPassant, mbCapture | mbEnPassant | mbPawn);
    }
  }
  End[Ply] = static_cast<int32_t>(Out - Moves);
  First[Ply + 1] = End[Ply];
  return true;
}

int TChessMailbox::FirstKing(int S) const {
  for (int q = 0; q < 64; ++q)
    if (Piece[q] == cpKing && Colour[q] == S) return q;
  return -1;
}

// The generator writes through a local cursor, which stays in a register: stores of the byte-sized
// move fields could otherwise alias End[Ply].
TChessMoveEntry* TChessMailbox::PushMove(TChessMoveEntry* Out, int From, int To, int Bits) const {
  if ((Bits & mbPawn) && (Side == ccWhite ? To <= 7 : To >= 56)) return PushPromotions(Out, From, To, Bits);
  Out->Move = TChessMove{static_cast<uint8_t>(From), static_cast<uint8_t>(To), 0, static_cast<uint8_t>(Bits)};
  Out->Score = (Bits & mbCapture) ? 1000000 + 10 * Piece[To] - Piece[From] : History[From][To];
  return Out + 1;
}

TChessMoveEntry* TChessMailbox::PushPromotions(TChessMoveEntry* Out, int From, int To, int Bits) const {
  for (int i = cpKnight; i <= cpQueen; ++i, ++Out) {
    Out->Move = TChessMove{static_cast<uint8_t>(From), static_cast<uint8_t>(To), static_cast<uint8_t>(i),
                           static_cast<uint8_t>(Bits | mbPromote)};
    Out->Score = 1000000 + 10 * i;
  }
  return Out;
}

template <bool CapturesOnly>
[[gnu::always_inline]] inline TChessMoveEntry* TChessMailbox::GeneratePawn(TChessMoveEntry* Out, int q) const {
  const bool White = Side == ccWhite;
  // The squares a pawn of Side attacks are those a pawn of the other colour is attacked from; the
  // one towards the a-file is the lower for both colours.
  for (uint64_t Targets = kSteps.Pawn[Side ^ 1][q] & FOccupied[Opponent]; Targets; Targets &= Targets - 1)
    Out = PushMove(Out, q, __builtin_ctzll(Targets), mbCapture | mbPawn);
  // White moves towards row 0, Black towards row 7; a pawn set up on the far row has no step.
  if (White ? q < 8 : q >= 56) return Out;
  const int t = White ? q - 8 : q + 8;
  if (Colour[t] != cpEmpty) return Out;
  if (CapturesOnly) {
    if (White ? q <= 15 : q >= 48) Out = PushMove(Out, q, t, mbPawn);
    return Out;
  }
  Out = PushMove(Out, q, t, mbPawn);
  if (White ? q >= 48 : q <= 15) {
    const int Two = White ? q - 16 : q + 16;
    if (Colour[Two] == cpEmpty) Out = PushMove(Out, q, Two, mbPawn | mbDouble);
  }
  return Out;
}

TChessMoveEntry* TChessMailbox::GenerateEnPassant(TChessMoveEntry* Out) const {
  if (EnPassant < 0) return Out;
  const int m = Mailbox64(EnPassant);
  const int Steps[2][2] = {{9, 11}, {-11, -9}};
  for (int Step : Steps[Side]) {
    int t = kMailbox[m + Step];
    if (t >= 0 && Colour[t] == Side && Piece[t] == cpPawn)
      Out = PushMove(Out, t, EnPassant, mbCapture | mbEnPassant | mbPawn);
  }
  return Out;
}

// A knight's or a king's moves onto Targets, lowest square first, which is the order of its steps.
[[gnu::always_inline]] inline TChessMoveEntry* TChessMailbox::GenerateSteps(TChessMoveEntry* Out, int q, uint64_t Targets, bool CapturesOnly) const {
  const uint64_t Enemy = FOccupied[Opponent];
  Targets &= CapturesOnly ? Enemy : ~FOccupied[Side];
  for (; Targets; Targets &= Targets - 1) {
    const int t = __builtin_ctzll(Targets);
    Out = PushMove(Out, q, t, (Bit(t) & Enemy) ? mbCapture : 0);
  }
  return Out;
}

// A slider's moves along line d: the empty squares in the order it passes them, then the first
// piece it meets when that is the opponent's.
template <bool CapturesOnly, int d>
[[gnu::always_inline]] inline TChessMoveEntry* TChessMailbox::GenerateLine(TChessMoveEntry* Out, int q, uint64_t Occupied) const {
  const uint64_t Ray = kLine.Ray[q][d];
  if (CapturesOnly && !(Ray & FOccupied[Opponent])) return Out;
  const uint64_t Blockers = Ray & Occupied;
  const int t = Blockers ? Nearest(Blockers, d) : -1;
  if (!CapturesOnly) {
    uint64_t Empty = t < 0 ? Ray : (Ray ^ kLine.Ray[t][d]) & ~Bit(t);
    for (; Empty; Empty ^= Bit(Nearest(Empty, d))) Out = PushMove(Out, q, Nearest(Empty, d), 0);
  }
  if (t >= 0 && Colour[t] == Opponent) Out = PushMove(Out, q, t, mbCapture);
  return Out;
}

// A slider's lines in the order of its steps in kStep, as kLine numbers them: the bishop's -11,
// -9, 9, 11 are lines 0, 2, 5, 7 and the rook's -10, -1, 1, 10 are lines 1, 3, 4, 6.
template <bool CapturesOnly>
TChessMoveEntry* TChessMailbox::GenerateSlider(TChessMoveEntry* Out, int q, int p) const {
  const uint64_t Occupied = FOccupied[ccWhite] | FOccupied[ccBlack];
  const uint64_t Enemy = FOccupied[Opponent];
  switch (p) {
    case cpBishop:
      if (CapturesOnly && !(kLine.Diagonals[q] & Enemy)) return Out;
      Out = GenerateLine<CapturesOnly, 0>(Out, q, Occupied);
      Out = GenerateLine<CapturesOnly, 2>(Out, q, Occupied);
      Out = GenerateLine<CapturesOnly, 5>(Out, q, Occupied);
      return GenerateLine<CapturesOnly, 7>(Out, q, Occupied);
    case cpRook:
      if (CapturesOnly && !(kLine.Straights[q] & Enemy)) return Out;
      Out = GenerateLine<CapturesOnly, 1>(Out, q, Occupied);
      Out = GenerateLine<CapturesOnly, 3>(Out, q, Occupied);
      Out = GenerateLine<CapturesOnly, 4>(Out, q, Occupied);
      return GenerateLine<CapturesOnly, 6>(Out, q, Occupied);
    default:
      if (CapturesOnly && !((kLine.Diagonals[q] | kLine.Straights[q]) & Enemy)) return Out;
      Out = GenerateLine<CapturesOnly, 0>(Out, q, Occupied);
      Out = GenerateLine<CapturesOnly, 1>(Out, q, Occupied);
      Out = GenerateLine<CapturesOnly, 2>(Out, q, Occupied);
      Out = GenerateLine<CapturesOnly, 3>(Out, q, Occupied);
      Out = GenerateLine<CapturesOnly, 4>(Out, q, Occupied);
      Out = GenerateLine<CapturesOnly, 5>(Out, q, Occupied);
      Out = GenerateLine<CapturesOnly, 6>(Out, q, Occupied);
      return GenerateLine<CapturesOnly, 7>(Out, q, Occupied);
  }
}

// The knights and the king of the side to move that have something to take.
uint64_t TChessMailbox::CapturingSteppers() const {
  constexpr uint64_t FileA = 0x0101010101010101ull, FileB = FileA << 1, FileG = FileA << 6, FileH = FileA << 7;
  const uint64_t Enemy = FOccupied[Opponent];
  // The squares a knight's step away from an opponent piece: a step to a higher file may not end
  // on the a- or b-file, one to a lower file not on the g- or h-file.
  const uint64_t Knights =
      (((Enemy << 17) | (Enemy >> 15)) & ~FileA) | (((Enemy << 15) | (Enemy >> 17)) & ~FileH) |
      (((Enemy << 10) | (Enemy >> 6)) & ~(FileA | FileB)) | (((Enemy << 6) | (Enemy >> 10)) & ~(FileG | FileH));
  const uint64_t Own = FOccupied[Side];
  uint64_t Set = Own & FPieceSet[cpKnight] & Knights;
  for (uint64_t Kings = Own & FPieceSet[cpKing]; Kings; Kings &= Kings - 1)
    if (kSteps.King[__builtin_ctzll(Kings)] & Enemy) Set |= Kings & -Kings;
  return Set;
}

// The pawns of the side to move that can capture or reach the last rank.
uint64_t TChessMailbox::CapturingPawns() const {
  constexpr uint64_t FileA = 0x0101010101010101ull, FileH = FileA << 7;
  const uint64_t Enemy = FOccupied[Opponent];
  const uint64_t Pawns = FOccupied[Side] & FPieceSet[cpPawn];
  // A White pawn on q takes on q - 9 and q - 7, a Black one on q + 7 and q + 9.
  if (Side == ccWhite) return Pawns & (((Enemy << 9) & ~FileA) | ((Enemy << 7) & ~FileH) | 0xFF00ull);
  return Pawns & (((Enemy >> 7) & ~FileA) | ((Enemy >> 9) & ~FileH) | 0x00FF000000000000ull);
}

template <bool CapturesOnly>
void TChessMailbox::Generate() {
  TChessMoveEntry* Out = Moves + First[Ply];
  // A full list ends the generation rather than writing past it.
  const TChessMoveEntry* const Full = Moves + kMoveListSize - kMaxPieceMoves;
  uint64_t Pieces = FOccupied[Side];
  if (CapturesOnly)
    Pieces &= ~(FPieceSet[cpPawn] | FPieceSet[cpKnight] | FPieceSet[cpKing]) | CapturingPawns() | CapturingSteppers();
  for (; Pieces && Out <= Full; Pieces &= Pieces - 1) {
    const int q = __builtin_ctzll(Pieces);
    const int p = Piece[q];
    if (p == cpPawn) {
      Out = GeneratePawn<CapturesOnly>(Out, q);
      continue;
    }
    if (p == cpKnight || p == cpKing) {
      Out = GenerateSteps(Out, q, p == cpKnight ? kSteps.Knight[q] : kSteps.King[q], CapturesOnly);
      continue;
    }
    Out = GenerateSlider<CapturesOnly>(Out, q, p);
  }
  if (Out <= Full) {
    if (!CapturesOnly) {
      if (Side == ccWhite) {
        if (Castle & cbWhiteKing) Out = PushMove(Out, E1, G1, mbCastle);
        if (Castle & cbWhiteQueen) Out = PushMove(Out, E1, C1, mbCastle);
      } else {
        if (Castle & cbBlackKing) Out = PushMove(Out, E8, G8, mbCastle);
        if (Castle & cbBlackQueen) Out = PushMove(Out, E8, C8, mbCastle);
      }
    }
    Out = GenerateEnPassant(Out);
  }
  End[Ply] = static_cast<int32_t>(Out - Moves);
  First[Ply + 1] = End[Ply];
}

void TChessMailbox::GenerateMoves() { Generate<false>(); }
void TChessMailbox::GenerateCaptures() { Generate<true>(); }

}  // namespace zelvo
