#pragma once
// The search thread's own board: a 10 x 12 mailbox for generating, making and taking back moves.
// Squares are 0..63 with 0 = a8 and 63 = h1, one less than the board component's squares.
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

class TChessMailbox {
public:
  static constexpr int kMaxPly = 64;
  static constexpr int kMoveListSize = 4096;

  TChessMailbox();

  // Copies a position given as the board component's 64 characters (a8 first). What cannot
  // stand is left out: castling bits without their king and rook, an en-passant square that no
  // pawn just passed over.
  void SetUp(const char* Squares64, bool WhiteToMove, int CastlingBits, int EnPassantSquare);

  // All pseudo-legal moves of the side to move at this ply.
  void GenerateMoves();
  // Captures, pushes onto the last rank and en-passant captures.
  void GenerateCaptures();
  // Plays a move; false, with the board unchanged, when it leaves the mover's king attacked or
  // the castling may not be made.
  bool MakeMove(TChessMove Move);
  void TakeBack();
  // Whether Side attacks Square.
  bool Attack(int Square, int Side) const;
  // Whether Side's king (the first in square order) is attacked.
  bool InCheck(int Side) const;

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
  void PushMove(int From, int To, int Bits);
  void PushPromotions(int From, int To, int Bits);

private:
  struct TUndo {
    TChessMove Move;
    int32_t Captured = cpEmpty;
    int32_t Castle = 0;
    int32_t EnPassant = -1;
    int32_t Fifty = 0;
  };
  template <bool CapturesOnly> void Generate();
  void GeneratePawn(int Square, bool CapturesOnly);
  void GenerateEnPassant();
  bool CastleAllowed(int To) const;
  void MoveRook(int From, int To, int S);
  int FirstKing(int Side) const;

  TUndo FUndo[kMaxPly] = {};
  // King squares kept through make and take back (-1 when gone); a side that started with more
  // than one king is looked up by scanning instead.
  int32_t FKing[2] = {-1, -1};
  bool FScanKings = false;
};

}  // namespace zelvo
