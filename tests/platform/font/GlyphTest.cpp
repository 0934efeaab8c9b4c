/*
 * Draws single characters and short texts with raster fonts and checks where the ink lands. The
 * checks cover glyph shapes, one cell height for all printable ASCII, additive advances,
 * proportional against monospaced widths, bold, size growth, repeatability, cell clearing,
 * clipping, underline and strike-out, italic lean, antialiasing and eight-bit text. The Glyphs
 * fixture makes a regular Arial of the default 32-pixel height before each test. Most checks
 * compare the ink boxes that InkOf finds on canvases from Drawn, often against the ink of a
 * capital I.
 */
#include <gtest/gtest.h>

#include <set>

#include "FontTestKit.h"

namespace zelvo::font::test {
namespace {

class Glyphs : public ::testing::Test {
protected:
  // An assertion failure here skips the test body, so no test dereferences a null Arial.
  void SetUp() override {
    Arial = Make(Request("Arial"));
    ASSERT_NE(Arial, nullptr);
  }
  // Rows of the cell from the top of "I" (cap height) to its foot (the baseline).
  TInk CapOfI() const { return InkOf(Drawn(*Arial, "I")); }
  std::unique_ptr<TRasterFont> Arial;
};

TEST_F(Glyphs, KnownCharactersHaveInkWhereTheirShapeIs) {
  const TInk Bar = CapOfI();
  ASSERT_FALSE(Bar.Empty());
  // A bar is at least four times as tall as it is wide. At a requested height of 32, its cap must
  // span at least 20 rows.
  EXPECT_GT(Bar.Height(), 4 * Bar.Width()) << "I is a vertical bar";
  EXPECT_GE(Bar.Height(), 20);

  const TInk Dash = InkOf(Drawn(*Arial, "-"));
  ASSERT_FALSE(Dash.Empty());
  EXPECT_GE(Dash.Width(), 2 * Dash.Height()) << "- is a horizontal bar";
  // The dash must lie strictly inside the middle half of the I's rows: below its top quarter and
  // above its bottom quarter.
  EXPECT_GT(Dash.Top, Bar.Top + Bar.Height() / 4) << "- sits at mid height";
  EXPECT_LT(Dash.Bottom, Bar.Bottom - Bar.Height() / 4);

  const TInk Low = InkOf(Drawn(*Arial, "_"));
  EXPECT_GT(Low.Top, Bar.Bottom) << "_ lies below the baseline";
  // Rows are canvas rows and the cell starts at Margin, so Margin plus the cell height is the
  // first row past the cell.
  EXPECT_LT(Low.Bottom, Margin + Arial->TextExtent("_").cy) << "and inside the cell";

  EXPECT_TRUE(InkOf(Drawn(*Arial, " ")).Empty());
  EXPECT_GT(Arial->TextExtent(" ").cx, 0) << "a blank still advances";
}

TEST_F(Glyphs, TheCellIsOneHeightForEveryCharacterAndAdvancesAdd) {
  std::set<int> Heights;
  // Codes 32 through 126 are the 95 printable ASCII characters. The set collapses to one entry
  // only if every cell has the same height.
  for (int Code = 32; Code < 127; ++Code) Heights.insert(Arial->TextExtent(std::string(1, char(Code))).cy);
  ASSERT_EQ(Heights.size(), 1u);
  EXPECT_GT(*Heights.begin(), 32) << "the cell is taller than the character height";
  EXPECT_LT(*Heights.begin(), 40);
  // Advances add up exactly, so a pair such as AV is never drawn closer than its two letters
  // apart.
  EXPECT_EQ(Arial->TextExtent("AV").cx, Arial->TextExtent("A").cx + Arial->TextExtent("V").cx)
      << "no kerning";
  EXPECT_EQ(Arial->TextExtent("").cx, 0);
}

TEST_F(Glyphs, ProportionalFacesVaryInWidthAndMonospacedOnesDoNot) {
  EXPECT_LT(2 * Arial->TextExtent("i").cx, Arial->TextExtent("W").cx);
  auto Courier = Make(Request("Courier New"));
  ASSERT_NE(Courier, nullptr);
  EXPECT_EQ(Courier->TextExtent("i").cx, Courier->TextExtent("W").cx);
}

TEST_F(Glyphs, BoldIsWiderAndDarker) {
  auto Bold = Make(Request("Arial", 32, WeightBold));
  ASSERT_NE(Bold, nullptr);
  EXPECT_GT(Bold->TextExtent("Wand").cx, Arial->TextExtent("Wand").cx);
  const TInk Regular = CapOfI();
  const TInk Heavy = InkOf(Drawn(*Bold, "I"));
  EXPECT_GT(Heavy.Width(), Regular.Width());
  // Sum adds the values of all inked pixels. Bold must hold more than one and a half times the
  // regular ink, with the product taken before the integer division.
  EXPECT_GT(Heavy.Sum, Regular.Sum * 3 / 2);
}

TEST_F(Glyphs, LargerHeightsGiveTallerGlyphsAndCells) {
  int LastInk = 0, LastCell = 0;
  for (int Height : {12, 32, 64}) {
    auto Font = Make(Request("Arial", Height));
    ASSERT_NE(Font, nullptr);
    const int Ink = InkOf(Drawn(*Font, "I")).Height();
    const int Cell = Font->TextExtent("I").cy;
    EXPECT_GT(Ink, LastInk) << Height;
    EXPECT_GT(Cell, LastCell) << Height;
    // Each larger height must grow both the ink and the cell, and the cell is never shorter than
    // the height requested.
    EXPECT_GE(Cell, Height);
    LastInk = Ink;
    LastCell = Cell;
  }
}

TEST_F(Glyphs, SameRequestGivesTheSameBitmap) {
  const std::string Text = "Wag!~ 0";
  auto Again = Make(Request("Arial"));
  ASSERT_NE(Again, nullptr);
  EXPECT_EQ(Again->TextExtent(Text), Arial->TextExtent(Text));
  const TGlyphCanvas First = Drawn(*Arial, Text);
  // A second font built from the same request, and a second drawing with the first font, must both
  // give the first drawing's bytes.
  EXPECT_EQ(Drawn(*Again, Text).Pixels(), First.Pixels());
  EXPECT_EQ(Drawn(*Arial, Text).Pixels(), First.Pixels());
}

TEST_F(Glyphs, DrawingClearsItsCellAndNothingElse) {
  const TTextExtent Cell = Arial->TextExtent(" ");
  TGlyphCanvas Canvas(Cell.cx + 20, Cell.cy + 20);
  // The canvas starts at 255 everywhere, so any pixel the space's cell leaves untouched stays 255.
  // The cell must drop to 0 and the 10-pixel border must stay 255.
  Canvas.Fill(0, 0, Canvas.Width(), Canvas.Height(), 255);
  Arial->TextOut(Canvas, 10, 10, " ");
  for (int Y = 0; Y < Canvas.Height(); ++Y) {
    for (int X = 0; X < Canvas.Width(); ++X) {
      const bool InCell = X >= 10 && X < 10 + Cell.cx && Y >= 10 && Y < 10 + Cell.cy;
      ASSERT_EQ(Canvas.Pixel(X, Y), InCell ? 0 : 255) << X << "," << Y;
    }
  }
}

TEST_F(Glyphs, TextAcrossTheCanvasEdgesIsClipped) {
  TGlyphCanvas Canvas(24, 24);
  // At -20 the text starts above and left of the canvas, and at 20 it runs past the right and
  // bottom edges. Only the parts on the canvas are drawn.
  for (int Position : {-20, 10, 20}) Arial->TextOut(Canvas, Position, Position, "WWW");
  const TInk Ink = InkOf(Canvas);
  EXPECT_FALSE(Ink.Empty());
  // A canvas of zero width and negative height must take a draw without writing. The test then
  // expects Pixel(0, 0) to read 0.
  TGlyphCanvas Empty(0, -5);
  Arial->TextOut(Empty, 0, 0, "W");
  EXPECT_EQ(Empty.Pixel(0, 0), 0);
}

TEST_F(Glyphs, UnderlineLiesBelowTheBaselineAndStrikeOutAcrossTheCapitals) {
  const TInk Cap = CapOfI();
  struct Case {
    bool Underline, StrikeOut;
  };
  for (const Case C : {Case{true, false}, Case{false, true}}) {
    TFontRequest Wanted = Request("Arial");
    Wanted.Underline = C.Underline;
    Wanted.StrikeOut = C.StrikeOut;
    auto Font = Make(Wanted);
    ASSERT_NE(Font, nullptr);
    // Two spaces draw no glyph ink, so any ink found is the line alone.
    const TInk Line = InkOf(Drawn(*Font, "  "));
    ASSERT_FALSE(Line.Empty()) << C.Underline;
    EXPECT_EQ(Line.Left, Margin);
    // The line starts at the text's left edge and is exactly as wide as its advance.
    EXPECT_EQ(Line.Width(), Font->TextExtent("  ").cx) << "the line spans the text";
    EXPECT_LE(Line.Height(), 3);
    if (C.Underline) {
      EXPECT_GT(Line.Top, Cap.Bottom);
    } else {
      EXPECT_GT(Line.Top, Cap.Top + Cap.Height() / 4);
      EXPECT_LT(Line.Bottom, Cap.Bottom - Cap.Height() / 4);
    }
  }
}

// Middle of the ink in the rows Top..Bottom, in sixteenths of a pixel.
int CentreOf(const TGlyphCanvas& Canvas, int Top, int Bottom) {
  // Moment weights each column by its ink, in sixteenths. Ink only in column 10 gives 160 / 1,
  // that is 160, and a row range without ink gives -1.
  int64_t Sum = 0, Moment = 0;
  for (int Y = Top; Y <= Bottom; ++Y)
    for (int X = 0; X < Canvas.Width(); ++X) {
      Sum += Canvas.Pixel(X, Y);
      Moment += int64_t{Canvas.Pixel(X, Y)} * X * 16;
    }
  return Sum ? static_cast<int>(Moment / Sum) : -1;
}

TEST_F(Glyphs, ItalicLeansToTheRight) {
  TFontRequest Wanted = Request("Arial");
  Wanted.Italic = true;
  auto Italic = Make(Wanted);
  ASSERT_NE(Italic, nullptr);
  const auto Lean = [](const TRasterFont& Font) {
    const TGlyphCanvas Canvas = Drawn(Font, "I");
    const TInk Ink = InkOf(Canvas);
    // The centre of the top four rows minus the centre of the bottom four rows is positive when
    // the top lies to the right.
    return CentreOf(Canvas, Ink.Top, Ink.Top + 3) - CentreOf(Canvas, Ink.Bottom - 3, Ink.Bottom);
  };
  EXPECT_GT(Lean(*Italic), 3 * 16);
  EXPECT_LT(std::abs(Lean(*Arial)), 16);
}

TEST_F(Glyphs, AntialiasingGivesGreysAndItsAbsenceOnlyBlackAndWhite) {
  TFontRequest Sharp = Request("Arial");
  Sharp.Antialiased = false;
  auto Mono = Make(Sharp);
  ASSERT_NE(Mono, nullptr);
  const auto Greys = [](const TGlyphCanvas& Canvas) {
    // Only values strictly between 0 and 255 count as greys.
    return std::count_if(Canvas.Pixels().begin(), Canvas.Pixels().end(),
                         [](uint8_t Value) { return Value != 0 && Value != 255; });
  };
  EXPECT_GT(Greys(Drawn(*Arial, "O")), 10);
  const TGlyphCanvas Bare = Drawn(*Mono, "O");
  EXPECT_EQ(Greys(Bare), 0);
  EXPECT_FALSE(InkOf(Bare).Empty());
}

TEST_F(Glyphs, TextsAreReadInTheWesternCodePage) {
  const TInk Plain = InkOf(Drawn(*Arial, "e"));
  const TInk Acute = InkOf(Drawn(*Arial, "\xE9"));  // e with acute
  // The accented letter must rise more than 3 rows above the plain e and end on the same bottom
  // row.
  EXPECT_LT(Acute.Top, Plain.Top - 3);
  EXPECT_EQ(Acute.Bottom, Plain.Bottom);
  const TGlyphCanvas Euro = Drawn(*Arial, "\x80");
  // These two high byte values must not give the same bitmap, and the first must stand taller than
  // a lower-case e.
  EXPECT_NE(Euro.Pixels(), Drawn(*Arial, "\x81").Pixels());
  EXPECT_GT(InkOf(Euro).Height(), Plain.Height());
}

}  // namespace
}  // namespace zelvo::font::test
