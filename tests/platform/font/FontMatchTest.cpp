/*
 * Checks how a font request is matched to an installed face and turned into a size. Known faces
 * resolve to metric-compatible families whatever their letter case. Unknown or empty names fall
 * back to one default family and leave exactly one note. Heights outside the accepted range make
 * no font and leave one note. Point sizes convert to pixel heights with halves rounded away from
 * zero. Each test builds its request with Request, creates the font with Make and collects the
 * notes in a vector it passes in.
 */
#include <gtest/gtest.h>

#include "FontTestKit.h"

namespace zelvo::font::test {
namespace {

TEST(FontMatch, FacesResolveToTheirMetricCompatibleFamilies) {
  struct Case {
    const char* Face;
    int Weight;
    const char* Family;
  };
  // The lower-case "arial" entry expects the same family as "Arial", so face names must match
  // without regard to case.
  const Case Cases[] = {{"Arial", WeightBold, "Liberation Sans"},
                        {"arial", WeightNormal, "Liberation Sans"},
                        {"Times New Roman", WeightNormal, "Liberation Serif"},
                        {"Courier New", WeightNormal, "Liberation Mono"}};
  for (const Case& C : Cases) {
    std::vector<std::string> Notes;
    auto Font = Make(Request(C.Face, 32, C.Weight), &Notes);
    ASSERT_NE(Font, nullptr) << C.Face;
    EXPECT_EQ(Font->Family(), C.Family) << C.Face;
    // A matched face must leave no note. The first note is printed only when one exists, because
    // indexing an empty vector would be out of range.
    EXPECT_TRUE(Notes.empty()) << C.Face << ": " << (Notes.empty() ? "" : Notes[0]);
  }
}

TEST(FontMatch, UnknownFamilyFallsBackToTheDefaultSansWithANote) {
  std::vector<std::string> Notes;
  auto Unknown = Make(Request("Zelvo No Such Face"), &Notes);
  ASSERT_NE(Unknown, nullptr);
  ASSERT_EQ(Notes.size(), 1u);
  // The single note quotes the requested name and also contains the family actually used, so one
  // log line shows both.
  EXPECT_NE(Notes[0].find("\"Zelvo No Such Face\""), std::string::npos) << Notes[0];
  EXPECT_NE(Notes[0].find(Unknown->Family()), std::string::npos) << Notes[0];
  EXPECT_FALSE(InkOf(Drawn(*Unknown, "I")).Empty());

  std::vector<std::string> NoNameNotes;
  // An empty face name is handled like an unknown one: one note and the same fallback family.
  auto NoName = Make(Request(""), &NoNameNotes);
  ASSERT_NE(NoName, nullptr);
  EXPECT_EQ(NoNameNotes.size(), 1u);
  EXPECT_EQ(NoName->Family(), Unknown->Family());
}

TEST(FontMatch, HeightsOutsideTheRangeMakeNoFont) {
  // Zero, a negative height and 4097 are each refused with one note. A height of 1 is still
  // accepted.
  for (int Height : {0, -32, 4097}) {
    std::vector<std::string> Notes;
    EXPECT_EQ(Make(Request("Arial", Height), &Notes), nullptr) << Height;
    EXPECT_EQ(Notes.size(), 1u) << Height;
  }
  EXPECT_NE(Make(Request("Arial", 1)), nullptr);
}

TEST(FontMatch, PointsBecomePixelsAtTheScreenResolution) {
  struct Case {
    int Points, PixelsPerInch, Pixels;
  };
  // With 72 points to the inch, 7 pt at 96 ppi is 9.33 and becomes 9, and 24 pt at 48 ppi is
  // exactly 16. 3 pt at 12 ppi is 0.5 and becomes 1, while -3 pt gives -0.5 and becomes -1, so
  // halves round away from zero.
  const Case Cases[] = {{24, ScreenPixelsPerInch, 32}, {7, 96, 9},  {24, 48, 16},
                        {3, 12, 1 /* half rounds up */}, {-3, 12, -1}, {0, 96, 0}};
  for (const Case& C : Cases)
    EXPECT_EQ(CharHeightOfPoints(C.Points, C.PixelsPerInch), C.Pixels) << C.Points << "@" << C.PixelsPerInch;
}

}  // namespace
}  // namespace zelvo::font::test
