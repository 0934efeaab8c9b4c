#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "PhysicsTestKit.h"

namespace zelvo::physics::test {
namespace {

TEST(BodyMotion, FreeFallCoversHalfGTSquaredWhateverTheUpdateLength) {
  // Two simulated seconds in updates of different lengths, the last one in a single update.
  for (float Step : {1.0f / 60, 0.1f, 0.5f, 2.0f}) {
    auto w = World::Create();
    Body* b = AddBody(*w, CreateSphere(1, 1, 1), Translation(3, 100, -2));
    Simulate(*w, 2, Step);
    const TVector3 p = Position(*b);
    // Sub-steps of 1/60 s integrate 0.8 % beyond the exact 19.6.
    EXPECT_NEAR(100 - p.y, 0.5f * kGravity * 4, 0.25f) << "updates of " << Step;
    EXPECT_NEAR(p.x, 3, 1e-4f);
    EXPECT_NEAR(p.z, -2, 1e-4f);
  }
}

TEST(BodyMotion, OnlyTheForceCallbackMovesABody) {
  auto w = World::Create();
  Body* b = AddBody(*w, CreateBox(1, 1, 1), Translation(0, 10, 0));
  b->OnForceAndTorque = nullptr;
  Simulate(*w, 1);
  EXPECT_FLOAT_EQ(Position(*b).y, 10);
}

TEST(BodyMotion, StaticBodyNeitherFallsNorCallsBack) {
  auto w = World::Create();
  Body* b = AddBody(*w, CreateBox(1, 1, 1), Translation(0, 10, 0));
  b->SetMassMatrix({0, 0, 0, 0});
  int Calls = 0;
  b->OnForceAndTorque = [&](Body&) { ++Calls; };
  b->OnTransform = [&](Body&, const TMatrix&) { ++Calls; };
  Simulate(*w, 1);
  EXPECT_FLOAT_EQ(Position(*b).y, 10);
  EXPECT_EQ(Calls, 0);
  EXPECT_FALSE(b->Frozen());
}

TEST(BodyMotion, SphereRollsDownASlopeAtFiveSeventhsOfTheSlidingAcceleration) {
  // A slope of 30 degrees falling towards +z; a solid sphere (inertia 0.4 m r^2) rolls without slipping.
  const float Angle = kPi / 6, Radius = 10;
  const TVector3 Normal{0, std::cos(Angle), std::sin(Angle)}, Down{0, -std::sin(Angle), std::cos(Angle)};
  auto Point = [&](float x, float z) { return TVector3{x, -z * std::tan(Angle), z}; };
  auto w = World::Create();
  TriangleCollisionBuilder Slope;
  Slope.AddFace(Point(-100, -100), Point(0, 200), Point(100, -100), 0);
  w->CreateBody(Slope.EndBuild());
  const float Lift = Radius + 0.01f;
  Body* b = AddBody(*w, CreateSphere(Radius, Radius, Radius),
                    Translation(Normal.x * Lift, Normal.y * Lift, Normal.z * Lift), 1, 0.4f * Radius * Radius);
  Simulate(*w, 2);
  const TVector3 p = Position(*b);
  const float Along = (p.x - Normal.x * Lift) * Down.x + (p.y - Normal.y * Lift) * Down.y + (p.z - Normal.z * Lift) * Down.z;
  const float Expected = 0.5f * (5.0f / 7) * kGravity * std::sin(Angle) * 4;  // 7.0; sliding would give 9.8
  EXPECT_NEAR(Along, Expected, 0.05f * Expected);
  // Rolling turns it by the distance over the radius, about the x axis.
  const TMatrix m = b->Matrix();
  EXPECT_NEAR(std::acos(std::clamp(m.m[1][1], -1.0f, 1.0f)), Along / Radius, 0.02f);
  EXPECT_NEAR(m.m[0][0], 1, 1e-3f);
}

struct RestCase {
  const char* Name;
  std::shared_ptr<Collision> (*Make)();
  float Height;  // of the centre above the floor at rest
  float Roll;    // about z: a quarter turn stands a shape along x on its end
};

TEST(BodyMotion, ShapesDroppedOnATriangleFloorComeToRestOnIt) {
  const RestCase Cases[] = {
      {"box", [] { return CreateBox(4, 2, 6); }, 1, 0},
      {"sphere", [] { return CreateSphere(1.5f, 1.5f, 1.5f); }, 1.5f, 0},
      {"ellipsoid", [] { return CreateSphere(2, 1, 3); }, 1, 0},
      {"cylinder on its side", [] { return CreateCylinder(1, 3); }, 1, 0},
      {"cylinder on its end", [] { return CreateCylinder(1, 3); }, 1.5f, kPi / 2},
      {"chamfer cylinder on its end", [] { return CreateChamferCylinder(2, 1); }, 0.5f, kPi / 2},
      {"cone on its base", [] { return CreateCone(2, 3); }, 1.5f, kPi / 2},
  };
  for (const RestCase& c : Cases) {
    auto w = World::Create();
    AddFloor(*w, -4);
    const TMatrix Start = Multiply(RotationZ(c.Roll), Translation(1, -4 + c.Height + 0.5f, 2));
    Body* b = AddBody(*w, c.Make(), Start, 2, 80);
    // A cylinder on its end rocks for some seconds on its rim before it settles.
    Simulate(*w, 10);
    const TVector3 p = Position(*b);
    EXPECT_NEAR(p.y, -4 + c.Height, 0.06f) << c.Name;
    EXPECT_NEAR(p.x, 1, 0.05f) << c.Name;
    EXPECT_NEAR(p.z, 2, 0.05f) << c.Name;
    // The axis that pointed up still does.
    EXPECT_NEAR(b->Matrix().m[c.Roll != 0 ? 0 : 1][1], 1, 1e-3f) << c.Name << " keeps its stance";
    EXPECT_TRUE(b->Frozen()) << c.Name << " came to rest";
  }
}

TEST(BodyMotion, ASmallFastBodyStopsAtAThinFloor) {
  // Dropped from 1000 units, the sphere moves 2.3 units a sub-step at the floor: eight of its sizes.
  auto w = World::Create();
  AddFloor(*w, 0);
  Body* b = AddBody(*w, CreateSphere(0.15f, 0.15f, 0.15f), Translation(0, 1000, 0), 1, 0.01f);
  Simulate(*w, 20, 1);
  EXPECT_NEAR(Position(*b).y, 0.15f, 0.05f);
}

struct ThinCase {
  const char* Name;
  bool Cone;  // else a cylinder; either along x, a cone's tip towards +x
  float Radius, Height;
  float Roll;  // about z: a quarter turn either way stands it on end, a cone tip down for -
};

// The lowest point of the case's shape placed at Matrix.
float Lowest(const ThinCase& c, const TMatrix& Matrix) {
  const float Up = Matrix.m[0][1], Centre = Matrix.m[3][1], Half = c.Height / 2;
  const float Rim = c.Radius * std::sqrt(std::max(0.0f, 1 - Up * Up));
  if (c.Cone) return std::min(Centre + Up * Half, Centre - Up * Half - Rim);
  return Centre - std::fabs(Up) * Half - Rim;
}

TEST(BodyMotion, ThinAndLongBodiesDroppedFastNeverSinkIntoAThinFloor) {
  // From 1000 units a body meets the floor at 2.3 units a sub-step: many times its thinnest size,
  // and about half the length of a stick or cone that falls on its end.
  const ThinCase Cases[] = {
      {"stick lying", false, 0.1f, 11, 0},
      {"stick on end", false, 0.1f, 11, -kPi / 2},
      {"cone lying", true, 0.25f, 11, 0},
      {"cone tip first", true, 0.25f, 11, -kPi / 2},
      {"cone base first", true, 0.25f, 11, kPi / 2},
      {"disc on edge", false, 3, 0.2f, 0},
      {"disc flat", false, 3, 0.2f, -kPi / 2},
  };
  for (const ThinCase& c : Cases)
    for (float Height : {200.0f, 1000.0f}) {
      auto w = World::Create();
      AddFloor(*w, 0);
      auto Shape = c.Cone ? CreateCone(c.Radius, c.Height) : CreateCylinder(c.Radius, c.Height);
      // The engine's mass and inertia, in its frames of 10 x 1/60 s, for a minute: it falls, bounces
      // and tips over, and no frame finds it more than a contact's give inside the floor.
      Body* b = AddBody(*w, Shape, Multiply(RotationZ(c.Roll), Translation(1, Height, 2)), 100, 4000);
      float Deepest = 0;
      for (int i = 0; i < 360; ++i) {
        w->Update(1.0f / 6);
        Deepest = std::min(Deepest, Lowest(c, b->Matrix()));
      }
      EXPECT_GT(Deepest, -0.05f) << c.Name << " from " << Height;
    }
}

TEST(BodyMotion, ConesDroppedTumblingOntoAFloorAllComeToRest) {
  // The engine's heavy cones (mass 100, inertia 40 x mass), turned every way, in frames of 0.16 s.
  auto w = World::Create();
  AddFloor(*w, 0, 300);
  std::mt19937 Random(7);
  auto Draw = [&](int n) { return static_cast<float>(Random() % n); };
  std::vector<Body*> Cones;
  for (int i = 0; i < 32; ++i) {
    const TMatrix Turned = RotationYawPitchRoll(Draw(40), Draw(10), Draw(40));
    Cones.push_back(AddBody(*w, CreateCone(3.3f, 11), Multiply(Turned, Translation(Draw(20) + 20, Draw(200) + 50, Draw(20) + 20)),
                            100, 4000));
  }
  int Frames = 0, Frozen = 0;
  for (; Frames < 600 && Frozen < 32; ++Frames) {
    w->Update(0.16f);
    Frozen = 0;
    for (Body* b : Cones) Frozen += b->Frozen();
  }
  EXPECT_EQ(Frozen, 32) << "after " << Frames << " frames";
  // Each lies on its side (its centre 1.62 high, its axis 16.7 degrees off level) or on another.
  for (Body* b : Cones) EXPECT_GT(Position(*b).y, 1.5f);
}

TEST(BodyMotion, RemovingTheSupportOfAFrozenBodyWakesIt) {
  auto w = World::Create();
  Body* Floor = AddFloor(*w, 0);
  Body* b = AddBody(*w, CreateBox(2, 2, 2), Translation(0, 1.2f, 0));
  Simulate(*w, 4);
  ASSERT_TRUE(b->Frozen());
  w->DestroyBody(Floor);
  EXPECT_FALSE(b->Frozen());
  Simulate(*w, 1);
  EXPECT_LT(Position(*b).y, -3);
}

TEST(BodyMotion, UnfreezeWakesARestingBodyAndItFreezesAgain) {
  auto w = World::Create();
  AddFloor(*w, 0);
  Body* b = AddBody(*w, CreateBox(2, 2, 2), Translation(0, 1.2f, 0));
  int Forces = 0;
  b->OnForceAndTorque = [&](Body& Sender) {
    ++Forces;
    ApplyGravity(Sender);
  };
  Simulate(*w, 4);
  ASSERT_TRUE(b->Frozen());
  Forces = 0;
  w->Update(0.1f);
  EXPECT_EQ(Forces, 0) << "a frozen body gets no force callbacks";
  b->Unfreeze();
  EXPECT_FALSE(b->Frozen());
  w->Update(0.1f);
  EXPECT_EQ(Forces, 6);
  Simulate(*w, 4);
  EXPECT_TRUE(b->Frozen());
  EXPECT_NEAR(Position(*b).y, 1, 0.05f);
}

TEST(BodyMotion, MassMatrixZeroMakesStaticAndBadNumbersCountAsZero) {
  auto w = World::Create();
  Body* b = AddBody(*w, CreateBox(1, 1, 1), Translation(0, 10, 0), 5, 7);
  const TMassMatrix Set = b->MassMatrix();
  EXPECT_EQ(Set.Mass, 5);
  EXPECT_EQ(Set.Iyy, 7);
  b->SetMassMatrix({-1, std::nanf(""), 1, 1});
  const TMassMatrix Bad = b->MassMatrix();
  EXPECT_EQ(Bad.Mass, 0);
  EXPECT_EQ(Bad.Ixx, 0);
  Simulate(*w, 1);
  EXPECT_FLOAT_EQ(Position(*b).y, 10);
  // Back to dynamic: it falls again.
  b->SetMassMatrix({1, 40, 40, 40});
  Simulate(*w, 1);
  EXPECT_LT(Position(*b).y, 6);
}

TEST(BodyMotion, NumbersThatAreNotFiniteAreIgnored) {
  auto w = World::Create();
  AddFloor(*w, 0);
  Body* b = AddBody(*w, CreateBox(2, 2, 2), Translation(0, 5, 0));
  const float NaN = std::nanf(""), Inf = INFINITY;
  b->SetMatrix(Translation(NaN, 0, 0));
  b->AddForce({Inf, 0, 0});
  b->AddTorque({0, NaN, 0});
  w->Update(NaN);
  w->Update(Inf);
  w->Update(-1);
  w->Update(0);
  EXPECT_FLOAT_EQ(Position(*b).y, 5);
  Simulate(*w, 3);
  const TVector3 p = Position(*b);
  EXPECT_NEAR(p.y, 1, 0.05f);
  EXPECT_NEAR(p.x, 0, 0.01f);
}

TEST(BodyMotion, AVeryLongUpdateSimulatesAtMostItsLimit) {
  auto w = World::Create();
  Body* b = AddBody(*w, CreateSphere(1, 1, 1), Translation(0, 0, 0));
  w->Update(1000);
  const float Limit = MaxSubSteps * MaxSubStep;  // ten seconds
  EXPECT_NEAR(-Position(*b).y, 0.5f * kGravity * Limit * Limit, 0.01f * 0.5f * kGravity * Limit * Limit);
}

}  // namespace
}  // namespace zelvo::physics::test
