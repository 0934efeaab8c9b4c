// The board-to-world mapping, the glide every moving thing of the game uses, and the key
// bindings read from the settings file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "chess/Defs.h"
#include "chess/Game.h"

namespace zelvo {
namespace {

TEST(Defs, SquaresAndCellsMapOneToOneWithA1InTheCornerOfWhitesRight) {
  EXPECT_EQ(SquareToCell(Square::A1), (TCell{7, 7}));
  EXPECT_EQ(SquareToCell(Square::H8), (TCell{0, 0}));
  EXPECT_EQ(SquareToCell(Square::A8), (TCell{7, 0}));
  EXPECT_EQ(SquareToCell(Square::H1), (TCell{0, 7}));
  EXPECT_EQ(SquareToCell(Square::E2), (TCell{3, 6}));
  for (int S = 1; S <= 64; ++S) {
    const Square Sq = ToSquare(S);
    const TCell C = SquareToCell(Sq);
    EXPECT_EQ(C.X, 8 - TChessBrd::FileOf(Sq)) << S;
    EXPECT_EQ(C.Y, 8 - TChessBrd::RankOf(Sq)) << S;
    EXPECT_EQ(CellToSquare(C), Sq) << S;
  }
}

TEST(Defs, GlideTowardMovesItsFractionAndNeverPastTheTarget) {
  const TZelvo3D_Vector Target{10, -20, 40};
  struct TCase {
    float Time, DeltaTime;
    TZelvo3D_Vector Expected;
  } Cases[] = {
      {0.5f, 0.125f, {2.5f, -5, 10}},  // a quarter of the way
      {0.5f, 0.5f, Target},            // the whole way
      {0.1f, 0.3f, Target},            // a long frame lands on the target
      {0, 0.02f, Target},              // no glide time: a jump
      {-1, 0.02f, Target},
      {0.5f, 0, {0, 0, 0}},            // no time passes: no move
      {0.5f, -0.1f, {0, 0, 0}},
  };
  for (const TCase& C : Cases) {
    TZelvo3D_Vector P{0, 0, 0};
    GlideToward(P, Target, C.Time, C.DeltaTime);
    EXPECT_FLOAT_EQ(P.x, C.Expected.x) << C.Time << " " << C.DeltaTime;
    EXPECT_FLOAT_EQ(P.y, C.Expected.y) << C.Time << " " << C.DeltaTime;
    EXPECT_FLOAT_EQ(P.z, C.Expected.z) << C.Time << " " << C.DeltaTime;
  }
  // Frames three times the glide time, over and over: the point stays put on the target.
  TZelvo3D_Vector P{5, 5, 5};
  for (int I = 0; I < 10; ++I) GlideToward(P, Target, 0.1f, 0.3f);
  EXPECT_TRUE(P.x == Target.x && P.y == Target.y && P.z == Target.z);
}

// A stand-in for the engine's lookup that tells every default apart from a file's value.
int32_t FakeKeyOf(int32_t VirtualKey) { return 1000 + VirtualKey; }

TEST(KeyBindings, TheFileGivesTheFiveMovementKeysAndEverythingElseKeepsItsDefault) {
  const std::vector<TKeyBinding> Defaults = {{"Up", 1038},  {"Down", 1040}, {"Left", 1037},
                                             {"Right", 1039}, {"Select", 1032}, {"Esc", 1027},
                                             {"SwitchCamera", 1067}, {"Console", 1068}};
  struct TCase {
    const char* Name;
    const char* Text;  // nullptr: no file
    std::vector<std::pair<std::string, int32_t>> Changed;
    std::vector<std::string> Logged;  // the keys and values named in the log
  } Cases[] = {
      {"no file", nullptr, {}, {}},
      {"Up=200", "[Keys]\nUp=200\n", {{"Up", 200}}, {}},
      {"not a number", "[Keys]\nUp=banana\nDown=12x\n", {}, {"\"Up\" has the value \"banana\"", "\"Down\" has the value \"12x\""}},
      {"any letter case", "[keys]\nup=17\nSELECT=3\n", {{"Up", 17}, {"Select", 3}}, {}},
      {"no key code", "[Keys]\nLeft=-5\nRight=256\nSelect=2000\nUp=\n",
       {},
       {"\"Up\" has the value \"\"", "\"Left\" has the value \"-5\"", "\"Right\" has the value \"256\"",
        "\"Select\" has the value \"2000\""}},
      {"mouse and joystick codes", "[Keys]\nUp=2057\nDown=3100\nLeft=4205\nRight=3301\nSelect=3032\n",
       {{"Up", 2057}, {"Down", 3100}, {"Left", 4205}, {"Right", 3301}},
       {"\"Select\" has the value \"3032\""}},
      {"fixed keys stay", "[Keys]\nEsc=5\nConsole=6\nSwitchCamera=7\n", {}, {}},
      {"other section", "[Other]\nUp=9\n", {}, {}},
      {"all five", "[Keys]\nUp=200\nDown=208\nLeft=203\nRight=205\nSelect=57\n",
       {{"Up", 200}, {"Down", 208}, {"Left", 203}, {"Right", 205}, {"Select", 57}}, {}},
  };
  TTempFolder Temp;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string File = C.Text ? Temp.Write("Chess.ini", C.Text) : Temp.Path + "/Missing.ini";
    std::vector<TKeyBinding> Expected = Defaults;
    for (const auto& [Action, Code] : C.Changed)
      for (TKeyBinding& B : Expected)
        if (B.Action == Action) B.Code = Code;
    std::vector<std::string> Lines;
    EXPECT_EQ(ReadKeyBindings(File, &FakeKeyOf, [&](const std::string& Line) { Lines.push_back(Line); }), Expected);
    ASSERT_EQ(Lines.size(), C.Logged.size());
    for (size_t I = 0; I < Lines.size(); ++I) {
      EXPECT_EQ(Lines[I].rfind("Chess.ini: the key " + C.Logged[I] + ", which is no key code", 0), 0u) << Lines[I];
      EXPECT_NE(Lines[I].find("keeps its default"), std::string::npos) << Lines[I];
    }
  }
}

}  // namespace
}  // namespace zelvo
