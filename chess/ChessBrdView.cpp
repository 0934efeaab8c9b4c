// The board's two-dimensional view: border, coordinates, squares, pieces, drag and drop, move
// animation and the resize grip.
#include "chess/ChessBrd.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "chess/ChessThread.h"
#include "platform/os/Resources.h"
#include "platform/os/Timer.h"

namespace zelvo {

namespace {

// Index i maps to FImageIndex[i / 6][i % 6]. Row 0 is White and row 1 Black, with columns in the
// order pawn, knight, bishop, rook, queen, king.
constexpr char PieceLetters[] = "PNBRQKpnbrqk";
constexpr const char* DefaultPieceSet = "SETTOBRIN40";
// The outside engine is polled at this interval by the timer that the first paint makes.
constexpr uint32_t PollInterval = 500;
// Distance from the bottom-right corner within which the mouse takes the resize grip.
constexpr int GripSize = 10;

// Square 1 (A8) is light because its column 0 and row 0 are both even. B8 (column 1, row 0) is
// dark.
bool IsLight(Square s) { return (Ord(s) - 1) % 2 == ((Ord(s) - 1) / 8) % 2; }

// The Size x Size cell of Source at (X, Y).
TBitmap Cut(const TBitmap& Source, int X, int Y, int Size) {
  // Any part of the cell beyond the source's edge stays black.
  TBitmap Cell{Size, Size, std::vector<uint32_t>(static_cast<size_t>(Size) * static_cast<size_t>(Size), clBlack)};
  for (int Row = 0; Row < Size && Y + Row < Source.Height; ++Row)
    for (int Col = 0; Col < Size && X + Col < Source.Width; ++Col)
      Cell.Pixels[static_cast<size_t>(Row) * Size + Col] = Source.Pixels[static_cast<size_t>(Y + Row) * Source.Width + X + Col];
  return Cell;
}

}  // namespace

// --- painting ----------------------------------------------------------------------------------

void TChessBrd::Paint() {
  if (PaintDisabled) return;
  // OnPaint is raised before anything is drawn.
  if (OnPaint) OnPaint(this);
  if (!FFirstPaintDone) BuildPieceImages();
  // The board stays square, sized by the mean of width and height; a square keeps one pixel at
  // least, so that points can still be placed on it.
  const int N = (Width() + Height()) / 2 - 2 * FSizeOfBorder;
  FSizeOfSquare = std::max(1, N / 8);
  const int Side = 8 * FSizeOfSquare + 2 * FSizeOfBorder;
  StoreSize(Side, Side);
  SizeCanvas();
  DrawBorder();
  DrawSquares();
  DrawPieces();
  // The search and the polling timer are started only here, so the board has been drawn once
  // before either runs.
  if (!FFirstPaintDone) {
    FFirstPaintDone = true;
    StartThinking();
    FTimer = NewComponent<TTimer>(this);
    // The timer stays disabled while it is set up, so no tick arrives before OnTimer is assigned.
    FTimer->SetEnabled(false);
    FTimer->SetInterval(PollInterval);
    FTimer->OnTimer = [this](TObject*) { PollCustomEngine(); };
    FTimer->SetEnabled(true);
  }
}

void TChessBrd::DrawBorder() {
  TCanvas& C = Canvas();
  const int W = Width(), H = Height(), B = FSizeOfBorder, S = FSizeOfSquare;
  C.SaveState();
  C.Brush = TBrush{FBorderColor, TBrushStyle::bsSolid};
  // The board area is clipped out, so the fill or tiles cover only the border strip.
  C.ExcludeClip({TRect{B, B, W - B, H - B}});
  if (!FBorderBitmap.Empty()) C.TileBitmap(FBorderBitmap, 0, 0, TRect{0, 0, W, H});
  else C.FillRect(TRect{0, 0, W, H});
  C.RestoreState();

  C.Font = FCoordFont;
  C.Brush.Style = TBrushStyle::bsClear;
  // With White on top, the files read H to A from the left and the ranks count 1 to 8 from the
  // top.
  const char* Letters = FWhiteOnTop ? "HGFEDCBA" : "ABCDEFGH";
  // The font's size in points doubles as a pixel measure here, as the layout was drawn.
  const int A = (S - FCoordFont.Size) / 2;
  // Bo centres a label across the border's width, and Cc raises the file letters by a quarter of
  // the text height.
  const int Bo = (B - FCoordFont.Size) / 2 + 1;
  const int Cc = C.TextHeight("0") / 4;
  for (int i = 0; i < 8; ++i) {
    const std::string Number = std::to_string(FWhiteOnTop ? i + 1 : 8 - i);
    const std::string Letter(1, Letters[i]);
    if (FDisplayCoords & CoordBit(DisplayCoord::West)) C.TextOut(Bo, B + i * S + A, Number);
    if (FDisplayCoords & CoordBit(DisplayCoord::East)) C.TextOut(W - B + Bo, B + i * S + A, Number);
    if (FDisplayCoords & CoordBit(DisplayCoord::North)) C.TextOut(B + i * S + A, Bo - Cc, Letter);
    if (FDisplayCoords & CoordBit(DisplayCoord::South)) C.TextOut(B + i * S + A, H - B + Bo - Cc, Letter);
  }
  C.Brush.Style = TBrushStyle::bsSolid;

  C.Pen = FLineStyle;
  // The board is square, so W serves for both sides. One frame traces the control's edge and the
  // other the edge of the squares.
  C.Polyline({{0, 0}, {W - 1, 0}, {W - 1, W - 1}, {0, W - 1}, {0, 0}});
  C.Polyline({{B - 1, B - 1}, {W - B, B - 1}, {W - B, W - B}, {B - 1, W - B}, {B - 1, B - 1}});
}

void TChessBrd::PaintSquareArea(bool Light, const TRect& Area) {
  TCanvas& C = Canvas();
  const TBitmap& Tile = Light ? FSquareLight : FSquareDark;
  // A tile bitmap, when set, replaces the plain colour.
  if (!Tile.Empty()) {
    C.TileBitmap(Tile, 0, 0, Area);
  } else {
    C.Brush = TBrush{Light ? FSquareColorLight : FSquareColorDark, TBrushStyle::bsSolid};
    C.FillRect(Area);
  }
}

void TChessBrd::DrawSquares() {
  TCanvas& C = Canvas();
  const int S = FSizeOfSquare;
  const TRect Board{FOriginX, FOriginY, FOriginX + 8 * S, FOriginY + 8 * S};
  C.SaveState();
  C.IntersectClip(Board);
  for (int Pass = 0; Pass < 2; ++Pass) {
    // Pass 0 paints the dark squares, pass 1 the light ones; the top-left screen square is light.
    std::vector<TRect> Others;
    for (int k = 0; k < 8; ++k)
      for (int j = 0; j < 4; ++j) {
        // Each row excludes alternate columns. In pass 0, row 0 excludes columns 0, 2, 4 and 6
        // (light), so the fill reaches only dark squares.
        const int Column = 2 * j + (Pass + k) % 2;
        const int X = FOriginX + Column * S, Y = FOriginY + k * S;
        Others.push_back(TRect{X, Y, X + S, Y + S});
      }
    C.SaveState();
    C.ExcludeClip(Others);
    // The clips limit this fill over the whole control to the board's squares of one colour.
    PaintSquareArea(Pass == 1, TRect{0, 0, Width(), Height()});
    C.RestoreState();
  }
  DrawLines();
  C.RestoreState();
}

void TChessBrd::DrawSquare(Square s) {
  if (Ord(s) < 1 || Ord(s) > 64) return;
  TCanvas& C = Canvas();
  int X = 0, Y = 0;
  SquareOrigin(s, X, Y);
  C.SaveState();
  C.IntersectClip(TRect{X, Y, X + FSizeOfSquare, Y + FSizeOfSquare});
  // The colour follows the square number, so a square keeps its colour whichever side is on top;
  // A8 and H1 are both light.
  PaintSquareArea(IsLight(s), TRect{0, 0, Width(), Height()});
  C.RestoreState();
}

void TChessBrd::DrawLines() {
  if (!FBoardLines) return;
  TCanvas& C = Canvas();
  C.Pen.Color = FLineStyle.Color;
  for (int i = 1; i <= 7; ++i) {
    C.MoveTo(FOriginX + i * FSizeOfSquare, FOriginY);
    // Lines stop FOriginY short of the control's bottom edge, which is the board's edge when the
    // border is equal on all sides.
    C.LineTo(FOriginX + i * FSizeOfSquare, Height() - FOriginY);
    C.MoveTo(FOriginX, FOriginY + i * FSizeOfSquare);
    C.LineTo(Width() - FOriginX, FOriginY + i * FSizeOfSquare);
  }
}

void TChessBrd::DrawPieces() {
  for (int s = 1; s <= 64; ++s)
    if (Squares[s] != ' ') DrawPiece(ToSquare(s), Squares[s]);
}

void TChessBrd::DrawPiece(Square s, char piece) {
  int X = 0, Y = 0;
  SquareOrigin(s, X, Y);
  // Centres the piece cell in the square; a cell larger than the square gives a negative offset
  // and spills over its edges.
  const int Offset = (FSizeOfSquare - FPieceCell) / 2;
  FDragImages.Draw(Canvas(), X + Offset, Y + Offset, PieceImageIndex(piece));
}

void TChessBrd::RedrawSquare(Square s, bool Empty) {
  // Nothing is drawn on a board that was never painted (the game's, which never paints).
  if (Canvas().Empty()) return;
  DrawSquare(s);
  DrawLines();
  if (!Empty && Squares[Ord(s)] != ' ') DrawPiece(s, Squares[Ord(s)]);
  // Present shows the change at once instead of waiting for the next paint.
  Present();
}

void TChessBrd::DrawOverlay(TCanvas& Frame, int OriginX, int OriginY) {
  FDragImages.DrawDragImage(Frame, OriginX, OriginY);
}

// --- geometry ----------------------------------------------------------------------------------

Square TChessBrd::SquareFromPoint(int x, int y) const {
  const int S = FSizeOfSquare;
  if (S <= 0) return Square::None;
  x -= FOriginX;
  y -= FOriginY;
  // Points in the border give None.
  if (x < 0 || y < 0 || x > 8 * S - 1 || y > 8 * S - 1) return Square::None;
  int Column = std::min(x / S, 7), Row = std::min(y / S, 7);
  if (FWhiteOnTop) {
    // For example, with squares of 40 at origin 24, point (130, 30) is column 2, row 0, square 3
    // (C8). With White on top it becomes column 5, row 7, square 62 (F1).
    Column = 7 - Column;
    Row = 7 - Row;
  }
  return ToSquare(Row * 8 + Column + 1);
}

void TChessBrd::SquareOrigin(Square s, int& x, int& y) const {
  const int File = FileOf(s), Rank = RankOf(s);
  // Inverse of SquareFromPoint: with White on top, file 1 sits in the rightmost column and rank 1
  // in the top row.
  x = FOriginX + FSizeOfSquare * (FWhiteOnTop ? 8 - File : File - 1);
  y = FOriginY + FSizeOfSquare * (FWhiteOnTop ? Rank - 1 : 8 - Rank);
}

// --- piece images ------------------------------------------------------------------------------

int TChessBrd::PieceImageIndex(char piece) const {
  // NUL is refused first because strchr would find the terminator. Any unknown character gives -1.
  const char* At = piece ? std::strchr(PieceLetters, piece) : nullptr;
  if (!At) return -1;
  const int i = static_cast<int>(At - PieceLetters);
  return FImageIndex[i / 6][i % 6];
}

bool TChessBrd::ValidPieceSet(const TBitmap& Bitmap) {
  // A bitmap whose pixels fall short of its size is no set either.
  return Bitmap.Width > 0 && Bitmap.Height > 0 && 2 * Bitmap.Width == 3 * Bitmap.Height &&
         Bitmap.Pixels.size() >= static_cast<size_t>(Bitmap.Width) * static_cast<size_t>(Bitmap.Height);
}

void TChessBrd::LoadPieceSet() {
  const TResource* R = FindResource(DefaultPieceSet);
  TBitmap Loaded;
  // On failure FPieceBitmap keeps its earlier contents, which are empty at construction, and the
  // message goes to standard error.
  if (!R || !LoadBitmapFromMemory(R->Data, R->Size, Loaded)) {
    std::fprintf(stderr, "The piece set \"%s\" could not be loaded\n", DefaultPieceSet);
    return;
  }
  FPieceBitmap = std::move(Loaded);
}

void TChessBrd::BuildPieceImages() {
  // A valid custom set is used in preference to the built-in set.
  const TBitmap& Set = ValidPieceSet(FCustomPieceSet) ? FCustomPieceSet : FPieceBitmap;
  FPieceCell = Set.Height / 4;
  FDragImages.SetSize(FPieceCell, FPieceCell);
  FDragImages.Masked = true;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 6; ++j)
      FImageIndex[i][j] = FDragImages.Add(Cut(Set, j * FPieceCell, 2 * i * FPieceCell, FPieceCell),
                                          Cut(Set, j * FPieceCell, (2 * i + 1) * FPieceCell, FPieceCell));
}

void TChessBrd::SetCustomPieceSet(const TBitmap& Value) {
  // An empty bitmap clears the custom set and falls back to the built-in one. A non-empty invalid
  // bitmap is ignored.
  if (!Value.Empty() && !ValidPieceSet(Value)) return;
  FCustomPieceSet = Value.Empty() ? TBitmap{} : Value;
  BuildPieceImages();
  Invalidate();
}

// --- animation ---------------------------------------------------------------------------------

void TChessBrd::AnimateMove(Square from, Square to, int delay) {
  if (Ord(from) < 1 || Ord(from) > 64 || Ord(to) < 1 || Ord(to) > 64) return;
  const char Piece = Squares[Ord(from)];
  int Fx = 0, Fy = 0, Tx = 0, Ty = 0;
  SquareOrigin(from, Fx, Fy);
  SquareOrigin(to, Tx, Ty);
  // Positions are offset by the control's Left and Top, the same offset DragOver applies to the
  // drag image.
  Fx += Left(), Fy += Top(), Tx += Left(), Ty += Top();
  // A drag already in progress keeps its image; otherwise the moving piece gets one.
  if (!FDragImages.Dragging() && FDragImages.SetDragImage(PieceImageIndex(Piece), 0, 0)) {
    FDragImages.BeginDrag(Fx, Fy);
    Present();
  }
  auto Step = [this, delay](int X, int Y) {
    const auto Began = std::chrono::steady_clock::now();
    FDragImages.DragMove(X, Y);
    Present();
    // No messages are served meanwhile: the move is half made.
    if (delay > 0) std::this_thread::sleep_until(Began + std::chrono::milliseconds(delay) + std::chrono::microseconds(1));
  };
  const int Dx = Tx - Fx, Dy = Ty - Fy;
  const int Sx = Dx < 0 ? -1 : 1, Sy = Dy < 0 ? -1 : 1;
  if (Piece == 'N' || Piece == 'n') {
    // A knight goes along its row first, then along the target's column.
    for (int i = 1; i <= std::abs(Dx); ++i) Step(Fx + Sx * i, Fy);
    for (int i = 1; i <= std::abs(Dy); ++i) Step(Tx, Fy + Sy * i);
  } else if (std::abs(Dx) >= std::abs(Dy)) {
    // The longer axis moves one pixel per step and the other by an integer share. For Dx = 80 and
    // Dy = -40, step 2 moves Y by 2 * -40 / 80 = -1.
    for (int i = 1; i <= std::abs(Dx); ++i) Step(Fx + Sx * i, Fy + i * Dy / std::abs(Dx));
  } else {
    for (int i = 1; i <= std::abs(Dy); ++i) Step(Fx + i * Dx / std::abs(Dy), Fy + Sy * i);
  }
  FDragImages.EndDrag();
  Present();
}

// --- mouse, drag and drop ----------------------------------------------------------------------

void TChessBrd::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  const Square S = SquareFromPoint(X, Y);
  // Only an occupied square starts a drag.
  if (S == Square::None || Squares[Ord(S)] == ' ') return;
  FDragFrom = S;
  BeginDrag(false, DragThreshold);
}

void TChessBrd::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  TGraphicControl::DragOver(Source, X, Y, State, Accept);
  const Square Target = SquareFromPoint(X, Y);
  const int Half = FSizeOfSquare / 2;
  if (!FDragImages.Dragging()) {
    // On the first DragOver the origin square is redrawn empty, and the piece image takes over,
    // centred on the cursor.
    DrawSquare(FDragFrom);
    DrawLines();
    if (FDragImages.SetDragImage(PieceImageIndex(Squares[Ord(FDragFrom)]), 0, 0))
      FDragImages.BeginDrag(X + Left() - Half, Y + Top() - Half);
  }
  FDragImages.DragMove(X + Left() - Half, Y + Top() - Half);
  // A drop back on the origin is accepted, as is any legal move, but nothing is accepted while the
  // board's thread is thinking.
  Accept = Source == this && !Thinking() && (Target == FDragFrom || IsLegalMove(FDragFrom, Target));
}

void TChessBrd::DragDrop(TObject* Source, int X, int Y) {
  TGraphicControl::DragDrop(Source, X, Y);
  FDragImages.EndDrag();
  // FDragTo is kept so that DoMove can tell this move was dropped and skip its animation.
  FDragTo = SquareFromPoint(X, Y);
  // A drop on the origin redraws the piece where it was; any other target goes through PlayMove.
  if (FDragTo == FDragFrom) DrawPiece(FDragFrom, Squares[Ord(FDragFrom)]);
  else PlayMove(FDragFrom, FDragTo);
}

void TChessBrd::DragCanceled() {
  TGraphicControl::DragCanceled();
  FDragImages.EndDrag();
  DrawPiece(FDragFrom, Squares[Ord(FDragFrom)]);
  if (OnIllegalMove) OnIllegalMove(this, FDragFrom);
}

void TChessBrd::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!Resizable) return;
  const TCursor Now = Cursor();
  // The cursor is saved only when it is not a sizing cursor, so leaving the grip restores the
  // cursor in use before.
  if (Now != TCursor::crSizeNS && Now != TCursor::crSizeNWSE && Now != TCursor::crSizeWE) FSavedCursor = Now;
  // The grip is the GripSize square at the bottom-right corner. Pressing the left button inside it
  // starts resizing, which lasts until MouseUp.
  if (X >= Width() - GripSize && X <= Width() && Y >= Height() - GripSize && Y <= Height()) {
    SetCursor(TCursor::crSizeNWSE);
    if (Shift & ssLeft) FResizing = true;
  } else if (!FResizing) {
    SetCursor(FSavedCursor);
  }
  if (FResizing) {
    // The larger of the two coordinates sets the new width, kept within the resize bounds; Paint
    // makes the height match.
    const int Size = std::clamp(std::max(X, Y), FResizeMinSize, FResizeMaxSize);
    if (Size != Width()) SetWidth(Size);
  }
}

void TChessBrd::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  FResizing = false;
}

void TChessBrd::Click() { TGraphicControl::Click(); }

// --- outside engine polling --------------------------------------------------------------------

void TChessBrd::WndProc(const SDL_Event& Message) {
  TGraphicControl::WndProc(Message);
  // The outside engine is polled after every message as well as at timer ticks.
  PollCustomEngine();
}

void TChessBrd::PollCustomEngine() {
  // Nothing runs while FBusy is set, so after StopThinking the polling waits until StartNewGame or
  // PlayMove clears the flag.
  if (CustomEngine && !FBusy && ComputerToMove()) StartThinking();
}

}  // namespace zelvo
