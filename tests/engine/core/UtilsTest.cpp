/*
 * Tests the engine's text and number helpers, vector and matrix maths, random draws, identity sets
 * and segment-against-polygon checks. Most tests run a table of inputs and expected results
 * through a single helper, and tag each failure with its input so a failing row can be found.
 * Fixed-point text throughout stores a number as a whole count of hundred-thousandths, so "150000"
 * stands for 1.5. The locale test changes process-wide locale state and puts it back before it
 * returns.
 */
#include "engine/core/Zelvo3DUtils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/os/SysUtils.h"

namespace zelvo {
namespace {

// Float π, so quarter turns such as Pi / 2 stay in single precision like the matrix code they
// feed.
constexpr float Pi = std::numbers::pi_v<float>;

// FixedStrToFloat reads only a plain signed whole number and divides it by 100000. Any decimal
// point, letter, doubled sign or empty text throws EConvertError.
TEST(TextNumber, ReadAndWritten) {
  const struct {
    const char* Text;
    std::optional<float> Value;
  } Reads[] = {
      {"150000", 1.5f}, {"-25000", -0.25f}, {"0", 0.0f}, {"100000", 1.0f}, {"1", 0.00001f},
      {"1.5", std::nullopt}, {"", std::nullopt}, {"--5", std::nullopt}, {"12a", std::nullopt},
  };
  for (const auto& C : Reads) {
    // A row with a value must convert to it; a row without one must throw.
    if (C.Value) EXPECT_FLOAT_EQ(FixedStrToFloat(C.Text), *C.Value) << C.Text;
    else EXPECT_THROW(FixedStrToFloat(C.Text), EConvertError) << C.Text;
  }
  const struct {
    float Value;
    const char* Text;
  } Writes[] = {
      {1.5f, "150000"}, {-0.25f, "-25000"}, {0.0f, "0"}, {0.000004f, "0"}, {0.000006f, "1"}, {-2.0f, "-200000"},
  };
  // Writing rounds to the nearest hundred-thousandth: 0.000004 becomes 0 steps and 0.000006
  // becomes 1 step.
  for (const auto& C : Writes) EXPECT_EQ(FloatToFixedStr(C.Value), C.Text) << C.Value;
  // NaN is written as zero, and 1e30, far past the 64-bit range, saturates to the largest signed
  // 64-bit value.
  EXPECT_EQ(FloatToFixedStr(NAN), "0");
  EXPECT_EQ(FloatToFixedStr(1e30f), "9223372036854775807");
}

// StrToVector reads up to three fixed-point numbers that follow an opening bracket into x, y and
// z. Components it finds no number for keep their earlier values, and the target is left untouched
// when there is no bracket.
TEST(TextNumber, VectorsRead) {
  const TZelvo3D_Vector Start{7, 8, 9};
  const struct {
    const char* Text;
    TZelvo3D_Vector Want;
  } Cases[] = {
      {"(100000,-50000,0)", {1, -0.5f, 0}},
      {"V12(100000,200000,300000)", {1, 2, 3}},      // text outside the bracket is ignored
      {"(1,2)", {0.00001f, 0.00002f, 9}},            // missing components keep their values
      {"abc", {7, 8, 9}},
      {"", {7, 8, 9}},
      {"(1.5,0,0)", {0.00015f, 0, 0}},               // decimal points are skipped, not read
      {"( 100000 , 2 00000 ,3)", {1, 2, 0.00003f}},  // so are blanks
      {"(1,2,3,4)", {0.00001f, 0.00002f, 0.00003f}},  // a fourth number is dropped
      {"(1,2)(3)", {0.00001f, 0.00002f, 0.00003f}},   // the count runs on into a second bracket
  };
  for (const auto& C : Cases) {
    // Each case starts from (7,8,9) so that unchanged components can be seen.
    TZelvo3D_Vector V = Start;
    StrToVector(C.Text, V);
    EXPECT_FLOAT_EQ(V.x, C.Want.x) << C.Text;
    EXPECT_FLOAT_EQ(V.y, C.Want.y) << C.Text;
    EXPECT_FLOAT_EQ(V.z, C.Want.z) << C.Text;
  }
  TZelvo3D_Vector V;
  // An empty number or a doubled sign inside the bracket throws rather than being skipped.
  EXPECT_THROW(StrToVector("(,1,2)", V), EConvertError);
  EXPECT_THROW(StrToVector("(1--2,0,0)", V), EConvertError);
}

TEST(TextNumber, VectorsWrittenReadBack) {
  EXPECT_EQ(VectorToStr({1, -0.5f, 0}), "(100000,-50000,0)");
  const TZelvo3D_Vector Cases[] = {{1.25f, -3.5f, 1000}, {-0.00001f, 0, 42.42f}};
  for (const TZelvo3D_Vector& Want : Cases) {
    TZelvo3D_Vector Got;
    // Writing and reading back must give the same vector, to within fixed-point precision.
    StrToVector(VectorToStr(Want), Got);
    EXPECT_FLOAT_EQ(Got.x, Want.x);
    EXPECT_FLOAT_EQ(Got.y, Want.y);
    EXPECT_FLOAT_EQ(Got.z, Want.z);
  }
}

// Fixed-point text is a whole number, so it must not change under a locale that writes decimal
// commas. StrToFloat still takes only a point.
TEST(TextNumber, TheSameUnderADecimalCommaLocale) {
  // ASSERT stops the test before any locale is changed if this locale is not installed.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 missing: run scripts/install-packages.sh";
  std::locale::global(std::locale("de_DE.UTF-8"));
  EXPECT_EQ(FloatToFixedStr(1.5f), "150000");
  EXPECT_EQ(VectorToStr({1234.5f, -0.5f, 0}), "(123450000,-50000,0)");
  EXPECT_FLOAT_EQ(FixedStrToFloat("150000"), 1.5f);
  EXPECT_DOUBLE_EQ(StrToFloat("2.5"), 2.5);
  EXPECT_THROW(StrToFloat("2,5"), EConvertError);
  // Both the C++ global locale and the C locale are reset so later tests run under the classic
  // rules. EXPECT failures above do not stop the test, so this reset is always reached.
  std::locale::global(std::locale::classic());
  std::setlocale(LC_ALL, "C");
}

// StrToVertexRef reads the digits between V and the bracket as the index, and the first two
// bracketed numbers as U and V.
TEST(TextNumber, VertexReferences) {
  int Index = -1;
  float U = 9, V = 9;
  StrToVertexRef("V7(50000,25000)", Index, U, V);
  EXPECT_EQ(Index, 7);
  EXPECT_FLOAT_EQ(U, 0.5f);
  EXPECT_FLOAT_EQ(V, 0.25f);
  // A third number is dropped, as StrToVector drops a fourth.
  StrToVertexRef("V123(100000,200000,300000)", Index, U, V);
  EXPECT_EQ(Index, 123);
  EXPECT_FLOAT_EQ(U, 1);
  EXPECT_FLOAT_EQ(V, 2);
  // With no digits after V there is no index, and it throws.
  EXPECT_THROW(StrToVertexRef("V(1,2)", Index, U, V), EConvertError);
}

// SplitKeyValue splits at the first '=' only and keeps blanks. With no '=' it returns false,
// empties the key and puts all the text into the value.
TEST(PairLine, KeyValueSplit) {
  const struct {
    const char* Text;
    bool Has;
    const char* Key;
    const char* Value;
  } Cases[] = {
      {"a=b=c", true, "a", "b=c"}, {"abc", false, "", "abc"}, {"Pos =1", true, "Pos ", "1"}, {"=x", true, "", "x"},
  };
  for (const auto& C : Cases) {
    // Both outputs start as "old" so that each case shows it overwrites them.
    std::string Key = "old", Value = "old";
    EXPECT_EQ(SplitKeyValue(C.Text, Key, Value), C.Has) << C.Text;
    EXPECT_EQ(Key, C.Key) << C.Text;
    EXPECT_EQ(Value, C.Value) << C.Text;
  }
}

// ReadPairLine reports only items that a semicolon ends, so a trailing item without one is lost.
// Items with no '=' and empty items are skipped, keys are lower-cased, and repeated keys are each
// reported in order.
TEST(PairLine, ItemsEndAtSemicolonsAndKeysAreLowerCased) {
  const struct {
    const char* Line;
    const char* Want;
  } Cases[] = {
      {"Dummy=x;Pos=(0,0,100000)", "dummy:x|"},
      {"Dummy=x;Pos=(0,0,100000);", "dummy:x|pos:(0,0,100000)|"},
      {"Dummy=x;pos=(0,0,1);POS=(0,0,2);", "dummy:x|pos:(0,0,1)|pos:(0,0,2)|"},
      {"junk;A=1;;b=;", "a:1|b:|"},
      {"", ""},
  };
  for (const auto& C : Cases) {
    std::string Got;
    ReadPairLine(C.Line, [&](const std::string& Key, const std::string& Value) { Got += Key + ":" + Value + "|"; });
    EXPECT_EQ(Got, C.Want) << C.Line;
  }
  // WritePair appends key=value; so that its output reads back with ReadPairLine.
  std::string Line;
  WritePair(Line, "Dummy", "x");
  WritePair(Line, "Pos", VectorToStr({0, 0, 1}));
  EXPECT_EQ(Line, "Dummy=x;Pos=(0,0,100000);");
}

// BlockLines treats CRLF, LF and lone CR each as one line break. A final break adds no empty line,
// but a blank line before it does.
TEST(PairLine, BlockTextSplitsIntoLines) {
  const struct {
    const char* Text;
    std::vector<std::string> Lines;
  } Cases[] = {
      {"{?A\r\nx=1;\r\nEND}\r\n", {"{?A", "x=1;", "END}"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\rb\r\n\r\n", {"a", "b", ""}},
      {"", {}},
  };
  for (const auto& C : Cases) EXPECT_EQ(BlockLines(C.Text), C.Lines) << C.Text;
}

TEST(Vectors, Operations) {
  const TZelvo3D_Vector A = MakeVector(1, 2, 3), B = MakeVector(4, -5, 6);
  EXPECT_EQ(VectorAdd(A, B), MakeVector(5, -3, 9));
  EXPECT_EQ(VectorSubtract(A, B), MakeVector(-3, 7, -3));
  EXPECT_FLOAT_EQ(VectorDot(A, B), 4 - 10 + 18);
  EXPECT_EQ(VectorCross(A, B), MakeVector(2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4));
  EXPECT_FLOAT_EQ(VectorDistance(MakeVector(1, 1, 1), MakeVector(4, 5, 1)), 5);
  float X, Y, Z;
  SplitVector(A, X, Y, Z);
  EXPECT_EQ(MakeVector(X, Y, Z), A);
  // SingleToDWord returns the IEEE-754 bit pattern of the float, not its numeric value.
  EXPECT_EQ(SingleToDWord(1.0f), 0x3F800000u);
  EXPECT_EQ(SingleToDWord(-2.0f), 0xC0000000u);
}

// Uses the point as a row vector times M, so row 3 of M holds the translation. This matches the
// layout MakeWorldMatrix is checked against.
TZelvo3D_Vector Transform(const TZelvo3D_Matrix& M, const TZelvo3D_Vector& P) {
  return MakeVector(P.x * M.m[0][0] + P.y * M.m[1][0] + P.z * M.m[2][0] + M.m[3][0],
                    P.x * M.m[0][1] + P.y * M.m[1][1] + P.z * M.m[2][1] + M.m[3][1],
                    P.x * M.m[0][2] + P.y * M.m[1][2] + P.z * M.m[2][2] + M.m[3][2]);
}

// Rotation is (yaw, pitch, roll). The matrix scales, then rolls about Z, pitches about X, yaws
// about Y, then translates. For example, scale (2,1,1) turns (1,0,0) into (2,0,0), and a quarter
// yaw then takes +X to -Z, giving (0,0,-2).
TEST(Vectors, WorldMatrixScalesThenRollsPitchesYawsThenMoves) {
  const struct {
    TZelvo3D_Vector Position, Rotation, Scale, Point, Want;
  } Cases[] = {
      {{10, 0, 0}, {0, 0, 0}, {2, 1, 1}, {1, 0, 0}, {12, 0, 0}},
      {{0, 0, 0}, {Pi / 2, 0, 0}, {1, 1, 1}, {0, 0, 1}, {1, 0, 0}},       // yaw turns +Z to +X
      {{0, 0, 0}, {0, Pi / 2, 0}, {1, 1, 1}, {0, 0, 1}, {0, -1, 0}},      // pitch turns +Z down
      {{0, 0, 0}, {0, 0, Pi / 2}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}},       // roll turns +X up
      {{0, 0, 0}, {Pi / 2, Pi / 2, Pi / 2}, {1, 1, 1}, {1, 0, 0}, {1, 0, 0}},  // roll, pitch, yaw in turn
      {{0, 0, 0}, {Pi / 2, 0, 0}, {2, 1, 1}, {1, 0, 0}, {0, 0, -2}},      // scaled before turned
      {{5, 6, 7}, {Pi / 2, 0, 0}, {1, 1, 1}, {0, 0, 1}, {6, 6, 7}},       // moved after turned
  };
  for (const auto& C : Cases) {
    // A tolerance of 1e-5 absorbs the float error of sin and cos near Pi / 2. In the combined row,
    // roll takes +X to +Y, pitch takes +Y to +Z, and yaw takes +Z back to +X.
    const TZelvo3D_Vector Got = Transform(MakeWorldMatrix(C.Position, C.Rotation, C.Scale), C.Point);
    EXPECT_NEAR(Got.x, C.Want.x, 1e-5);
    EXPECT_NEAR(Got.y, C.Want.y, 1e-5);
    EXPECT_NEAR(Got.z, C.Want.z, 1e-5);
  }
  // Without a projective part, the corner element stays 1.
  EXPECT_FLOAT_EQ(MakeWorldMatrix({}, {}, {1, 1, 1}).m[3][3], 1);
}

// Random(N) lies in [0, N) and a zero-width range gives its single value. RandomBetween includes
// the end nearer zero: (-3, -1] for a negative range and [-1, 2) for a range that spans zero.
TEST(RandomNumbers, StayInTheirRanges) {
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(RandomBetween(3, 3), 3);
  for (int I = 0; I < 20000; ++I) {
    const int32_t R = Random(3);
    ASSERT_TRUE(R >= 0 && R < 3);
    const float Negative = RandomBetween(-3, -1);
    ASSERT_TRUE(Negative > -3 && Negative <= -1) << Negative;
    const float Mixed = RandomBetween(-1, 2);
    ASSERT_TRUE(Mixed >= -1 && Mixed < 2) << Mixed;
  }
  // Each component is drawn on its own range, so y, with equal ends, is exactly 5.
  const TZelvo3D_Vector V = RandomVector({0, 5, -2}, {1, 5, -1});
  EXPECT_TRUE(V.x >= 0 && V.x < 1);
  EXPECT_EQ(V.y, 5);
  EXPECT_TRUE(V.z > -2 && V.z <= -1);
}

// Draws land on whole hundred-thousandth steps, so 2000 draws over a range two or three steps wide
// must hit every possible value.
TEST(RandomNumbers, StepsOfOneHundredThousandth) {
  // Ranges two or three steps wide show which ends can come out.
  std::set<float> Floats, Negatives, Mixed;
  for (int I = 0; I < 2000; ++I) {
    Floats.insert(RandomFloat(0.00003f));
    Negatives.insert(RandomBetween(-0.00003f, -0.00001f));
    Mixed.insert(RandomBetween(-0.00001f, 0.00001f));
  }
  EXPECT_EQ(Floats, (std::set<float>{0.0f, 0.00001f, 0.00002f}));
  EXPECT_EQ(Negatives, (std::set<float>{-0.00001f - 0.00001f, -0.00001f}));  // never the low end
  EXPECT_EQ(Mixed, (std::set<float>{-0.00001f, -0.00001f + 0.00001f}));     // never the high end
}

// A NaN width gives the low end, 0 for RandomFloat and 2 for RandomBetween, rather than NaN.
TEST(RandomNumbers, ARangeOfNaNIsEmpty) {
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(RandomFloat(NaN), 0);
  EXPECT_EQ(RandomBetween(2, NaN), 2);
}

// TZelvo3D_IDSet counts how often each identity was added. An identity stays held until it has
// been removed as many times, and DrawFree(N) returns an identity in [0, N) that is not held.
TEST(RandomNumbers, AnIdentitySetCountsItsHoldersAndAFreedIdentityIsDrawnAgain) {
  TZelvo3D_IDSet Set;
  Set.Add(0);
  // With 0 held and N = 2, only 1 is free, so twenty draws must all give it.
  for (int I = 0; I < 20; ++I) EXPECT_EQ(Set.DrawFree(2), 1);
  Set.Add(0);  // a second holder
  Set.Remove(0);
  EXPECT_TRUE(Set.Contains(0));
  Set.Remove(0);
  Set.Add(1);
  for (int I = 0; I < 20; ++I) EXPECT_EQ(Set.DrawFree(2), 0);
  // Identities no draw gives are held as well.
  for (const int32_t ID : {-5, 1 << 24, 2147483647}) {
    Set.Add(ID);
    Set.Add(ID);
    Set.Remove(ID);
    EXPECT_TRUE(Set.Contains(ID)) << ID;
    Set.Remove(ID);
    EXPECT_FALSE(Set.Contains(ID)) << ID;
  }
  // Removing an identity that is not held changes nothing.
  Set.Remove(77);  // not held
  EXPECT_FALSE(Set.Contains(77));
  Set.Clear();
  EXPECT_FALSE(Set.Contains(1));
}

// Nearby identities must not disturb each other when one of them is removed or re-added.
TEST(RandomNumbers, IdentitiesThatShareAWordOfTheSetStayApart) {
  TZelvo3D_IDSet Set;
  // 64 * 64 * 3 + 1 is 12289. Its neighbour 12288 must read as not held.
  const int32_t Far = 64 * 64 * 3 + 1;
  for (const int32_t ID : {3, 5, Far}) Set.Add(ID);
  Set.Remove(3);
  EXPECT_FALSE(Set.Contains(3));
  EXPECT_TRUE(Set.Contains(5));
  EXPECT_TRUE(Set.Contains(Far));
  EXPECT_FALSE(Set.Contains(Far - 1));
  Set.Remove(5);
  EXPECT_FALSE(Set.Contains(5));
  Set.Add(5);
  EXPECT_TRUE(Set.Contains(5));
  // Once 5 is added again, DrawFree(6) must never return it.
  for (int I = 0; I < 20; ++I) EXPECT_NE(Set.DrawFree(6), 5);
}

TEST(RandomNumbers, FreshIdentitiesSkipTakenOnes) {
  // With every identity below 10 but 7 taken, the draw can only end at 7.
  for (int I = 0; I < 50; ++I) EXPECT_EQ(DrawFreeID([](int32_t ID) { return ID != 7; }, 10), 7);
  // IndexOfID needs only a GetID() on each item, so a local struct is enough.
  struct TItem {
    int32_t ID;
    int32_t GetID() const { return ID; }
  };
  TItem A{5}, B{9}, C{5};
  const std::vector<TItem*> Items{&A, &B, &C};
  EXPECT_EQ(IndexOfID(Items, 5), 2);  // the last match
  EXPECT_EQ(IndexOfID(Items, 9), 1);
  EXPECT_EQ(IndexOfID(Items, 1), -1);
}

// The square lies in the plane y = 0. Count tells how many of its corners form the polygon, and
// fewer than three gives no hit. A segment counts only if it crosses the plane, so one that ends
// on the plane or lies in it misses. The slanted case crosses at t = 0.5, at (2, 0, 1.5).
TEST(Lightmapper, SegmentThroughPolygon) {
  const std::vector<TZelvo3D_Vector> Square{{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}};
  const struct {
    TZelvo3D_Vector S0, S1;
    int Count;
    bool Hit;
  } Cases[] = {
      {{5, 5, 5}, {5, -5, 5}, 4, true},     // straight through the middle
      {{1, 1, 1}, {3, -1, 2}, 4, true},     // slanted, near a corner
      {{15, 5, 5}, {15, -5, 5}, 4, false},  // beside it
      {{5, 5, 5}, {5, 1, 5}, 4, false},     // stops above the plane
      {{5, 5, 5}, {5, 0, 5}, 4, false},     // ends exactly on the plane
      {{0, 0, 5}, {10, 0, 5}, 4, false},    // lies in the plane
      {{9, 1, 1}, {9, -1, 1}, 3, false},    // outside the triangle of the first three corners
      {{1, 1, 9}, {1, -1, 9}, 3, true},     // inside it
      {{5, 5, 5}, {5, -5, 5}, 0, false},
      {{5, 5, 5}, {5, -5, 5}, 2, false},    // two corners make no polygon
  };
  // With Count 3 the polygon is the triangle (0,0,0), (0,0,10), (10,0,10), which holds the points
  // where x <= z. So (9,·,1) misses and (1,·,9) hits.
  for (const auto& C : Cases) {
    const TZelvo3D_Vector Segment[2] = {C.S0, C.S1};
    EXPECT_EQ(SegmentHitsPolygon(Square, Segment, C.Count), C.Hit)
        << C.S0.x << "," << C.S0.y << "," << C.S0.z << " count " << C.Count;
  }
}

}  // namespace
}  // namespace zelvo
