/*
 * Checks the base actor. A fresh one has an empty name, ID 0 and default position and scale
 * vectors, and its own load and save throw EAbstractError. A subclass built on the pair-line
 * helpers reads and writes its name, position and rotation. Coordinates in a line are divided by
 * 100000, so Pos=(0,0,100000) reads as {0,0,1}.
 */
#include "engine/core/Zelvo3DDefaultActor.h"

#include <gtest/gtest.h>

#include "platform/os/SysUtils.h"

namespace zelvo {
namespace {

// A dummy-like actor that reads and writes its name, position and rotation as a pair line.
class TPairActor : public TZelvo3D_DefaultActor {
public:
  // Keys reach the lambda matched without regard to case, as Dummy= meets "dummy" and POS= meets
  // "pos". A later pair with the same key overwrites an earlier one, so the third case keeps
  // 2/100000.
  bool LoadFromString(const std::string& Line) override {
    ReadPairLine(Line, [this](const std::string& Key, const std::string& Value) {
      if (Key == "dummy") SetName(Value);
      if (Key == "pos") StrToVector(Value, Position);
      if (Key == "rot") StrToVector(Value, Rotation);
    });
    return true;
  }
  // Clears first so the line holds only these three pairs. Each WritePair ends its pair with ";",
  // which LoadFromString needs to read the last pair back.
  void SaveToString(std::string& Line) override {
    Line.clear();
    WritePair(Line, "Dummy", Name);
    WritePair(Line, "Pos", VectorToStr(Position));
    WritePair(Line, "Rot", VectorToStr(Rotation));
  }
};

TEST(DefaultActor, StartsEmptyAndIsAbstract) {
  TZelvo3D_DefaultActor Actor;
  EXPECT_EQ(Actor.GetName(), "");
  EXPECT_EQ(Actor.GetID(), 0);
  EXPECT_EQ(Actor.Position, TZelvo3D_Vector{});
  EXPECT_EQ(Actor.Scale, TZelvo3D_Vector{});
  std::string Line;
  EXPECT_THROW(Actor.LoadFromString("Dummy=x;"), EAbstractError);
  EXPECT_THROW(Actor.SaveToString(Line), EAbstractError);
  Actor.SetName("Lamp");
  Actor.SetID(42);
  EXPECT_EQ(Actor.Name, "Lamp");
  EXPECT_EQ(Actor.ID, 42);
}

TEST(DefaultActor, LoadsAndSavesAPairLine) {
  const struct {
    const char* Line;
    const char* Name;
    TZelvo3D_Vector Position;
  } Cases[] = {
      {"Dummy=x;Pos=(0,0,100000)", "x", {0, 0, 0}},  // the last pair lacks its ";"
      {"Dummy=x;Pos=(0,0,100000);", "x", {0, 0, 1}},
      {"Dummy=x;pos=(0,0,1);POS=(0,0,2);", "x", {0, 0, 0.00002f}},
      {"Unknown=1;Dummy=y;", "y", {0, 0, 0}},
  };
  for (const auto& C : Cases) {
    TPairActor Actor;
    EXPECT_TRUE(Actor.LoadFromString(C.Line));
    EXPECT_EQ(Actor.Name, C.Name) << C.Line;
    EXPECT_EQ(Actor.Position, C.Position) << C.Line;
  }
  TPairActor Written;
  Written.LoadFromString("Dummy=Cam;Pos=(150000,-25000,0);Rot=(0,157080,0);");
  std::string Line;
  Written.SaveToString(Line);
  EXPECT_EQ(Line, "Dummy=Cam;Pos=(150000,-25000,0);Rot=(0,157080,0);");
}

}  // namespace
}  // namespace zelvo
