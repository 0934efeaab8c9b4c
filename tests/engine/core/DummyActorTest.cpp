// Dummies: lines, variables, the dummy block and the list.
#include "engine/core/Zelvo3DDummyActor.h"

#include <gtest/gtest.h>

#include "platform/os/SysUtils.h"

namespace zelvo {
namespace {

// Flattens Vars into name and value pairs in list order, so a whole variable list can be compared
// in one expectation.
std::vector<std::pair<std::string, std::string>> VarsOf(const TZelvo3D_DummyActor& Dummy) {
  std::vector<std::pair<std::string, std::string>> Result;
  for (const auto& Var : Dummy.Vars) Result.emplace_back(Var.Name, Var.Value);
  return Result;
}

using TVars = std::vector<std::pair<std::string, std::string>>;

// Of these types only 1, 2 and 4 start with a variable. Every type shown gets scale 25, no texture
// index (-1) and an alpha of 255.
TEST(DummyActor, StartsWithTheVariablesOfItsKind) {
  const struct {
    uint8_t Type;
    TVars Vars;
  } Cases[] = {{0, {}}, {1, {{"PlayerStart", "0"}}}, {2, {{"PlayerStart", "0"}}}, {3, {}}, {4, {{"Time", "10"}}}};
  for (const auto& C : Cases) {
    TZelvo3D_DummyActor Dummy("d", C.Type);
    EXPECT_EQ(VarsOf(Dummy), C.Vars) << int(C.Type);
    EXPECT_EQ(Dummy.Scale, (TZelvo3D_Vector{25, 25, 25}));
    EXPECT_EQ(Dummy.TextureIndex, -1);
    EXPECT_EQ(Dummy.Color[3], 255);
  }
}

TEST(DummyActor, ReadsADummyLine) {
  TZelvo3D_DummyActor Dummy("$DummyCreateFromFile1", 0);
  // Keys are matched whatever their case (type, r, g, b). Pos, Rot and Scale values are divided by
  // 100000, so Scale=(1,2,3) becomes {0.00001,0.00002,0.00003}.
  EXPECT_TRUE(Dummy.LoadFromString(
      "Dummy=Cam1;Pos=(0,100000,0);Rot=(50000,0,0);Scale=(1,2,3);type=300;r=12;g=34;b=300;Texture=Icon.bmp;"
      "Vars=Engine.Class=RenderTargetCamera||Texture=Mirror||Width=128||;"));
  EXPECT_EQ(Dummy.Name, "Cam1");
  EXPECT_EQ(Dummy.Position, (TZelvo3D_Vector{0, 1, 0}));
  EXPECT_EQ(Dummy.Rotation, (TZelvo3D_Vector{0.5f, 0, 0}));
  EXPECT_EQ(Dummy.Scale, (TZelvo3D_Vector{0.00001f, 0.00002f, 0.00003f}));
  EXPECT_EQ(Dummy.Type, 44);  // low 8 bits of 300
  EXPECT_EQ(Dummy.Color[0], 12);
  EXPECT_EQ(Dummy.Color[1], 34);
  // Color keeps 300 whole, while Type keeps only its low byte.
  EXPECT_EQ(Dummy.Color[2], 300);
  EXPECT_EQ(Dummy.Texture, "Icon.bmp");
  EXPECT_EQ(VarsOf(Dummy), (TVars{{"Engine.Class", "RenderTargetCamera"}, {"Texture", "Mirror"}, {"Width", "128"}}));
  // A type that is no integer makes LoadFromString throw EConvertError instead of returning false.
  EXPECT_THROW(Dummy.LoadFromString("type=x;"), EConvertError);
}

// Each item needs its closing "||", so a trailing item without one is dropped. The name ends at
// the first "=", so Key=x=y gives Key and x=y. An item without "=" has an empty name, and a lone
// "||" gives one empty pair.
TEST(DummyActor, VariableTextItemsEndWithTwoBars) {
  const struct {
    const char* Text;
    TVars Vars;
  } Cases[] = {
      {"a=1||b=2", {{"a", "1"}}},
      {"a=1||b=2||", {{"a", "1"}, {"b", "2"}}},
      {"Key=x=y||plain||", {{"Key", "x=y"}, {"", "plain"}}},
      {"||", {{"", ""}}},
      {"", {}},
  };
  for (const auto& C : Cases) {
    TZelvo3D_DummyActor Dummy("d", 4);  // starts with a variable, which ParseVars replaces
    Dummy.ParseVars(C.Text);
    EXPECT_EQ(VarsOf(Dummy), C.Vars) << C.Text;
  }
}

// GetVar compares names without regard to case and returns the first match. On a miss it returns
// false and leaves Value as it was.
TEST(DummyActor, VariablesAreFoundWithoutRegardToCaseFirstMatchFirst) {
  TZelvo3D_DummyActor Dummy("d", 0);
  Dummy.ParseVars("Engine.Class=SkyboxInfo||ENGINE.CLASS=Other||Radius=50||");
  std::string Value = "untouched";
  EXPECT_TRUE(Dummy.GetVar("ENGINE.CLASS", Value));
  EXPECT_EQ(Value, "SkyboxInfo");
  EXPECT_FALSE(Dummy.GetVar("Missing", Value));
  EXPECT_EQ(Value, "SkyboxInfo");

  Dummy.SetVar("engine.class", "RenderTargetCamera");  // the first match only, its name kept
  Dummy.SetVar("Foo", "1");                            // new: added lower-cased
  EXPECT_EQ(Dummy.AddVar("MixedCase", "2"), 4);        // added as given
  EXPECT_EQ(VarsOf(Dummy), (TVars{{"Engine.Class", "RenderTargetCamera"},
                                  {"ENGINE.CLASS", "Other"},
                                  {"Radius", "50"},
                                  {"foo", "1"},
                                  {"MixedCase", "2"}}));
}

// Every field the line carries, type and variables included, reads back equal. A dummy made with
// another name and type is fully overwritten.
TEST(DummyActor, WrittenLineReadsBackTheSameDummy) {
  TZelvo3D_DummyActor Dummy("Spot 1", 7);
  Dummy.Position = {1.5f, -2, 3};
  Dummy.Rotation = {0.25f, 0, -1};
  Dummy.Scale = {2, 2, 2};
  Dummy.Color[0] = 10;
  Dummy.Color[1] = 20;
  Dummy.Color[2] = 30;
  Dummy.Texture = "Dummy.tga";
  Dummy.ParseVars("a=1||Camera=Top||");
  std::string Line;
  Dummy.SaveToString(Line);

  TZelvo3D_DummyActor Back("other", 0);
  Back.LoadFromString(Line);
  EXPECT_EQ(Back.Name, Dummy.Name);
  EXPECT_EQ(Back.Position, Dummy.Position);
  EXPECT_EQ(Back.Rotation, Dummy.Rotation);
  EXPECT_EQ(Back.Scale, Dummy.Scale);
  EXPECT_EQ(Back.Type, 7);
  for (int I = 0; I < 3; ++I) EXPECT_EQ(Back.Color[I], Dummy.Color[I]);
  EXPECT_EQ(Back.Texture, Dummy.Texture);
  EXPECT_EQ(VarsOf(Back), VarsOf(Dummy));
}

// Add returns the new index. IndexOfName compares with case and returns the last of equal names,
// here 2 rather than 0, and each added dummy gets its own ID.
TEST(DummyActorList, FindsByNameAndIdentityLastMatchWins) {
  TZelvo3D_DummyActorList List;
  EXPECT_EQ(List.Add("Cam", 0), 0);
  EXPECT_EQ(List.Add("Other", 0), 1);
  EXPECT_EQ(List.Add("Cam", 1), 2);
  EXPECT_EQ(List.IndexOfName("Cam"), 2);
  EXPECT_EQ(List.IndexOfName("cam"), -1);
  EXPECT_EQ(List.IndexOfID(List.Items(1)->GetID()), 1);
  EXPECT_EQ(List.IndexOfID(-5), -1);
  EXPECT_NE(List.Items(0)->GetID(), List.Items(1)->GetID());
  EXPECT_NE(List.Items(1)->GetID(), List.Items(2)->GetID());
}

// ClassedDummies holds only listed dummies with an Engine.Class variable in any case, whether it
// came from SetVar, ParseVars or AddVar. A ParseVars without one drops the dummy, and a deleted
// dummy stays out even when it gains the variable later.
TEST(DummyActorList, TheClassedDummiesFollowTheirVariablesWhileInTheList) {
  TZelvo3D_DummyActorList List;
  for (const char* Name : {"a", "b", "c"}) List.Add(Name, 0);
  const auto Classed = [&List] {
    std::string Names;
    // Each entry pairs an order key with the dummy. Names come out in list order: "ac", though c
    // got its class first.
    for (const auto& [Order, Dummy] : List.ClassedDummies()) Names += Dummy->Name;
    return Names;
  };
  List.Items(2)->SetVar("ENGINE.CLASS", "SkyboxInfo");
  List.Items(0)->ParseVars("Engine.Class=RenderTargetCamera||");
  EXPECT_EQ(Classed(), "ac");
  List.Items(0)->ParseVars("Texture=Mirror||");
  List.Items(1)->AddVar("engine.Class", "SkyboxInfo");
  EXPECT_EQ(Classed(), "bc");
  TZelvo3D_DummyActor* Gone = List.Items(1);
  List.Delete(1);
  Gone->AddVar("Engine.Class", "SkyboxInfo");
  EXPECT_EQ(Classed(), "c");
  List.Add("d", 0);
  List.Items(2)->ParseVars("Engine.Class=SkyboxInfo||");
  EXPECT_EQ(Classed(), "cd");
  List.Clear();
  EXPECT_EQ(Classed(), "");
}

// Delete and Clear take dummies out of the list without destroying them, so pointers taken from
// Items stay usable.
TEST(DummyActorList, ADeletedDummyLeavesTheListButStaysAlive) {
  TZelvo3D_DummyActorList List;
  List.Add("a", 0);
  List.Add("b", 0);
  List.Add("c", 0);
  TZelvo3D_DummyActor* Held = List.Items(1);
  List.Delete(1);
  ASSERT_EQ(List.Count(), 2);
  EXPECT_EQ(List.Items(1)->Name, "c");
  EXPECT_EQ(List.IndexOfName("b"), -1);
  TZelvo3D_DummyActor* HeldToo = List.Items(0);
  List.Clear();
  EXPECT_EQ(List.Count(), 0);
  // Still readable (the sanitizer build reports any use after free).
  EXPECT_EQ(Held->Name, "b");
  EXPECT_EQ(HeldToo->Name, "a");
}

// Reading starts after the {?DUMMYS header. The empty line neither stops it nor adds a dummy, and
// each later line with "=" becomes a new dummy.
TEST(DummyActorList, ReadsADummyBlock) {
  TZelvo3D_DummyActorList List;
  EXPECT_TRUE(List.LoadMapBlock(
      "{?DUMMYS\r\n"
      "Dummy=Cam1;Pos=(0,100000,0);Vars=Engine.Class=RenderTargetCamera||Texture=Mirror||Width=128||;\r\n"
      "\r\n"
      "Pos=(100000,0,0);\r\n"
      "END}\r\n"));
  ASSERT_EQ(List.Count(), 2);
  EXPECT_EQ(List.Items(0)->Name, "Cam1");
  EXPECT_EQ(List.Items(0)->Position, (TZelvo3D_Vector{0, 1, 0}));
  EXPECT_EQ(List.Items(0)->Vars.size(), 3u);
  // Unnamed lines keep the name they were made with.
  EXPECT_EQ(List.Items(1)->Name.rfind("$DummyCreateFromFile", 0), 0u);
  // Dummies made from a block start with type 0.
  EXPECT_EQ(List.Items(1)->Type, 0);
}

TEST(DummyActorList, DummyBlockEdges) {
  const struct {
    const char* Text;
    bool Result;
    std::vector<std::string> Names;
  } Cases[] = {
      // A line without "=" stops reading; "END}" still follows.
      {"{?DUMMYS\r\nDummy=a;\r\nbroken\r\nDummy=b;\r\nEND}\r\n", true, {"a"}},
      // No "END}": false, the dummies read are kept.
      {"{?DUMMYS\r\nDummy=a;\r\n", false, {"a"}},
      // Lines before the header are not read; a second header starts reading again.
      {"Dummy=x;\r\n{?DUMMYS\r\nDummy=a;\r\nstop\r\n{?DUMMYS\nDummy=b;\nEND}", true, {"a", "b"}},
      {"", false, {}},
  };
  for (const auto& C : Cases) {
    TZelvo3D_DummyActorList List;
    // The result tells only whether END} was reached; dummies read before any stop stay in the
    // list either way.
    EXPECT_EQ(List.LoadMapBlock(C.Text), C.Result) << C.Text;
    std::vector<std::string> Names;
    for (int I = 0; I < List.Count(); ++I) Names.push_back(List.Items(I)->Name);
    EXPECT_EQ(Names, C.Names) << C.Text;
  }
}

}  // namespace
}  // namespace zelvo
