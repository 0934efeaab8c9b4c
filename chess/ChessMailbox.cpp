#include "chess/ChessMailbox.h"

#include <cstring>

namespace zelvo {

namespace {

// -1 on the border; the 64 squares row by row inside, so that no step can leave the board.
constexpr int kMailbox[120] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, 0,  1,  2,  3,  4,  5,  6,  7,  -1,
    -1, 8,  9,  10, 11, 12, 13, 14, 15, -1,
    -1, 16, 17, 18, 19, 20, 21, 22, 23, -1,
    -1, 24, 25, 26, 27, 28, 29, 30, 31, -1,
    -1, 32, 33, 34, 35, 36, 37, 38, 39, -1,
    -1, 40, 41, 42, 43, 44, 45, 46, 47, -1,
    -1, 48, 49, 50, 51, 52, 53, 54, 55, -1,
    -1, 56, 57, 58, 59, 60, 61, 62, 63, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

constexpr int Mailbox64(int Square) { return 21 + 10 * (Square / 8) + Square % 8; }

constexpr bool kSlide[6] = {false, false, true, true, true, false};
constexpr int kDirections[6] = {0, 8, 4, 4, 8, 8};
constexpr int kStep[6][8] = {{0, 0, 0, 0, 0, 0, 0, 0},
                             {-21, -19, -12, -8, 8, 12, 19, 21},
                             {-11, -9, 9, 11, 0, 0, 0, 0},
                             {-10, -1, 1, 10, 0, 0, 0, 0},
                             {-11, -10, -9, -1, 1, 9, 10, 11},
                             {-11, -10, -9, -1, 1, 9, 10, 11}};

// A king or rook leaving, or anything arriving on, these squares takes their rights away.
constexpr int kCastleMask[64] = {
    7,  15, 15, 15, 3,  15, 15, 11,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    13, 15, 15, 15, 12, 15, 15, 14};

enum : int { A8 = 0, B8 = 1, C8 = 2, D8 = 3, E8 = 4, F8 = 5, G8 = 6, H8 = 7,
             A1 = 56, B1 = 57, C1 = 58, D1 = 59, E1 = 60, F1 = 61, G1 = 62, H1 = 63 };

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
}

int TChessMailbox::FirstKing(int S) const {
  for (int q = 0; q < 64; ++q)
    if (Piece[q] == cpKing && Colour[q] == S) return q;
  return -1;
}

void TChessMailbox::PushMove(int From, int To, int Bits) {
  if ((Bits & mbPawn) && (Side == ccWhite ? To <= 7 : To >= 56)) {
    PushPromotions(From, To, Bits);
    return;
  }
  TChessMoveEntry& Entry = Moves[End[Ply]++];
  Entry.Move = TChessMove{static_cast<uint8_t>(From), static_cast<uint8_t>(To), 0, static_cast<uint8_t>(Bits)};
  Entry.Score = (Bits & mbCapture) ? 1000000 + 10 * Piece[To] - Piece[From] : History[From][To];
}

void TChessMailbox::PushPromotions(int From, int To, int Bits) {
  for (int i = cpKnight; i <= cpQueen; ++i) {
    TChessMoveEntry& Entry = Moves[End[Ply]++];
    Entry.Move = TChessMove{static_cast<uint8_t>(From), static_cast<uint8_t>(To), static_cast<uint8_t>(i),
                            static_cast<uint8_t>(Bits | mbPromote)};
    Entry.Score = 1000000 + 10 * i;
  }
}

void TChessMailbox::GeneratePawn(int q, bool CapturesOnly) {
  const int m = Mailbox64(q);
  // White moves up the mailbox (negative steps), Black down.
  const int Up = Side == ccWhite ? -10 : 10;
  // Generation order: the capture towards the a-file first for White, towards the a-file (q + 7) for Black.
  const int Left = Side == ccWhite ? -11 : 9;
  const int Right = Side == ccWhite ? -9 : 11;
  int t = kMailbox[m + Left];
  if (t >= 0 && Colour[t] == Opponent) PushMove(q, t, mbCapture | mbPawn);
  t = kMailbox[m + Right];
  if (t >= 0 && Colour[t] == Opponent) PushMove(q, t, mbCapture | mbPawn);
  t = kMailbox[m + Up];
  if (t < 0 || Colour[t] != cpEmpty) return;
  if (CapturesOnly) {
    if (Side == ccWhite ? q <= 15 : q >= 48) PushMove(q, t, mbPawn);
    return;
  }
  PushMove(q, t, mbPawn);
  if (Side == ccWhite) {
    if (q >= 48 && Colour[q - 16] == cpEmpty) PushMove(q, q - 16, mbPawn | mbDouble);
  } else {
    if (q <= 15 && Colour[q + 16] == cpEmpty) PushMove(q, q + 16, mbPawn | mbDouble);
  }
}

void TChessMailbox::GenerateEnPassant() {
  if (EnPassant < 0) return;
  const int m = Mailbox64(EnPassant);
  const int Steps[2][2] = {{9, 11}, {-11, -9}};
  for (int Step : Steps[Side]) {
    int t = kMailbox[m + Step];
    if (t >= 0 && Colour[t] == Side && Piece[t] == cpPawn)
      PushMove(t, EnPassant, mbCapture | mbEnPassant | mbPawn);
  }
}

template <bool CapturesOnly>
void TChessMailbox::Generate() {
  End[Ply] = First[Ply];
  for (int q = 0; q < 64; ++q) {
    if (Colour[q] != Side) continue;
    // A full list ends the generation rather than writing past it.
    if (End[Ply] > kMoveListSize - kMaxPieceMoves) break;
    const int p = Piece[q];
    if (p == cpPawn) {
      GeneratePawn(q, CapturesOnly);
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
          if (Colour[t] == Opponent) PushMove(q, t, mbCapture);
          break;
        }
        if (!CapturesOnly) PushMove(q, t, 0);
        if (!Slides) break;
      }
    }
  }
  if (End[Ply] <= kMoveListSize - 4) {
    if (!CapturesOnly) {
      if (Side == ccWhite) {
        if (Castle & cbWhiteKing) PushMove(E1, G1, mbCastle);
        if (Castle & cbWhiteQueen) PushMove(E1, C1, mbCastle);
      } else {
        if (Castle & cbBlackKing) PushMove(E8, G8, mbCastle);
        if (Castle & cbBlackQueen) PushMove(E8, C8, mbCastle);
      }
    }
    GenerateEnPassant();
  }
  First[Ply + 1] = End[Ply];
}

void TChessMailbox::GenerateMoves() { Generate<false>(); }
void TChessMailbox::GenerateCaptures() { Generate<true>(); }

bool TChessMailbox::Attack(int Square, int S) const {
  const int m = Mailbox64(Square);
  // The squares a pawn of S would attack Square from.
  const int PawnFrom[2][2] = {{9, 11}, {-9, -11}};
  for (int Step : PawnFrom[S]) {
    int t = kMailbox[m + Step];
    if (t >= 0 && Colour[t] == S && Piece[t] == cpPawn) return true;
  }
  for (int Step : kStep[cpKnight]) {
    int t = kMailbox[m + Step];
    if (t >= 0 && Colour[t] == S && Piece[t] == cpKnight) return true;
  }
  for (int Step : kStep[cpKing]) {
    int t = kMailbox[m + Step];
    if (t >= 0 && Colour[t] == S && Piece[t] == cpKing) return true;
  }
  // Walk outward to the first piece: a slider of S of the matching kind attacks along the line.
  for (int d = 0; d < 8; ++d) {
    const int Step = kStep[cpQueen][d];
    const bool Diagonal = Step == -11 || Step == -9 || Step == 9 || Step == 11;
    for (int n = m + Step;; n += Step) {
      const int t = kMailbox[n];
      if (t < 0) break;
      if (Colour[t] == cpEmpty) continue;
      if (Colour[t] == S &&
          (Piece[t] == cpQueen || Piece[t] == (Diagonal ? cpBishop : cpRook)))
        return true;
      break;
    }
  }
  return false;
}

bool TChessMailbox::InCheck(int S) const {
  const int k = FScanKings ? FirstKing(S) : FKing[S];
  return k >= 0 && Attack(k, S ^ 1);
}

bool TChessMailbox::CastleAllowed(int To) const {
  if (InCheck(Side)) return false;
  auto Free = [&](int q) { return Colour[q] == cpEmpty; };
  switch (To) {
    case G1: return Free(F1) && Free(G1) && !Attack(F1, Opponent) && !Attack(G1, Opponent);
    case C1: return Free(B1) && Free(C1) && Free(D1) && !Attack(C1, Opponent) && !Attack(D1, Opponent);
    case G8: return Free(F8) && Free(G8) && !Attack(F8, Opponent) && !Attack(G8, Opponent);
    case C8: return Free(B8) && Free(C8) && Free(D8) && !Attack(C8, Opponent) && !Attack(D8, Opponent);
    default: return false;
  }
}

void TChessMailbox::MoveRook(int From, int To, int S) {
  Colour[To] = S;
  Piece[To] = cpRook;
  Colour[From] = Piece[From] = cpEmpty;
}

bool TChessMailbox::MakeMove(TChessMove Move) {
  const int From = Move.From, To = Move.To, Bits = Move.Bits;
  if (Bits & mbCastle) {
    if (!CastleAllowed(To)) return false;
    switch (To) {
      case G1: MoveRook(H1, F1, Side); break;
      case C1: MoveRook(A1, D1, Side); break;
      case G8: MoveRook(H8, F8, Side); break;
      case C8: MoveRook(A8, D8, Side); break;
    }
  }
  TUndo& Undo = FUndo[Ply];
  Undo.Move = Move;
  Undo.Captured = Piece[To];
  Undo.Castle = Castle;
  Undo.EnPassant = EnPassant;
  Undo.Fifty = Fifty;
  ++Ply;
  Castle &= kCastleMask[From] & kCastleMask[To];
  EnPassant = (Bits & mbDouble) ? (Side == ccWhite ? To + 8 : To - 8) : -1;
  Fifty = (Bits & (mbCapture | mbPawn)) ? 0 : Fifty + 1;
  Colour[To] = Side;
  Piece[To] = (Bits & mbPromote) ? Move.Promote : Piece[From];
  Colour[From] = Piece[From] = cpEmpty;
  if (Bits & mbEnPassant) {
    const int Behind = Side == ccWhite ? To + 8 : To - 8;
    Colour[Behind] = Piece[Behind] = cpEmpty;
  }
  if (Piece[To] == cpKing) FKing[Side] = To;
  if (Undo.Captured == cpKing) FKing[Opponent] = -1;
  Side ^= 1;
  Opponent ^= 1;
  if (InCheck(Opponent)) {
    TakeBack();
    return false;
  }
  return true;
}

void TChessMailbox::TakeBack() {
  Side ^= 1;
  Opponent ^= 1;
  --Ply;
  const TUndo& Undo = FUndo[Ply];
  const int From = Undo.Move.From, To = Undo.Move.To, Bits = Undo.Move.Bits;
  Castle = Undo.Castle;
  EnPassant = Undo.EnPassant;
  Fifty = Undo.Fifty;
  Colour[From] = Side;
  Piece[From] = (Bits & mbPromote) ? cpPawn : Piece[To];
  if (Undo.Captured == cpEmpty) {
    Colour[To] = Piece[To] = cpEmpty;
  } else {
    Colour[To] = Opponent;
    Piece[To] = Undo.Captured;
  }
  if (Bits & mbCastle) {
    switch (To) {
      case G1: MoveRook(F1, H1, Side); break;
      case C1: MoveRook(D1, A1, Side); break;
      case G8: MoveRook(F8, H8, Side); break;
      case C8: MoveRook(D8, A8, Side); break;
    }
  }
  if (Bits & mbEnPassant) {
    const int Behind = Side == ccWhite ? To + 8 : To - 8;
    Colour[Behind] = Opponent;
    Piece[Behind] = cpPawn;
  }
  if (Piece[From] == cpKing) FKing[Side] = From;
  if (Undo.Captured == cpKing) FKing[Opponent] = To;
}

}  // namespace zelvo
