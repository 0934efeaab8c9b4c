// The board's two-dimensional view, read back from its canvas and from its form's window.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/os/Forms.h"
#include "platform/os/Thread.h"
#include "tests/chess/ChessBrdTestSupport.h"

namespace zelvo::test {
namespace {

constexpr TColor Dark = clGray;
constexpr TColor Light = clSilver;

// The pixel near the top-left corner of the square in screen column c, row r, where no piece lies.
TColor CornerOf(const TChessBrd& B, int Column, int Row) {
  return B.Canvas().Pixel(B.OriginX() + Column * B.SizeOfSquare() + 2, B.OriginY() + Row * B.SizeOfSquare() + 2);
}

// Pixels of square s on the canvas that are exactly Colour.
int CountIn(const TChessBrd& B, Square S, TColor Colour) {
  int X = 0, Y = 0, Count = 0;
  B.SquareOrigin(S, X, Y);
  for (int y = Y; y < Y + B.SizeOfSquare(); ++y)
    for (int x = X; x < X + B.SizeOfSquare(); ++x) Count += B.Canvas().Pixel(x, y) == Colour;
  return Count;
}

// Pixels of a canvas rectangle that are brighter than mid-grey.
int BrightIn(const TCanvas& C, int X0, int Y0, int X1, int Y1) {
  int Count = 0;
  for (int y = Y0; y < Y1; ++y)
    for (int x = X0; x < X1; ++x) Count += (C.Pixel(x, y) & 0xFF) > 0x80;
  return Count;
}

TEST(ChessBrdView, SquareFromPointFindsTheSquareUnderAPixel) {
  struct Case {
    bool WhiteOnTop;
    int X, Y;
    Square Expected;
  };
  const Case Cases[] = {
      {false, 24, 24, Square::A8},        {false, 63, 63, Square::A8},
      {false, 64, 24, Square::B8},        {false, 24 + 319, 24 + 319, Square::H1},
      {false, 24 + 4 * 40, 24 + 6 * 40, Square::E2},
      {true, 24, 24, Square::H1},         {true, 24 + 319, 24 + 319, Square::A8},
      {true, 24 + 4 * 40, 24 + 6 * 40, Square::D7},
      {false, 23, 100, Square::None},     {false, 100, 23, Square::None},
      {false, 24 + 320, 100, Square::None}, {false, 100, 24 + 320, Square::None},
      {true, 24 + 320, 24 + 320, Square::None},
  };
  TChessBrd B(nullptr);
  for (const Case& C : Cases) {
    B.SetWhiteOnTop(C.WhiteOnTop);
    EXPECT_EQ(B.SquareFromPoint(C.X, C.Y), C.Expected) << C.X << "," << C.Y << (C.WhiteOnTop ? " white on top" : "");
  }
}

TEST(ChessBrdView, PaintSquaresTheBoardFromTheMeanOfWidthAndHeight) {
  TChessBrd B(nullptr);
  B.SetWidth(400);
  B.SetHeight(300);
  B.Paint();
  EXPECT_EQ(B.SizeOfSquare(), 37);
  EXPECT_EQ(B.Width(), 344);
  EXPECT_EQ(B.Height(), 344);
  EXPECT_EQ(B.Canvas().Width(), 344);
  EXPECT_EQ(B.Canvas().Height(), 344);
  // The border's last pixel and the last square's.
  EXPECT_EQ(B.Canvas().Pixel(343 - 2, 343 - 2), clBlack);
  EXPECT_EQ(B.Canvas().Pixel(24 + 8 * 37 - 3, 24 + 8 * 37 - 3), Light);  // h1
}

TEST(ChessBrdView, SquaresTakeTheirColoursInBothOrientations) {
  struct Case {
    bool WhiteOnTop;
    Square S;
    int Column, Row;
    TColor Expected;
  };
  const Case Cases[] = {
      {false, Square::A1, 0, 7, Dark}, {false, Square::H1, 7, 7, Light},
      {false, Square::A8, 0, 0, Light}, {false, Square::H8, 7, 0, Dark},
      {true, Square::A1, 7, 0, Dark},  {true, Square::H1, 0, 0, Light},
      {true, Square::A8, 7, 7, Light}, {true, Square::H8, 0, 7, Dark},
  };
  for (const Case& C : Cases) {
    TChessBrd B(nullptr);
    B.SetWhiteOnTop(C.WhiteOnTop);
    B.Paint();
    EXPECT_EQ(CornerOf(B, C.Column, C.Row), C.Expected) << Name(C.S) << (C.WhiteOnTop ? " white on top" : "");
    int X = 0, Y = 0;
    B.SquareOrigin(C.S, X, Y);
    EXPECT_EQ(X, B.OriginX() + C.Column * 40);
    EXPECT_EQ(Y, B.OriginY() + C.Row * 40);
  }
}

TEST(ChessBrdView, PiecesAreDrawnInTheirSquares) {
  TChessBrd B(nullptr);
  B.Paint();
  // White's king is white in a black outline, Black's is black; an empty square holds its colour.
  EXPECT_GT(CountIn(B, Square::E1, clWhite), 100);
  EXPECT_GT(CountIn(B, Square::E1, clBlack), 20);
  EXPECT_GT(CountIn(B, Square::E8, clBlack), 200);
  EXPECT_EQ(CountIn(B, Square::E4, Light), 40 * 40);
  EXPECT_EQ(CountIn(B, Square::E5, Dark), 40 * 40);
  // Every piece letter has an image; anything else has none.
  for (char P : std::string("PNBRQKpnbrqk")) EXPECT_GE(B.PieceImageIndex(P), 0) << P;
  EXPECT_EQ(B.PieceImageIndex(' '), -1);
  EXPECT_EQ(B.PieceImageIndex('\0'), -1);
  EXPECT_EQ(B.PieceImageIndex('x'), -1);
}

TEST(ChessBrdView, TheDefaultSetShowsWhitePiecesLightAndBlackOnesDarkEachInADarkOutline) {
  // Squares of colours no grey piece pixel has, so that what differs from its square is the piece.
  constexpr TColor Red = 0x0000FF, Blue = 0xFF0000;
  TChessBrd B(nullptr);
  B.SetSquareColorLight(Red);
  B.SetSquareColorDark(Blue);
  B.Paint();
  const TCanvas& C = B.Canvas();
  const struct {
    Square S;
    const char* Name;
  } Pieces[] = {{Square::E2, "White pawn"}, {Square::B1, "White knight"}, {Square::C1, "White bishop"},
                {Square::A1, "White rook"}, {Square::D1, "White queen"},  {Square::E1, "White king"},
                {Square::E7, "Black pawn"}, {Square::B8, "Black knight"}, {Square::C8, "Black bishop"},
                {Square::A8, "Black rook"}, {Square::D8, "Black queen"},  {Square::E8, "Black king"}};
  for (const auto& P : Pieces) {
    const bool White = P.Name[0] == 'W';
    int X0 = 0, Y0 = 0;
    B.SquareOrigin(P.S, X0, Y0);
    const TColor Ground = C.Pixel(X0, Y0);
    auto OnPiece = [&](int X, int Y) { return C.Pixel(X, Y) != Ground; };
    int Inside = 0, Light = 0, Dark = 0, Rim = 0, DarkRim = 0;
    for (int Y = Y0 + 1; Y < Y0 + 39; ++Y)
      for (int X = X0 + 1; X < X0 + 39; ++X) {
        if (!OnPiece(X, Y)) continue;
        const int Value = int(C.Pixel(X, Y) & 0xFF);
        if (!OnPiece(X - 1, Y) || !OnPiece(X + 1, Y) || !OnPiece(X, Y - 1) || !OnPiece(X, Y + 1)) {
          ++Rim;
          DarkRim += Value <= 0x40;
        } else {
          ++Inside;
          Light += Value > 0x80;
          Dark += Value < 0x80;
        }
      }
    ASSERT_GT(Inside, 100) << P.Name;
    // Inside its rim a piece is mostly of its colour; the rim is dark, to show on either square.
    EXPECT_GE((White ? Light : Dark) * 20, Inside * 13) << P.Name << ": " << Light << " light, " << Dark << " dark of "
                                                       << Inside;
    EXPECT_GE(DarkRim * 20, Rim * 19) << P.Name << ": " << DarkRim << " dark of " << Rim << " rim pixels";
  }
}

TEST(ChessBrdView, BoardLinesAndTiledSquares) {
  TChessBrd B(nullptr);
  B.SetPosition("");
  B.SetBoardLines(true);
  B.SetLineStyle(TPen{0x0000FF, 1, TPenStyle::psSolid});
  const TBitmap Tile{2, 1, {0x00FF00, 0xFF0000}};
  B.SetSquareDark(Tile);
  B.Paint();
  const TCanvas& C = B.Canvas();
  // A line runs down the first pixel column of every square but the first, from top to bottom.
  for (int y = 24; y < 24 + 320; y += 37) EXPECT_EQ(C.Pixel(24 + 40, y), 0x0000FFu) << y;
  EXPECT_EQ(C.Pixel(24 + 39, 30), Light);
  // Dark squares repeat the tile from the control's corner: even columns green, odd ones blue.
  EXPECT_EQ(C.Pixel(24 + 40 + 2, 30), 0x00FF00u);  // b8 at x = 66
  EXPECT_EQ(C.Pixel(24 + 40 + 3, 30), 0xFF0000u);
}

TEST(ChessBrdView, CoordinatesAreWrittenInTheBorder) {
  TChessBrd Plain(nullptr);
  Plain.Paint();
  EXPECT_EQ(BrightIn(Plain.Canvas(), 1, 1, 23, 367), 0);

  TChessBrd Normal(nullptr), Flipped(nullptr);
  const CoordSet All = CoordBit(DisplayCoord::West) | CoordBit(DisplayCoord::North) | CoordBit(DisplayCoord::East) |
                       CoordBit(DisplayCoord::South);
  Normal.SetDisplayCoords(All);
  Flipped.SetDisplayCoords(All);
  Flipped.SetWhiteOnTop(true);
  Normal.Paint();
  Flipped.Paint();
  const TCanvas& N = Normal.Canvas();
  const TCanvas& F = Flipped.Canvas();
  for (int i = 0; i < 8; ++i) {
    const int A = 24 + i * 40, Z = A + 40;
    EXPECT_GT(BrightIn(N, 1, A, 23, Z), 5) << "west " << i;
    EXPECT_GT(BrightIn(N, 345, A, 367, Z), 5) << "east " << i;
    EXPECT_GT(BrightIn(N, A, 1, Z, 23), 5) << "north " << i;
    EXPECT_GT(BrightIn(N, A, 345, Z, 367), 5) << "south " << i;
  }
  // Flipped, the letters read HGFEDCBA and the numbers 1 to 8 from the top: the first column's
  // letter is the one the normal board writes over its last column, and so on.
  for (int i = 0; i < 8; ++i) {
    const int A = 24 + i * 40, Mirror = 24 + (7 - i) * 40;
    for (int d = 0; d < 40; ++d)
      for (int e = 1; e < 23; ++e) {
        ASSERT_EQ(F.Pixel(A + d, e), N.Pixel(Mirror + d, e)) << "letter " << i;
        ASSERT_EQ(F.Pixel(e, A + d), N.Pixel(e, Mirror + d)) << "number " << i;
      }
  }
}

TEST(ChessBrdView, CustomPieceSetsAreTakenWhenValid) {
  TChessBrd B(nullptr);
  EXPECT_EQ(B.DragImages().Width(), 40);
  // A 360 x 240 set: red images behind black masks, 60-pixel cells.
  TBitmap Set{360, 240, std::vector<uint32_t>(360 * 240, 0x0000FF)};
  for (int Row : {1, 3})
    for (int y = Row * 60; y < Row * 60 + 60; ++y)
      for (int x = 0; x < 360; ++x) Set.Pixels[static_cast<size_t>(y) * 360 + x] = clBlack;
  B.SetCustomPieceSet(Set);
  EXPECT_EQ(B.DragImages().Width(), 60);
  B.Paint();
  // A 60-pixel piece covers its 40-pixel square and spills 10 pixels beyond it.
  EXPECT_EQ(CountIn(B, Square::E1, 0x0000FF), 40 * 40);
  EXPECT_EQ(B.Canvas().Pixel(24 + 4 * 40 - 10, 24 + 7 * 40 + 20), 0x0000FFu);

  B.SetCustomPieceSet(TBitmap{240, 240, std::vector<uint32_t>(240 * 240, clWhite)});
  EXPECT_EQ(B.DragImages().Width(), 60);
  EXPECT_EQ(B.CustomPieceSet().Width, 360);
  B.SetCustomPieceSet(TBitmap{360, 240, {}});  // pixels missing: no set either
  EXPECT_EQ(B.CustomPieceSet().Width, 360);

  B.SetCustomPieceSet(TBitmap{});
  EXPECT_TRUE(B.CustomPieceSet().Empty());
  EXPECT_EQ(B.DragImages().Width(), 40);
  B.Paint();
  EXPECT_GT(CountIn(B, Square::E1, clWhite), 100);
}

TEST(ChessBrdView, AGameBoardThatMayNotPaintDrawsNothing) {
  TChessBrd B(nullptr);
  B.PaintDisabled = true;
  B.AnimateMoves = false;
  int Paints = 0;
  B.OnPaint = [&Paints](TObject*) { ++Paints; };
  B.Paint();
  EXPECT_TRUE(B.Canvas().Empty());
  EXPECT_EQ(Paints, 0);
  EXPECT_TRUE(B.PlayMove(Square::E2, Square::E4));
  EXPECT_TRUE(B.Canvas().Empty());
  EXPECT_EQ(Paints, 1);  // DoMove's own
}

// Records where the moving image is each time the board shows itself.
class TRecordingBoard : public TChessBrd {
public:
  using TChessBrd::TChessBrd;
  void Present() override {
    if (DragImages().DragVisible()) Steps.push_back(DragImages().DragPosition());
    TChessBrd::Present();
  }
  std::vector<TPoint> Steps;
};

TEST(ChessBrdView, AnimationGlidesPixelByPixel) {
  TRecordingBoard B(nullptr);
  B.Paint();
  ASSERT_TRUE(B.PlayMove(Square::E2, Square::E4));
  // The first picture at e2's origin, then one a pixel: max(|dx|, |dy|) steps.
  ASSERT_EQ(B.Steps.size(), 1u + 80u);
  EXPECT_EQ(B.Steps.front(), (TPoint{24 + 160, 24 + 240}));
  EXPECT_EQ(B.Steps.back(), (TPoint{24 + 160, 24 + 160}));
  for (size_t i = 1; i < B.Steps.size(); ++i) EXPECT_EQ(B.Steps[i].Y, B.Steps[i - 1].Y - 1);
  EXPECT_FALSE(B.DragImages().Dragging());

  // Black's knight g8-f6: along the row to f's column first, then down that column.
  B.Steps.clear();
  ASSERT_TRUE(B.PlayMove(Square::G8, Square::F6));
  ASSERT_EQ(B.Steps.size(), 1u + 40u + 80u);
  for (size_t i = 0; i <= 40; ++i) EXPECT_EQ(B.Steps[i], (TPoint{24 + 240 - static_cast<int>(i), 24})) << i;
  for (size_t i = 41; i < B.Steps.size(); ++i) EXPECT_EQ(B.Steps[i], (TPoint{24 + 200, 24 + static_cast<int>(i) - 40})) << i;

  // A diagonal steps both axes together.
  B.Steps.clear();
  ASSERT_TRUE(B.PlayMove(Square::F1, Square::C4));
  ASSERT_EQ(B.Steps.size(), 1u + 120u);
  for (size_t i = 1; i < B.Steps.size(); ++i) {
    EXPECT_EQ(B.Steps[i].X, B.Steps[i - 1].X - 1);
    EXPECT_EQ(B.Steps[i].Y, B.Steps[i - 1].Y - 1);
  }
}

// A shown form with the board on it, driven by SDL events on its window.
class ChessBrdWindow : public ::testing::Test {
protected:
  void SetUp() override {
    // The window's pixels in plain memory, not a GL texture: the test reads them back.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    Form = std::make_unique<TForm>(nullptr);
    ASSERT_TRUE(Form->CreateHandle("Board", 0, 0, 600, 600, 0)) << SDL_GetError();
    Board = NewComponent<TChessBrd>(Form.get());
    Board->SetParent(Form.get());
    Board->AnimateMoves = false;
    Board->OnIllegalMove = [this](TObject*, Square S) { Illegal.push_back(S); };
    Board->OnLegalMove = [this](TObject*, Square From, Square To) { Legal.push_back(Name(From) + Name(To)); };
    Form->Show();
    Pump();
  }
  void TearDown() override {
    Form.reset();
    Pump();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  void Pump() {
    CheckSynchronize();
    SDL_Event E;
    while (SDL_PollEvent(&E)) DispatchEvent(E);
  }
  void Mouse(uint32_t Type, int X, int Y, bool Held) {
    SDL_Event E{};
    E.type = Type;
    if (Type == SDL_MOUSEMOTION) {
      E.motion.windowID = Form->WindowID();
      E.motion.x = X, E.motion.y = Y;
      E.motion.state = Held ? SDL_BUTTON_LMASK : 0;
    } else {
      E.button.windowID = Form->WindowID();
      E.button.button = SDL_BUTTON_LEFT;
      E.button.state = Type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      E.button.x = X, E.button.y = Y;
    }
    SDL_PushEvent(&E);
    Pump();
  }
  TPoint Centre(Square S) const {
    int X = 0, Y = 0;
    Board->SquareOrigin(S, X, Y);
    return {X + 20, Y + 20};
  }
  // Presses on one square, moves in a few steps to another and lets go.
  void Drag(Square From, Square To, std::function<void()> Midway = {}) {
    const TPoint A = Centre(From), B = Centre(To);
    Mouse(SDL_MOUSEBUTTONDOWN, A.X, A.Y, true);
    for (int i = 1; i <= 4; ++i) {
      Mouse(SDL_MOUSEMOTION, A.X + (B.X - A.X) * i / 4 + (i < 4 ? 8 : 0), A.Y + (B.Y - A.Y) * i / 4 + (i < 4 ? 8 : 0), true);
      if (i == 2 && Midway) Midway();
    }
    Mouse(SDL_MOUSEBUTTONUP, B.X, B.Y, false);
  }
  // The window's colour at (X, Y).
  TColor Shown(int X, int Y) const {
    SDL_Surface* S = SDL_GetWindowSurface(Form->Handle());
    uint32_t Word = 0;
    SDL_LockSurface(S);
    Word = static_cast<const uint32_t*>(S->pixels)[static_cast<size_t>(Y) * (S->pitch / 4) + X];
    SDL_UnlockSurface(S);
    uint8_t R = 0, G = 0, B = 0;
    SDL_GetRGB(Word, S->format, &R, &G, &B);
    return R | (G << 8) | (uint32_t{B} << 16);
  }
  // Pixels of the window's rectangle from (X0, Y0) to before (X1, Y1) that are exactly Colour.
  int ShownCountIn(int X0, int Y0, int X1, int Y1, TColor Colour) const {
    int Count = 0;
    for (int y = Y0; y < Y1; ++y)
      for (int x = X0; x < X1; ++x) Count += Shown(x, y) == Colour;
    return Count;
  }
  // The same in a square of a square's size at (X, Y).
  int ShownCountAt(int X, int Y, TColor Colour) const {
    return ShownCountIn(X, Y, X + Board->SizeOfSquare(), Y + Board->SizeOfSquare(), Colour);
  }
  int ShownCount(Square S, TColor Colour) const {
    int X = 0, Y = 0;
    Board->SquareOrigin(S, X, Y);
    return ShownCountAt(X, Y, Colour);
  }

  std::unique_ptr<TForm> Form;
  TChessBrd* Board = nullptr;
  std::vector<Square> Illegal;
  std::vector<std::string> Legal;
};

TEST_F(ChessBrdWindow, AShownBoardDrawsItselfInItsWindow) {
  EXPECT_EQ(Shown(2, 2), clBlack);
  EXPECT_EQ(Shown(24 + 2, 24 + 2), Light);  // a8
  EXPECT_EQ(Shown(24 + 2, 24 + 7 * 40 + 2), Dark);  // a1
  EXPECT_GT(ShownCount(Square::E1, clWhite), 100);
}

TEST_F(ChessBrdWindow, ALegalDropPlaysTheMove) {
  bool ImageFollowed = false;
  Drag(Square::E2, Square::E4, [&] {
    // Midway the from square is empty (where the pawn's image, which reaches into it, leaves it) and
    // the image hangs under the mouse.
    const TPoint P = Board->DragImages().DragPosition();
    int X = 0, Y = 0;
    Board->SquareOrigin(Square::E2, X, Y);
    const int Size = Board->SizeOfSquare(), Below = std::max(Y, P.Y + Size);
    ImageFollowed = Board->DragImages().DragVisible() && Below < Y + Size &&
                    ShownCountIn(X, Below, X + Size, Y + Size, clWhite) == 0 && ShownCountAt(P.X, P.Y, clWhite) > 100;
  });
  EXPECT_TRUE(ImageFollowed);
  EXPECT_EQ(Legal, (std::vector<std::string>{"e2e4"}));
  EXPECT_TRUE(Illegal.empty());
  EXPECT_EQ(Board->Squares[Ord(Square::E4)], 'P');
  EXPECT_FALSE(Board->DragImages().DragVisible());
  EXPECT_GT(ShownCount(Square::E4, clWhite), 100);
  EXPECT_EQ(ShownCount(Square::E2, clWhite), 0);
}

TEST_F(ChessBrdWindow, AnIllegalDropIsRefused) {
  const std::string Before = Board->Position();
  Drag(Square::E2, Square::E5);
  EXPECT_EQ(Illegal, (std::vector<Square>{Square::E2}));
  EXPECT_TRUE(Legal.empty());
  EXPECT_EQ(Board->Position(), Before);
  EXPECT_GT(ShownCount(Square::E2, clWhite), 100);
  EXPECT_EQ(ShownCount(Square::E5, clWhite), 0);
}

TEST_F(ChessBrdWindow, ADropOnItsOwnSquareRaisesNothing) {
  const std::string Before = Board->Position();
  Drag(Square::E2, Square::E2);
  EXPECT_TRUE(Illegal.empty());
  EXPECT_TRUE(Legal.empty());
  EXPECT_EQ(Board->Position(), Before);
  EXPECT_GT(ShownCount(Square::E2, clWhite), 100);
}

TEST_F(ChessBrdWindow, NoDragStartsInTheBorderOrBelowTheThreshold) {
  // A press in the border, dragged over the board, moves nothing.
  Mouse(SDL_MOUSEBUTTONDOWN, 10, 24 + 6 * 40 + 20, true);
  Mouse(SDL_MOUSEMOTION, 24 + 4 * 40 + 20, 24 + 4 * 40 + 20, true);
  Mouse(SDL_MOUSEBUTTONUP, 24 + 4 * 40 + 20, 24 + 4 * 40 + 20, false);
  // A press on a piece that moves less than the threshold is a click.
  const TPoint E2 = Centre(Square::E2);
  Mouse(SDL_MOUSEBUTTONDOWN, E2.X, E2.Y, true);
  Mouse(SDL_MOUSEMOTION, E2.X + DragThreshold - 1, E2.Y, true);
  EXPECT_FALSE(Board->DragImages().Dragging());
  Mouse(SDL_MOUSEBUTTONUP, E2.X + DragThreshold - 1, E2.Y, false);
  EXPECT_TRUE(Illegal.empty());
  EXPECT_TRUE(Legal.empty());
}

TEST_F(ChessBrdWindow, TheGripResizesTheBoard) {
  Board->Resizable = true;
  Mouse(SDL_MOUSEMOTION, 365, 365, false);
  EXPECT_EQ(Board->Cursor(), TCursor::crSizeNWSE);
  Mouse(SDL_MOUSEBUTTONDOWN, 365, 365, true);
  // The grip is taken by a move with the button held, still inside it.
  Mouse(SDL_MOUSEMOTION, 366, 366, true);
  for (int X = 380; X <= 540; X += 40) Mouse(SDL_MOUSEMOTION, X, X, true);
  Mouse(SDL_MOUSEBUTTONUP, 540, 540, false);
  EXPECT_GT(Board->Width(), 368);
  EXPECT_EQ(Board->Width(), Board->Height());
  EXPECT_EQ(Board->Width(), 8 * Board->SizeOfSquare() + 48);
  // The window shows the bigger board: its h1 lies beyond the old board's edge.
  const int H1 = 24 + 7 * Board->SizeOfSquare() + 2;
  EXPECT_GT(H1, 368);
  EXPECT_EQ(Shown(H1, H1), Light);
  Mouse(SDL_MOUSEMOTION, 100, 100, false);
  EXPECT_EQ(Board->Cursor(), TCursor::crDefault);
}

TEST_F(ChessBrdWindow, WindowMessagesAskAnOutsideEngineAgain) {
  int Asked = 0;
  Board->CustomEngine = true;
  Board->OnCalculateMove = [&Asked](TObject*, Square&, Square&) { ++Asked; };  // no move found
  Board->SetComputerPlaysWhite(true);
  Board->StartNewGame();
  EXPECT_EQ(Asked, 1);
  // The window's own events (exposure, focus, the first paint) come when the desktop sends them
  // and ask too, so only a rise is certain.
  const int Before = Asked;
  for (int I = 0; I < 5 && Asked == Before; ++I) Mouse(SDL_MOUSEMOTION, 5 + I, 5, false);
  EXPECT_GT(Asked, Before);
  // Once it is Black's turn the computer has nothing to play.
  Board->SetComputerPlaysWhite(false);
  Board->PlayMove(Square::E2, Square::E4);
  const int AtBlacksTurn = Asked;
  Mouse(SDL_MOUSEMOTION, 6, 6, false);
  EXPECT_EQ(Asked, AtBlacksTurn);
}

// The board's own thread, at work on White's move when an outside engine takes over, plays nothing
// into the outside engine's game.
TEST_F(ChessBrdWindow, TheBoardsOwnThreadPlaysNothingForAnOutsideEngine) {
  int Asked = 0;
  Board->SetSearchDepth(1);
  Board->SetComputerPlaysWhite(true);
  Board->CustomEngine = true;
  Board->OnCalculateMove = [&Asked](TObject*, Square&, Square&) { ++Asked; };  // no move found
  Board->StartNewGame();
  EXPECT_EQ(Asked, 1);
  // Long enough for the thread's search of one ply to end and its move to be served.
  for (int I = 0; I < 100 && Board->WhiteToMove(); ++I) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(Board->WhiteToMove());
  EXPECT_TRUE(Legal.empty()) << Legal.front();
}

TEST_F(ChessBrdWindow, TheGameBoardDrawsNothingInItsWindow) {
  TChessBrd* Game = NewComponent<TChessBrd>(Form.get());
  Game->PaintDisabled = true;
  Game->SetLeft(400);
  Game->SetParent(Form.get());
  Game->Invalidate();
  EXPECT_TRUE(Game->Canvas().Empty());
  EXPECT_EQ(Shown(400 + 30, 30), clBlack);
}

}  // namespace
}  // namespace zelvo::test
