// The computer opponent's search as it stood before its work per node was cut, kept unchanged as
// the yardstick of bench/search_speed: same tree, same answers, its own namespace.
#include "bench/yardstick/Mailbox.h"

#include <cstring>

namespace zelvo::yardstick {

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
  for (int q = 0; q < 64; ++q)
    if (Colour[q] != cpEmpty) FOccupied[Colour[q]] |= Bit(q);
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
TChessMoveEntry* TChessMailbox::GeneratePawn(TChessMoveEntry* Out, int q) const {
  const int m = Mailbox64(q);
  const bool White = Side == ccWhite;
  // White moves up the mailbox (negative steps), Black down; the capture towards the a-file first.
  const int Up = White ? -10 : 10;
  const int Left = White ? -11 : 9;
  const int Right = White ? -9 : 11;
  int t = kMailbox[m + Left];
  if (t >= 0 && Colour[t] == Opponent) Out = PushMove(Out, q, t, mbCapture | mbPawn);
  t = kMailbox[m + Right];
  if (t >= 0 && Colour[t] == Opponent) Out = PushMove(Out, q, t, mbCapture | mbPawn);
  t = kMailbox[m + Up];
  if (t < 0 || Colour[t] != cpEmpty) return Out;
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

template <bool CapturesOnly>
void TChessMailbox::Generate() {
  TChessMoveEntry* Out = Moves + First[Ply];
  // A full list ends the generation rather than writing past it.
  const TChessMoveEntry* const Full = Moves + kMoveListSize - kMaxPieceMoves;
  for (uint64_t Pieces = FOccupied[Side]; Pieces && Out <= Full; Pieces &= Pieces - 1) {
    const int q = __builtin_ctzll(Pieces);
    const int p = Piece[q];
    if (p == cpPawn) {
      Out = GeneratePawn<CapturesOnly>(Out, q);
      continue;
    }
    const int m = Mailbox64(q);
    const bool Slides = kSlide[p];
    for (int d = 0; d < kDirections[p]; ++d) {
      const int Step = kStep[p][d];
      for (int n = m + Step;; n += Step) {
        const int t = kMailbox[n];
        if (t < 0) break;
        if (Colour[t] != cpEmpty) {
          if (Colour[t] == Opponent) Out = PushMove(Out, q, t, mbCapture);
          break;
        }
        if (!CapturesOnly) Out = PushMove(Out, q, t, 0);
        if (!Slides) break;
      }
    }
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

}  // namespace zelvo::yardstick
