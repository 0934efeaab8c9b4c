/*
 * Checks a new board's property values and how each setter treats bad input: it clamps the value,
 * refuses it and keeps the old one, or pads and cuts position text. It also covers the geometry
 * that follows from square and border sizes, the square arithmetic helpers, and when an outside
 * engine's OnCalculateMove is called.
 */
#include <gtest/gtest.h>

#include "tests/chess/ChessBrdTestSupport.h"

namespace zelvo::test {
namespace {

TEST(ChessBrdProperties, DefaultsAfterCreate) {
  TChessBrd B(nullptr);
  // Squares keeps a '_' just before the board's squares and a '\0' just after them.
  EXPECT_EQ(B.Squares[0], '_');
  EXPECT_EQ(B.Squares[65], '\0');
  // Position lists a8 to h8 first and h1 last, so Black's pieces open the text.
  EXPECT_EQ(B.Position(), "rnbqkbnrpppppppp" + std::string(32, ' ') + "PPPPPPPPRNBQKBNR");
  EXPECT_TRUE(B.WhiteToMove());
  EXPECT_EQ(B.CurrentMove(), 1);
  EXPECT_EQ(B.CastlingAllowed(), AllCastling);
  EXPECT_EQ(B.EnPassant(), Square::None);
  EXPECT_EQ(B.SearchDepth(), 1);
  EXPECT_FALSE(B.Thinking());
  EXPECT_EQ(B.SizeOfSquare(), 40);
  EXPECT_EQ(B.SizeOfBorder(), 24);
  // 368 is 8 squares of 40 plus two borders of 24.
  EXPECT_EQ(B.Width(), 368);
  EXPECT_EQ(B.Height(), 368);
  EXPECT_EQ(B.SquareColorDark(), 0x808080u);
  EXPECT_EQ(B.SquareColorLight(), 0xC0C0C0u);
  EXPECT_EQ(B.CoordFont(), (TFont{"Arial", 7, clWhite, TFontPitch::fpDefault}));
  EXPECT_EQ(B.ResizeMinSize(), 100);
  EXPECT_EQ(B.ResizeMaxSize(), 1000);
  EXPECT_TRUE(B.AnimateMoves);
  EXPECT_EQ(B.ThinkingPriority(), TThreadPriority::tpNormal);
  EXPECT_EQ(B.Version(), "");
}

TEST(ChessBrdProperties, SearchDepthIsClamped) {
  // Depth is held between 1 and 8: 0 and -5 read 1, while 9 and 1000 read 8.
  const std::pair<int, int> Cases[] = {{0, 1}, {-5, 1}, {1, 1}, {5, 5}, {8, 8}, {9, 8}, {1000, 8}};
  for (auto [Written, Read] : Cases) {
    TChessBrd B(nullptr);
    B.SetSearchDepth(Written);
    EXPECT_EQ(B.SearchDepth(), Read) << Written;
  }
}

TEST(ChessBrdProperties, EnPassantTakesOnlyThirdAndSixthRanks) {
  const std::pair<Square, Square> Cases[] = {
      {Square::E6, Square::E6}, {Square::A6, Square::A6}, {Square::H3, Square::H3}, {Square::E4, Square::D6},
      {Square::None, Square::D6}, {Square::H7, Square::D6}, {static_cast<Square>(99), Square::D6}};
  for (auto [Written, Read] : Cases) {
    TChessBrd B(nullptr);
    // D6 is set first so that a refused write shows as D6 still there. None is refused like E4, H7
    // and 99, so writing it does not clear the square.
    B.SetEnPassant(Square::D6);
    B.SetEnPassant(Written);
    EXPECT_EQ(B.EnPassant(), Read) << Ord(Written);
  }
}

TEST(ChessBrdProperties, PositionText) {
  const std::string Initial = TChessBrd(nullptr).Position();
  struct Case {
    std::string Written, Read;
  };
  // Text is read square by square from a8. Letters that are not pieces become empty squares, an
  // embedded '\0' ends the text, short text is padded with empty squares and long text is cut at
  // 64. "init" and the mixed-case "NeWgAmE" both restore the initial position.
  const Case Cases[] = {
      {"init", Initial},
      {"NeWgAmE", Initial},
      {"rnbqkbnrpp", "rnbqkbnrpp" + std::string(54, ' ')},
      {"KxxQ", "K  Q" + std::string(60, ' ')},
      {std::string("kq\0Q", 4), "kq" + std::string(62, ' ')},
      {std::string(70, 'P'), std::string(64, 'P')},
      {"", std::string(64, ' ')},
  };
  for (const Case& C : Cases) {
    TChessBrd B(nullptr);
    B.SetPosition("8");  // something other than the initial position first
    B.SetPosition(C.Written);
    EXPECT_EQ(B.Position(), C.Read) << C.Written;
  }
}

TEST(ChessBrdProperties, PositionLeavesTheRestOfTheGameAlone) {
  TChessBrd B(nullptr);
  ASSERT_TRUE(Play(B, "e2e4 e7e5 g1f3"));
  B.SetPosition("init");
  // Three plies leave Black to move in move 2, and replacing the pieces keeps both.
  EXPECT_FALSE(B.WhiteToMove());
  EXPECT_EQ(B.CurrentMove(), 2);
}

TEST(ChessBrdProperties, ResizeLimitsStayOrdered) {
  TChessBrd B(nullptr);
  B.SetResizeMinSize(2000);
  // A minimum of 2000 reads 1000, the current maximum. A maximum of 50 then reads 1000, the
  // minimum, so each limit stays on its side of the other.
  EXPECT_EQ(B.ResizeMinSize(), 1000);
  B.SetResizeMaxSize(50);
  EXPECT_EQ(B.ResizeMaxSize(), 1000);
  B.SetResizeMinSize(200);
  B.SetResizeMaxSize(300);
  EXPECT_EQ(B.ResizeMinSize(), 200);
  EXPECT_EQ(B.ResizeMaxSize(), 300);
}

TEST(ChessBrdProperties, SquareAndBorderSizesSetTheWidth) {
  TChessBrd B(nullptr);
  B.SetSizeOfSquare(50);
  EXPECT_EQ(B.Width(), 8 * 50 + 2 * 24);
  B.SetSizeOfBorder(10);
  EXPECT_EQ(B.Width(), 8 * 50 + 2 * 10);
  EXPECT_EQ(B.OriginX(), 10);
  EXPECT_EQ(B.OriginY(), 10);
}

TEST(ChessBrdProperties, SquareArithmetic) {
  EXPECT_EQ(TChessBrd::FileOf(Square::A8), 1);
  EXPECT_EQ(TChessBrd::RankOf(Square::A8), 8);
  EXPECT_EQ(TChessBrd::FileOf(Square::H1), 8);
  EXPECT_EQ(TChessBrd::RankOf(Square::H1), 1);
  EXPECT_EQ(TChessBrd::MakeSquare(5, 2), Square::E2);
  EXPECT_EQ(TChessBrd::MakeSquare(0, 2), Square::None);
  EXPECT_EQ(TChessBrd::MakeSquare(5, 9), Square::None);
  TChessBrd B(nullptr);
  // PieceSide gives 1 for White, 0 for Black and -1 for an empty square.
  EXPECT_EQ(B.PieceSide(Square::E1), 1);
  EXPECT_EQ(B.PieceSide(Square::E8), 0);
  EXPECT_EQ(B.PieceSide(Square::E4), -1);
}

TEST(ChessBrdProperties, OutsideEngineIsAskedWhenItsSideIsToMove) {
  TChessBrd B(nullptr);
  B.CustomEngine = true;
  B.SetComputerPlaysWhite(true);
  int Asked = 0;
  std::vector<std::string> Failed;
  std::string Answer = "e2e4";
  B.OnCalculateMove = [&](TObject*, Square& From, Square& To) {
    ++Asked;
    EXPECT_EQ(From, Square::None);
    From = Sq(Answer.substr(0, 2));
    To = Sq(Answer.substr(2, 2));
  };
  B.OnCalculationFailed = [&](TObject*, Square From, Square To) { Failed.push_back(Name(From) + Name(To)); };
  EXPECT_EQ(Asked, 0);  // the writer stops first, which makes the board busy
  // The new game asks the engine at once. Its From arrives as None, and its answer is played,
  // which puts White's pawn on e4.
  B.StartNewGame();
  EXPECT_EQ(Asked, 1);
  EXPECT_EQ(B.Squares[Ord(Square::E4)], 'P');
  Answer = "e4e6";
  // Black's move hands the turn to White, so the engine is asked again. Its illegal answer e4e6
  // goes to OnCalculationFailed, and White stays to move.
  EXPECT_TRUE(B.PlayMove(Sq("e7"), Sq("e5")));
  EXPECT_EQ(Asked, 2);
  EXPECT_EQ(Failed, std::vector<std::string>{"e4e6"});
  // A refused move still asks the engine once more.
  EXPECT_FALSE(B.PlayMove(Sq("d7"), Sq("d5")));  // White is still to move
  EXPECT_EQ(Asked, 3);
}

}  // namespace
}  // namespace zelvo::test
