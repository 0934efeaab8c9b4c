#pragma once
// The chess board component: one position, the rules, the game's history and its events.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/Classes.h"
#include "platform/os/Controls.h"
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

// Which edges of the two-dimensional view show coordinates: rank numbers West and East, file
// letters North and South. A CoordSet holds bit 1 << value of each.
enum class DisplayCoord : uint8_t { West, North, East, South };
using CoordSet = uint8_t;
constexpr CoordSet CoordBit(DisplayCoord C) { return static_cast<CoordSet>(1u << static_cast<unsigned>(C)); }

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
class TTimer;

using TMoveEvent = std::function<void(TObject* Sender, Square oldSq, Square newSq)>;
using TCaptureEvent = std::function<void(TObject* Sender, Square oldSq, Square newSq, char CapturedPiece)>;
using TOneSquareEvent = std::function<void(TObject* Sender, Square square)>;
using TPromotionEvent = std::function<void(TObject* Sender, Square oldSq, Square newSq, char& NewPiece)>;
using TThinkEvent = std::function<void(TObject* Sender, Square& oldsq, Square& newsq)>;
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TChessBrd : public TGraphicControl {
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
  // The writers of the computer sides stop the search, store and let it run again; from a
  // handler of a move's events they only store.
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

  // The board's origin on the control.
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

  // The two-dimensional view. Nothing draws before the first paint that PaintDisabled lets run.
  void Paint() override;
  void DrawBorder();
  void DrawSquares();
  void DrawSquare(Square s);
  void DrawLines();
  void DrawPieces();
  void DrawPiece(Square s, char piece);
  Square SquareFromPoint(int x, int y) const;
  void SquareOrigin(Square s, int& x, int& y) const;
  int PieceImageIndex(char piece) const;
  void BuildPieceImages();
  void LoadPieceSet();
  static bool ValidPieceSet(const TBitmap& Bitmap);
  // Glides the piece on from to the to square, waiting delay milliseconds after each pixel.
  void AnimateMove(Square from, Square to, int delay);
  // The drag and animation images, shown above the board while they move.
  const TImageList& DragImages() const { return FDragImages; }

protected:
  void WndProc(const SDL_Event& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Click() override;
  void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, int X, int Y) override;
  void DragCanceled() override;
  void DrawOverlay(TCanvas& Frame, int OriginX, int OriginY) override;

private:
  friend struct ChessBrdAccess;  // the perft tool's save and restore around a move (chess/tools)

  void SetInitialPosition();
  int HistoryIndex() const;
  MoveInfo& HistoryEntry();
  void HistoryChanged() { FThreefoldKnown = false; }
  bool ComputerToMove() const;
  void SetComputerSide(bool& Side, bool Value);
  bool KingAttackedAfter(bool White, Square from, Square to) const;
  // The pawn that a move takes en passant, or None.
  Square EnPassantVictim(Square from, Square to) const;
  // Redraws a square, with its piece unless Empty, on a board that has been painted.
  void RedrawSquare(Square s, bool Empty = false);
  // What an outside engine's polling does at a timer tick or after a window message.
  void PollCustomEngine();
  // The view's colour of a square by its number.
  void PaintSquareArea(bool Light, const TRect& Area);

  std::unique_ptr<TChessThread> FThread;
  bool FBusy = false;
  // Set while DoMove plays a move and raises its events.
  bool FMoving = false;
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
  int FOriginX = 24;
  int FOriginY = 24;

  // The view's state.
  TBitmap FPieceBitmap;
  TImageList FDragImages;
  int FImageIndex[2][6] = {};
  int FPieceCell = 40;
  bool FResizing = false;
  TCursor FSavedCursor = TCursor::crDefault;
  bool FFirstPaintDone = false;
  // Made by the first paint, which starts it; owned by the board.
  TTimer* FTimer = nullptr;
};

}  // namespace zelvo
