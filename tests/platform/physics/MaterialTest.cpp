#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "PhysicsTestKit.h"

namespace zelvo::physics::test {
namespace {

TMaterialPair Pair(float Elasticity, float StaticFriction, float KineticFriction, float Softness = 0.1f,
                   bool Collidable = true) {
  return {Elasticity, StaticFriction, KineticFriction, Softness, Collidable};
}

TEST(Material, GroupsCountUpAndPairsHoldInEitherOrder) {
  auto w = World::Create();
  EXPECT_EQ(w->DefaultGroupID(), 0);
  const int32_t a = w->CreateGroupID(), b = w->CreateGroupID();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  w->SetMaterialPair(b, a, Pair(0.7f, 0.2f, 0.1f, 0.6f, false));
  const TMaterialPair Set = w->MaterialPair(a, b);
  EXPECT_EQ(Set.Elasticity, 0.7f);
  EXPECT_EQ(Set.KineticFriction, 0.1f);
  EXPECT_FALSE(Set.Collidable);
  const TMaterialPair Unset = w->MaterialPair(a, a), Defaults;
  EXPECT_EQ(Unset.Elasticity, Defaults.Elasticity);
  EXPECT_EQ(Unset.StaticFriction, Defaults.StaticFriction);
  EXPECT_TRUE(Unset.Collidable);
}

// The highest the ball climbs after its first contact with the floor.
float ReboundHeight(float Elasticity) {
  auto w = World::Create();
  const int32_t Ball = w->CreateGroupID(), Ground = w->CreateGroupID();
  w->SetMaterialPair(Ball, Ground, Pair(Elasticity, 0.5f, 0.5f));
  AddFloor(*w, 0, 100, Ground);
  Body* b = AddBody(*w, CreateSphere(1, 1, 1), Translation(0, 11, 0));
  b->SetMaterialGroupID(Ball);
  float Peak = 0, Last = 11;
  bool Landed = false;
  b->OnTransform = [&](Body&, const TMatrix& m) {
    const float y = m.m[3][1];
    if (y > Last) Landed = true;
    if (Landed) Peak = std::max(Peak, y);
    Last = y;
  };
  Simulate(*w, 4, 1.0f / 60);
  return Peak - 1;
}

TEST(Material, ElasticityOfThePairSetsTheBounce) {
  // Dropped from 10 above the floor, a ball bounces back to elasticity squared of that.
  EXPECT_LT(ReboundHeight(0), 0.05f);
  for (float e : {0.5f, 0.9f}) EXPECT_NEAR(ReboundHeight(e), 10 * e * e, 10 * e * e * 0.15f) << "elasticity " << e;
}

struct FrictionCase {
  float Static, Kinetic;
  bool Holds;
};

TEST(Material, StaticFrictionHoldsABoxOnASlopeAndKineticFrictionSetsItsSlide) {
  // tan 30 degrees is 0.577: static friction above it holds the box, below it lets it go, and then
  // the kinetic friction alone sets the acceleration, g (sin - kinetic cos).
  const float Angle = kPi / 6, s = std::sin(Angle), c = std::cos(Angle);
  const FrictionCase Cases[] = {{1.0f, 1.0f, true}, {0.7f, 0.1f, true}, {0.5f, 0.1f, false}, {0.5f, 0.5f, false},
                                {0, 0, false}};
  const TVector3 Normal{0, c, s}, Down{0, -s, c};
  auto Point = [&](float x, float z) { return TVector3{x, -z * std::tan(Angle), z}; };
  for (const FrictionCase& f : Cases) {
    auto w = World::Create();
    const int32_t Box = w->CreateGroupID();
    w->SetMaterialPair(Box, 0, Pair(0, f.Static, f.Kinetic));
    TriangleCollisionBuilder Slope;
    Slope.AddFace(Point(-100, -100), Point(0, 200), Point(100, -100), 0);
    w->CreateBody(Slope.EndBuild());
    // Touching at rest: a box that fell onto the slope would land sliding.
    const TVector3 Start = Normal;
    Body* b = AddBody(*w, CreateBox(2, 2, 2), Multiply(RotationX(Angle), Translation(Start.x, Start.y, Start.z)));
    b->SetMaterialGroupID(Box);
    auto Along = [&] {
      const TVector3 p = Position(*b);
      return (p.x - Start.x) * Down.x + (p.y - Start.y) * Down.y + (p.z - Start.z) * Down.z;
    };
    // Three positions half a second apart, once the slide is under way: their second difference is
    // the acceleration times a quarter.
    Simulate(*w, 1);
    const float d0 = Along();
    Simulate(*w, 0.5f);
    const float d1 = Along();
    Simulate(*w, 0.5f);
    const float d2 = Along();
    const std::string Name = "static " + std::to_string(f.Static) + ", kinetic " + std::to_string(f.Kinetic);
    if (f.Holds) {
      EXPECT_NEAR(d2, 0, 0.01f) << Name;
    } else {
      const float Expected = kGravity * (s - f.Kinetic * c);
      EXPECT_NEAR((d2 - 2 * d1 + d0) / 0.25f, Expected, 0.01f * Expected + 0.01f) << Name;
    }
  }
}

TEST(Material, FacesUseTheirAttributeAndNonCollidablePairsPassThrough) {
  auto w = World::Create();
  const int32_t Ball = w->CreateGroupID(), Solid = w->CreateGroupID(), Ghost = w->CreateGroupID();
  w->SetMaterialPair(Ball, Ghost, Pair(0, 0.5f, 0.5f, 0.1f, false));
  w->SetMaterialPair(Ball, Solid, Pair(0, 0.5f, 0.5f));
  // Two squares side by side, one of each attribute, in one static body of the default group.
  TriangleCollisionBuilder Builder;
  Builder.AddFace({-20, 0, -10}, {-20, 0, 10}, {0, 0, 10}, Ghost);
  Builder.AddFace({-20, 0, -10}, {0, 0, 10}, {0, 0, -10}, Ghost);
  Builder.AddFace({0, 0, -10}, {0, 0, 10}, {20, 0, 10}, Solid);
  Builder.AddFace({0, 0, -10}, {20, 0, 10}, {20, 0, -10}, Solid);
  w->CreateBody(Builder.EndBuild());
  Body* OverGhost = AddBody(*w, CreateSphere(1, 1, 1), Translation(-10, 5, 0));
  Body* OverSolid = AddBody(*w, CreateSphere(1, 1, 1), Translation(10, 5, 0));
  OverGhost->SetMaterialGroupID(Ball);
  OverSolid->SetMaterialGroupID(Ball);
  // Between bodies the bodies' own groups count: this box lets the balls through as well.
  Body* GhostBox = AddBody(*w, CreateBox(4, 1, 4), Translation(10, 3, 0));
  GhostBox->SetMaterialGroupID(Ghost);
  GhostBox->SetMassMatrix({0, 0, 0, 0});
  Simulate(*w, 2);
  EXPECT_LT(Position(*OverGhost).y, -5);
  EXPECT_NEAR(Position(*OverSolid).y, 1, 0.05f);
}

// How much of a 0.3 deep penetration one sub-step pushes out.
float PushedOut(float Softness) {
  auto w = World::Create();
  w->SetMaterialPair(0, 0, Pair(0, 0.5f, 0.5f, Softness));
  AddFloor(*w, 0);
  Body* b = AddBody(*w, CreateBox(2, 2, 2), Translation(0, 0.7f, 0));
  b->OnForceAndTorque = nullptr;
  w->Update(MaxSubStep);
  return Position(*b).y - 0.7f;
}

TEST(Material, SofterPairsPushPenetrationOutMoreSlowly) {
  const float Hard = PushedOut(0), Medium = PushedOut(0.5f), Soft = PushedOut(1);
  EXPECT_GT(Hard, 0.1f);
  EXPECT_GT(Hard, 1.5f * Medium);
  EXPECT_GT(Medium, 1.5f * Soft);
  EXPECT_GE(Soft, 0);
}

}  // namespace
}  // namespace zelvo::physics::test
