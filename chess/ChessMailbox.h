#pragma once
// The search thread's own board: a 10 x 12 mailbox for generating, making and taking back moves,
// with sets of squares worked out from its steps so that most walks need not be taken square by
// square. Squares are 0..63 with 0 = a8 and 63 = h1, one less than the board component's squares.
#include <cstdint>

namespace zelvo {

// Piece codes; 6 also marks an empty square in the colour array.
enum : int32_t { cpPawn = 0, cpKnight = 1, cpBishop = 2, cpRook = 3, cpQueen = 4, cpKing = 5, cpEmpty = 6 };
enum : int32_t { ccWhite = 0, ccBlack = 1 };

// Flag bits of a move.
enum : uint8_t {
  mbCapture = 1, mbCastle = 2, mbEnPassant = 4, mbDouble = 8, mbPawn = 16, mbPromote = 32
};

// Castling bits, as the board component stores them.
enum : int32_t { cbWhiteKing = 1, cbWhiteQueen = 2, cbBlackKing = 4, cbBlackQueen = 8 };

struct TChessMove {
  uint8_t From = 0;
  uint8_t To = 0;
  uint8_t Promote = 0;  // piece code, 0 when the move promotes nothing
  uint8_t Bits = 0;
};
static_assert(sizeof(TChessMove) == 4);

struct TChessMoveEntry {
  TChessMove Move;
  int32_t Score = 0;
};

// Fixed tables of the mailbox walks.
namespace mailbox {

// -1 on the border; the 64 squares row by row inside, so that no step can leave the board.
inline constexpr int kMailbox[120] = {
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

inline constexpr int Mailbox64(int Square) { return 21 + 10 * (Square / 8) + Square % 8; }

// The eight lines out of every square, in the order of the queen's steps (-11, -10, -9, -1, 1,
// 9, 10, 11): the squares along each as a set, and for two squares the line that joins them.
// They find the first piece along a line without walking it.
struct TLineTable {
  uint64_t Ray[64][8] = {};
  int8_t Direction[64][64] = {};
  // The four diagonal and the four straight lines together.
  uint64_t Diagonals[64] = {};
  uint64_t Straights[64] = {};
  constexpr TLineTable() {
    constexpr int Rows[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    constexpr int Files[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    for (int a = 0; a < 64; ++a) {
      for (int b = 0; b < 64; ++b) Direction[a][b] = -1;
      for (int d = 0; d < 8; ++d)
        for (int r = a / 8 + Rows[d], f = a % 8 + Files[d]; r >= 0 && r < 8 && f >= 0 && f < 8;
             r += Rows[d], f += Files[d]) {
          Ray[a][d] |= uint64_t{1} << (r * 8 + f);
          Direction[a][r * 8 + f] = static_cast<int8_t>(d);
          (d == 0 || d == 2 || d == 5 || d == 7 ? Diagonals[a] : Straights[a]) |= uint64_t{1} << (r * 8 + f);
        }
    }
  }
};
inline constexpr TLineTable kLine;

// The squares one step of a knight, a king or a pawn reaches, as sets. The knight's and the king's
// steps in the order of kStep run to ever higher squares, so a set read lowest first keeps that
// order. Pawn[c][q] holds the squares from which a pawn of colour c attacks q.
struct TStepTable {
  uint64_t Knight[64] = {};
  uint64_t King[64] = {};
  uint64_t Pawn[2][64] = {};
  constexpr TStepTable() {
    constexpr int KnightRows[8] = {-2, -2, -1, -1, 1, 1, 2, 2};
    constexpr int KnightFiles[8] = {-1, 1, -2, 2, -2, 2, -1, 1};
    auto Square = [](int r, int f) { return r >= 0 && r < 8 && f >= 0 && f < 8 ? uint64_t{1} << (r * 8 + f) : 0; };
    for (int q = 0; q < 64; ++q) {
      const int r = q / 8, f = q % 8;
      for (int i = 0; i < 8; ++i) Knight[q] |= Square(r + KnightRows[i], f + KnightFiles[i]);
      for (int dr = -1; dr <= 1; ++dr)
        for (int df = -1; df <= 1; ++df)
          if (dr != 0 || df != 0) King[q] |= Square(r + dr, f + df);
      // White pawns move towards row 0, so they attack q from the row below it.
      Pawn[0][q] = Square(r + 1, f - 1) | Square(r + 1, f + 1);
      Pawn[1][q] = Square(r - 1, f - 1) | Square(r - 1, f + 1);
    }
  }
};
inline constexpr TStepTable kSteps;

inline constexpr bool IsDiagonal(int Direction) { return Direction == 0 || Direction == 2 || Direction == 5 || Direction == 7; }

// The first square of Set along direction d from the square the line starts at (Set not empty).
inline int Nearest(uint64_t Set, int d) { return d >= 4 ? __builtin_ctzll(Set) : 63 - __builtin_clzll(Set); }

// Each piece's steps on the mailbox, in the order its moves are generated; the line and step sets
// give the squares they reach in that order.
inline constexpr int kStep[6][8] = {{0, 0, 0, 0, 0, 0, 0, 0},
                             {-21, -19, -12, -8, 8, 12, 19, 21},
                             {-11, -9, 9, 11, 0, 0, 0, 0},
                             {-10, -1, 1, 10, 0, 0, 0, 0},
                             {-11, -10, -9, -1, 1, 9, 10, 11},
                             {-11, -10, -9, -1, 1, 9, 10, 11}};

// A king or rook leaving, or anything arriving on, these squares takes their rights away.
inline constexpr int kCastleMask[64] = {
    7,  15, 15, 15, 3,  15, 15, 11,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    13, 15, 15, 15, 12, 15, 15, 14};

}  // namespace mailbox

class TChessMailbox {
public:
  static constexpr int kMaxPly = 64;
  static constexpr int kMoveListSize = 4096;
  // The squares castling looks at.
  enum : int { A8 = 0, B8 = 1, C8 = 2, D8 = 3, E8 = 4, F8 = 5, G8 = 6, H8 = 7,
               A1 = 56, B1 = 57, C1 = 58, D1 = 59, E1 = 60, F1 = 61, G1 = 62, H1 = 63 };

  TChessMailbox();

  // Copies a position given as the board component's 64 characters (a8 first). What cannot
  // stand is left out: castling bits without their king and rook, an en-passant square that no
  // pawn just passed over.
  void SetUp(const char* Squares64, bool WhiteToMove, int CastlingBits, int EnPassantSquare);

  // All pseudo-legal moves of the side to move at this ply.
  void GenerateMoves();
  // Captures, pushes onto the last rank and en-passant captures.
  void GenerateCaptures();
  // In check, with one king a side: only the moves MakeMove accepts, with their ordering scores,
  // in no particular order; false, with nothing generated, when the side is not in check that way.
  bool GenerateEvasions();
  // Plays a move; false, with the board unchanged, when it leaves the mover's king attacked or
  // the castling may not be made.
  bool MakeMove(TChessMove Move);
  void TakeBack();
  // Whether Side attacks Square.
  bool Attack(int Square, int Side) const;
  // Whether Side's king (the first in square order) is attacked.
  bool InCheck(int Side) const;
  // InCheck of the side to move, worked out once per position.
  bool SideInCheck();

  // Board state.
  int32_t Colour[64] = {};
  int32_t Piece[64] = {};
  int32_t Side = ccWhite;
  int32_t Opponent = ccBlack;
  int32_t Castle = 0;
  int32_t EnPassant = -1;
  int32_t Fifty = 0;
  int32_t Ply = 0;

  // Moves of ply p lie in [First[p], End[p]).
  TChessMoveEntry Moves[kMoveListSize] = {};
  int32_t First[kMaxPly + 1] = {};
  int32_t End[kMaxPly] = {};

  // History heuristic, the ordering score of quiet moves, [from][to].
  int32_t History[64][64] = {};

protected:
  // Append one move at Out with its ordering score (a pawn move onto the last rank as its four
  // promotions); return the entry after the last one written.
  TChessMoveEntry* PushMove(TChessMoveEntry* Out, int From, int To, int Bits) const;
  TChessMoveEntry* PushPromotions(TChessMoveEntry* Out, int From, int To, int Bits) const;
  static constexpr uint64_t Bit(int Square) { return uint64_t{1} << Square; }

  // The squares each colour occupies, so that walks over the pieces skip the empty squares, and
  // the squares each piece code occupies, of both colours.
  uint64_t FOccupied[2] = {};
  uint64_t FPieceSet[6] = {};

  // What each ply's move changed, for taking it back.
  struct TUndo {
    TChessMove Move;
    int32_t Captured = cpEmpty;
    int32_t Castle = 0;
    int32_t EnPassant = -1;
    int32_t Fifty = 0;
  };
  TUndo FUndo[kMaxPly] = {};

private:
  template <bool CapturesOnly> void Generate();
  template <bool CapturesOnly> TChessMoveEntry* GeneratePawn(TChessMoveEntry* Out, int Square) const;
  TChessMoveEntry* GenerateSteps(TChessMoveEntry* Out, int Square, uint64_t Targets, bool CapturesOnly) const;
  template <bool CapturesOnly> TChessMoveEntry* GenerateSlider(TChessMoveEntry* Out, int Square, int Piece) const;
  template <bool CapturesOnly, int d>
  TChessMoveEntry* GenerateLine(TChessMoveEntry* Out, int Square, uint64_t Occupied) const;
  uint64_t CapturingPawns() const;
  uint64_t CapturingSteppers() const;
  TChessMoveEntry* GenerateEnPassant(TChessMoveEntry* Out) const;
  bool CastleAllowed(int To);
  void MoveRook(int From, int To, int S);
  int FirstKing(int Side) const;
  bool KingExposed(int From, int Bits, bool WasChecked, bool KingMoved) const;
  uint64_t Attackers(int Square, int Side) const;
  uint64_t LinedSliders(int Square, int Side) const;
  bool FirstOnLine(int Square, int Slider) const;
  bool MayEscapeCheck(int From, int To, int Bits) const;
  uint64_t Evasions() const;
  bool AttackedOn(int Square, int Side, uint64_t Attackers, uint64_t Occupied) const;
  uint64_t PinnedPieces() const;

  // King squares kept through make and take back (-1 when gone); a side that started with more
  // than one king is looked up by scanning instead.
  int32_t FKing[2] = {-1, -1};
  bool FScanKings = false;
  // Per ply: -1 not yet known, else whether the side to move is in check, and then (with one king
  // a side) the squares where a move of another piece than the king can end the check: the one
  // checking piece and the squares between it and the king (none in a double check).
  int8_t FChecked[kMaxPly + 1] = {};
  uint64_t FEvasions[kMaxPly + 1] = {};
};

// The hot path of the search, inline for its callers.
inline bool TChessMailbox::Attack(int Square, int S) const {
  using namespace mailbox;
  const uint64_t Own = FOccupied[S];
  if (kSteps.Pawn[S][Square] & Own & FPieceSet[cpPawn]) return true;
  if (kSteps.Knight[Square] & Own & FPieceSet[cpKnight]) return true;
  if (kSteps.King[Square] & Own & FPieceSet[cpKing]) return true;
  for (uint64_t Sliders = LinedSliders(Square, S); Sliders; Sliders &= Sliders - 1)
    if (FirstOnLine(Square, __builtin_ctzll(Sliders))) return true;
  return false;
}

// Sliders of S on a line of the matching kind through Square; one attacks it when it is the first
// piece along that line.
inline uint64_t TChessMailbox::LinedSliders(int Square, int S) const {
  using namespace mailbox;
  const uint64_t Own = FOccupied[S];
  return (Own & (FPieceSet[cpBishop] | FPieceSet[cpQueen]) & kLine.Diagonals[Square]) |
         (Own & (FPieceSet[cpRook] | FPieceSet[cpQueen]) & kLine.Straights[Square]);
}

inline bool TChessMailbox::FirstOnLine(int Square, int Slider) const {
  const int d = mailbox::kLine.Direction[Square][Slider];
  return mailbox::Nearest(mailbox::kLine.Ray[Square][d] & (FOccupied[ccWhite] | FOccupied[ccBlack]), d) == Slider;
}

inline bool TChessMailbox::InCheck(int S) const {
  const int k = FScanKings ? FirstKing(S) : FKing[S];
  return k >= 0 && Attack(k, S ^ 1);
}

inline bool TChessMailbox::SideInCheck() {
  if (FChecked[Ply] < 0) {
    FChecked[Ply] = InCheck(Side);
    if (FChecked[Ply] && !FScanKings) FEvasions[Ply] = Evasions();
  }
  return FChecked[Ply];
}

// In check, a move of another piece than the king can stand only when it ends on one of the
// evasion squares; the others need not be made to be refused.
inline bool TChessMailbox::MayEscapeCheck(int From, int To, int Bits) const {
  return FScanKings || (Bit(To) & FEvasions[Ply]) || Piece[From] == cpKing || (Bits & mbEnPassant);
}

inline bool TChessMailbox::CastleAllowed(int To) {
  if (SideInCheck()) return false;
  auto Free = [&](int q) { return Colour[q] == cpEmpty; };
  switch (To) {
    case G1: return Free(F1) && Free(G1) && !Attack(F1, Opponent) && !Attack(G1, Opponent);
    case C1: return Free(B1) && Free(C1) && Free(D1) && !Attack(C1, Opponent) && !Attack(D1, Opponent);
    case G8: return Free(F8) && Free(G8) && !Attack(F8, Opponent) && !Attack(G8, Opponent);
    case C8: return Free(B8) && Free(C8) && Free(D8) && !Attack(C8, Opponent) && !Attack(D8, Opponent);
    default: return false;
  }
}

inline void TChessMailbox::MoveRook(int From, int To, int S) {
  Colour[To] = S;
  Piece[To] = cpRook;
  Colour[From] = Piece[From] = cpEmpty;
  FOccupied[S] ^= Bit(From) | Bit(To);
  FPieceSet[cpRook] ^= Bit(From) | Bit(To);
}

[[gnu::always_inline]] inline bool TChessMailbox::MakeMove(TChessMove Move) {
  const int From = Move.From, To = Move.To, Bits = Move.Bits, Promote = Move.Promote;
  const int Mover = Side, Other = Opponent, Here = Ply;
  // Known before the move, so that most moves need only one line looked at after it.
  const bool WasChecked = SideInCheck();
  if (WasChecked && !MayEscapeCheck(From, To, Bits)) return false;
  if (Bits & mbCastle) {
    if (!CastleAllowed(To)) return false;
    switch (To) {
      case G1: MoveRook(H1, F1, Mover); break;
      case C1: MoveRook(A1, D1, Mover); break;
      case G8: MoveRook(H8, F8, Mover); break;
      case C8: MoveRook(A8, D8, Mover); break;
    }
  }
  const int Moved = Piece[From];
  const int Captured = Piece[To];
  TUndo& Undo = FUndo[Here];
  Undo.Move = Move;
  Undo.Captured = Captured;
  Undo.Castle = Castle;
  Undo.EnPassant = EnPassant;
  Undo.Fifty = Fifty;
  Ply = Here + 1;
  Castle &= mailbox::kCastleMask[From] & mailbox::kCastleMask[To];
  EnPassant = (Bits & mbDouble) ? (Mover == ccWhite ? To + 8 : To - 8) : -1;
  Fifty = (Bits & (mbCapture | mbPawn)) ? 0 : Fifty + 1;
  const int Arrived = (Bits & mbPromote) ? Promote : Moved;
  Colour[To] = Mover;
  Piece[To] = Arrived;
  Colour[From] = Piece[From] = cpEmpty;
  FOccupied[Mover] ^= Bit(From) | Bit(To);
  if (Captured != cpEmpty) {
    FOccupied[Other] &= ~Bit(To);
    FPieceSet[Captured] &= ~Bit(To);
  }
  FPieceSet[Moved] ^= Bit(From);
  FPieceSet[Arrived] |= Bit(To);
  if (Bits & mbEnPassant) {
    const int Behind = Mover == ccWhite ? To + 8 : To - 8;
    Colour[Behind] = Piece[Behind] = cpEmpty;
    FOccupied[Other] &= ~Bit(Behind);
    FPieceSet[cpPawn] &= ~Bit(Behind);
  }
  if (Moved == cpKing) FKing[Mover] = To;
  if (Captured == cpKing) FKing[Other] = -1;
  Side = Other;
  Opponent = Mover;
  FChecked[Here + 1] = -1;
  if (KingExposed(From, Bits, WasChecked, Moved == cpKing)) {
    TakeBack();
    return false;
  }
  return true;
}

// InCheck of the side that just moved. Out of check, a move of another piece than the king can
// expose it only along the line through the square it left.
inline bool TChessMailbox::KingExposed(int From, int Bits, bool WasChecked, bool KingMoved) const {
  const int Mover = Opponent;
  if (FScanKings || WasChecked || KingMoved || (Bits & (mbEnPassant | mbCastle))) return InCheck(Mover);
  const int k = FKing[Mover];
  if (k < 0) return false;
  const int d = mailbox::kLine.Direction[k][From];
  if (d < 0) return false;
  const uint64_t Blockers = mailbox::kLine.Ray[k][d] & (FOccupied[ccWhite] | FOccupied[ccBlack]);
  if (!Blockers) return false;
  const int t = mailbox::Nearest(Blockers, d);
  return Colour[t] != Mover && (Piece[t] == cpQueen || Piece[t] == (mailbox::IsDiagonal(d) ? cpBishop : cpRook));
}

[[gnu::always_inline]] inline void TChessMailbox::TakeBack() {
  Side ^= 1;
  Opponent ^= 1;
  --Ply;
  const TUndo& Undo = FUndo[Ply];
  const TChessMove Move = Undo.Move;
  const int From = Move.From, To = Move.To, Bits = Move.Bits;
  Castle = Undo.Castle;
  EnPassant = Undo.EnPassant;
  Fifty = Undo.Fifty;
  Colour[From] = Side;
  FPieceSet[Piece[To]] ^= Bit(To);
  Piece[From] = (Bits & mbPromote) ? cpPawn : Piece[To];
  FPieceSet[Piece[From]] ^= Bit(From);
  FOccupied[Side] ^= Bit(From) | Bit(To);
  if (Undo.Captured == cpEmpty) {
    Colour[To] = Piece[To] = cpEmpty;
  } else {
    Colour[To] = Opponent;
    Piece[To] = Undo.Captured;
    FOccupied[Opponent] |= Bit(To);
    FPieceSet[Undo.Captured] |= Bit(To);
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
    FOccupied[Opponent] |= Bit(Behind);
    FPieceSet[cpPawn] |= Bit(Behind);
  }
  if (Piece[From] == cpKing) FKing[Side] = From;
  if (Undo.Captured == cpKing) FKing[Opponent] = To;
}

}  // namespace zelvo
