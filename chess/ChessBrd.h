#pragma once
// The chess board component: one position, the rules, the game's history and its events.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/Classes.h"
#include "platform/os/Graphics.h"
#include "platform/os/ThreadPriority.h"

namespace zelvo {

// A board square: None, then A8 = 1 ... H8 = 8, A7 = 9 ... H1 = 64.
enum class Square : uint8_t {
  None = 0,
  A8, B8, C8, D8, E8, F8, G8, H8,
  A7, B7, C7, D7, E7, F7, G7, H7,
  A6, B6, C6, D6, E6, F6, G6, H6,
  A5, B5, C5, D5, E5, F5, G5, H5,
  A4, B4, C4, D4, E4, F4, G4, H4,
  A3, B3, C3, D3, E3, F3, G3, H3,
  A2, B2, C2, D2, E2, F2, G2, H2,
  A1, B1, C1, D1, E1, F1, G1, H1,
};

constexpr int Ord(Square S) { return static_cast<int>(S); }
constexpr Square ToSquare(int S) { return (S >= 1 && S <= 64) ? static_cast<Square>(S) : Square::None; }

enum class CanStillCastle : uint8_t { WhiteKingSide, WhiteQueenSide, BlackKingSide, BlackQueenSide };

// A set of castling rights in one byte: bit 0 WhiteKingSide ... bit 3 BlackQueenSide.
using CastleSet = uint8_t;
constexpr CastleSet CastleBit(CanStillCastle C) { return static_cast<CastleSet>(1u << static_cast<unsigned>(C)); }
constexpr CastleSet AllCastling = 0x0F;

// Which edges of the two-dimensional view show coordinates.
enum class DisplayCoord : uint8_t { Left, Right, Top, Bottom };
using CoordSet = uint8_t;

// One entry of the game's history: the position in which a side makes a move.
struct MoveInfo {
  std::string Position;
  CastleSet Castling = 0;
  Square FromSquare = Square::None;
  Square ToSquare = Square::None;
  Square EnPassant = Square::None;
  bool Written = false;
};

class TChessBrd;
class TChessThread;

using TMoveEvent = std::function<void(TObject* Sender, Square oldSq, Square newSq)>;
using TCaptureEvent = std::function<void(TObject* Sender, Square oldSq, Square newSq, char CapturedPiece)>;
using TOneSquareEvent = std::function<void(TObject* Sender, Square square)>;
using TPromotionEvent = std::function<void(TObject* Sender, Square oldSq, Square newSq, char& NewPiece)>;
using TThinkEvent = std::function<void(TObject* Sender, Square& oldsq, Square& newsq)>;
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TChessBrd : public TComponent {
public:
  explicit TChessBrd(TComponent* AOwner);
  ~TChessBrd() override;

  // The position: index 0 is a sentinel, 1..64 the squares A8..H1, 65 a terminating NUL.
  char Squares[66] = {};
  // When set, the two-dimensional view does not paint.
  bool PaintDisabled = false;

  // Game control.
  void StartNewGame();
  void NewGame();
  bool PlayMove(Square from, Square to);
  bool DoMove(Square from, Square to);
  bool IsLegalMove(Square from, Square to);
  void StopThinking();
  void StartThinking();
  void ThreadPaused();

  // Rules.
  bool HasLegalMove();
  bool IsThreefoldPosition();
  bool WhiteKingAttackedAfter(Square from, Square to) const;
  bool BlackKingAttackedAfter(Square from, Square to) const;
  int PieceSide(Square s) const;
  static int FileOf(Square s);
  static int RankOf(Square s);
  static Square MakeSquare(int file, int rank);
  bool ValidPawnMove(Square from, Square to) const;
  bool ValidKnightMove(Square from, Square to) const;
  bool ValidBishopMove(Square from, Square to) const;
  bool ValidRookMove(Square from, Square to) const;
  bool ValidQueenMove(Square from, Square to) const;
  bool ValidKingMove(Square from, Square to) const;
  void Promote(Square s);

  // Published properties.
  bool AnimateMoves = true;
  int AnimationDelay = 0;
  bool BoardLines() const { return FBoardLines; }
  void SetBoardLines(bool Value);
  const TBitmap& BorderBitmap() const { return FBorderBitmap; }
  void SetBorderBitmap(const TBitmap& Value);
  TColor BorderColor() const { return FBorderColor; }
  void SetBorderColor(TColor Value);
  CastleSet CastlingAllowed() const { return FCastlingAllowed; }
  void SetCastlingAllowed(CastleSet Value) { FCastlingAllowed = Value; }
  bool ComputerPlaysBlack() const { return FComputerPlaysBlack; }
  void SetComputerPlaysBlack(bool Value);
  bool ComputerPlaysWhite() const { return FComputerPlaysWhite; }
  void SetComputerPlaysWhite(bool Value);
  bool Thinking() const;
  const TFont& CoordFont() const { return FCoordFont; }
  void SetCoordFont(const TFont& Value);
  int CurrentMove() const { return FCurrentMove; }
  const TBitmap& CustomPieceSet() const { return FCustomPieceSet; }
  void SetCustomPieceSet(const TBitmap& Value);
  CoordSet DisplayCoords() const { return FDisplayCoords; }
  void SetDisplayCoords(CoordSet Value);
  bool CustomEngine = false;
  Square EnPassant() const { return FEnPassant; }
  void SetEnPassant(Square Value);
  const TPen& LineStyle() const { return FLineStyle; }
  void SetLineStyle(const TPen& Value);
  std::string Position() const;
  void SetPosition(const std::string& Value);
  bool Resizable = false;
  int ResizeMinSize() const { return FResizeMinSize; }
  void SetResizeMinSize(int Value);
  int ResizeMaxSize() const { return FResizeMaxSize; }
  void SetResizeMaxSize(int Value);
  int SearchDepth() const { return FSearchDepth; }
  void SetSearchDepth(int Value);
  int SizeOfBorder() const { return FSizeOfBorder; }
  void SetSizeOfBorder(int Value);
  int SizeOfSquare() const { return FSizeOfSquare; }
  void SetSizeOfSquare(int Value);
  TColor SquareColorDark() const { return FSquareColorDark; }
  void SetSquareColorDark(TColor Value);
  TColor SquareColorLight() const { return FSquareColorLight; }
  void SetSquareColorLight(TColor Value);
  const TBitmap& SquareDark() const { return FSquareDark; }
  void SetSquareDark(const TBitmap& Value);
  const TBitmap& SquareLight() const { return FSquareLight; }
  void SetSquareLight(const TBitmap& Value);
  bool WhiteOnTop() const { return FWhiteOnTop; }
  void SetWhiteOnTop(bool Value);
  bool WhiteToMove() const { return FWhiteToMove; }
  void SetWhiteToMove(bool Value);
  TThreadPriority ThinkingPriority() const { return FThinkingPriority; }
  void SetThinkingPriority(TThreadPriority Value);
  std::string Version() const { return {}; }

  // The control's size and the board's origin on it.
  int Width() const { return FWidth; }
  void SetWidth(int Value) { FWidth = Value; }
  int Height() const { return FHeight; }
  void SetHeight(int Value) { FHeight = Value; }
  int OriginX() const { return FOriginX; }
  int OriginY() const { return FOriginY; }

  // Published events.
  TMoveEvent OnLegalMove;
  TCaptureEvent OnCapture;
  TPromotionEvent OnPromotion;
  TMoveEvent OnCastle;
  TMoveEvent OnCheck;
  TMoveEvent OnMate;
  TMoveEvent OnStaleMate;
  TNotifyEvent OnNoMatingMaterial;
  TNotifyEvent OnThreefoldPosition;
  TNotifyEvent OnDraw;
  TNotifyEvent OnPaint;
  TOneSquareEvent OnIllegalMove;
  TThinkEvent OnCalculateMove;
  TMoveEvent OnCalculationFailed;

private:
  friend struct ChessBrdAccess;  // the benchmark's save and restore around a move

  void SetInitialPosition();
  int HistoryIndex() const;
  MoveInfo& HistoryEntry();
  void HistoryChanged() { FThreefoldKnown = false; }
  bool ComputerToMove() const;
  bool KingAttackedAfter(bool White, Square from, Square to) const;
  // The pawn that a move takes en passant, or None.
  Square EnPassantVictim(Square from, Square to) const;
  // Where the two-dimensional view repaints the board, a square, or animates a move.
  void Invalidate() {}
  void RedrawSquare(Square) {}
  void AnimateMove(Square, Square) {}

  std::unique_ptr<TChessThread> FThread;
  bool FBusy = false;
  char FPromotionPiece = 'q';
  Square FDragFrom = Square::None;
  Square FDragTo = Square::None;
  std::vector<MoveInfo> FHistory;
  bool FThreefoldKnown = false;
  bool FThreefold = false;

  bool FBoardLines = false;
  TBitmap FBorderBitmap;
  TColor FBorderColor = clBlack;
  // Written without stopping the search thread, which reads them when a search starts.
  std::atomic<CastleSet> FCastlingAllowed{AllCastling};
  bool FComputerPlaysBlack = false;
  bool FComputerPlaysWhite = false;
  TFont FCoordFont{"Arial", 7, clWhite, TFontPitch::fpDefault};
  int FCurrentMove = 1;
  TBitmap FCustomPieceSet;
  CoordSet FDisplayCoords = 0;
  Square FEnPassant = Square::None;
  TPen FLineStyle;
  int FResizeMinSize = 100;
  int FResizeMaxSize = 1000;
  std::atomic<int> FSearchDepth{1};
  int FSizeOfBorder = 24;
  int FSizeOfSquare = 40;
  TColor FSquareColorDark = clGray;
  TColor FSquareColorLight = clSilver;
  TBitmap FSquareDark;
  TBitmap FSquareLight;
  bool FWhiteOnTop = false;
  bool FWhiteToMove = true;
  std::atomic<TThreadPriority> FThinkingPriority{TThreadPriority::tpNormal};
  int FWidth = 368;
  int FHeight = 368;
  int FOriginX = 24;
  int FOriginY = 24;
};

}  // namespace zelvo
