/*
 * Checks the box CalculateAABB reports around each collision shape. Primitives should span the
 * sizes they were made with. The box should follow a placing matrix's turn and move but not its
 * scale. A shape handed to a body should stay usable after the test drops its own pointer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestKit.h"

namespace zelvo::physics::test {
namespace {

// Make is a captureless lambda turned into a function pointer, so the cases fit in a plain
// constant array.
struct ShapeCase {
  const char* Name;
  std::shared_ptr<Collision> (*Make)();
  TVector3 Half;  // half the size of the box around the shape
};

TEST(Collision, PrimitivesHaveTheSizesTheyWereMadeWith) {
  const ShapeCase Cases[] = {
      {"sphere", [] { return CreateSphere(1, 1, 1); }, {1, 1, 1}},
      {"ellipsoid", [] { return CreateSphere(2, 3, 4); }, {2, 3, 4}},
      {"box", [] { return CreateBox(2, 4, 6); }, {1, 2, 3}},
      {"cone along x", [] { return CreateCone(2, 6); }, {3, 2, 2}},
      {"capsule along x", [] { return CreateCapsule(1, 6); }, {3, 1, 1}},
      {"capsule shorter than wide", [] { return CreateCapsule(2, 1); }, {2, 2, 2}},
      {"cylinder along x", [] { return CreateCylinder(1.5f, 6); }, {3, 1.5f, 1.5f}},
      {"chamfer cylinder along x", [] { return CreateChamferCylinder(3, 1); }, {0.5f, 3, 3}},
      {"box of bad sizes", [] { return CreateBox(0, -1, std::nanf("")); }, {0.005f, 0.005f, 0.005f}},
  };
  // Sizes given to the makers are full lengths and Half is their half: CreateBox(2, 4, 6) expects
  // 1, 2, 3, and CreateCapsule(1, 6) lies along x with half length 3. Zero, negative and NaN sizes
  // are expected to come out as half sizes of 0.005.
  for (const ShapeCase& c : Cases) {
    TVector3 Min, Max;
    // Placing at (10, 20, 30) and checking both faces catches a box that is the right size but off
    // the shape's centre.
    c.Make()->CalculateAABB(Translation(10, 20, 30), Min, Max);
    // Bullet pads the box around some shapes by up to twice its margin of 0.04.
    const float Tolerance = 0.085f;
    EXPECT_NEAR(Max.x - 10, c.Half.x, Tolerance) << c.Name;
    EXPECT_NEAR(Max.y - 20, c.Half.y, Tolerance) << c.Name;
    EXPECT_NEAR(Max.z - 30, c.Half.z, Tolerance) << c.Name;
    EXPECT_NEAR(10 - Min.x, c.Half.x, Tolerance) << c.Name;
    EXPECT_NEAR(20 - Min.y, c.Half.y, Tolerance) << c.Name;
    EXPECT_NEAR(30 - Min.z, c.Half.z, Tolerance) << c.Name;
  }
}

TEST(Collision, TheBoxAroundAShapeTurnsWithItAndIgnoresScale) {
  TVector3 Min, Max;
  // Rows apply left to right: scale 5, then a quarter turn about y, then a move to (1, 0, 0). Half
  // sizes 1, 2, 3 become 3, 2, 1; if the scale counted, they would be 15, 10, 5.
  const TMatrix Turned = Multiply(Multiply(Scaling(5, 5, 5), RotationY(kPi / 2)), Translation(1, 0, 0));
  CreateBox(2, 4, 6)->CalculateAABB(Turned, Min, Max);
  EXPECT_NEAR(Max.x - 1, 3, 1e-3f);
  EXPECT_NEAR(Max.y, 2, 1e-3f);
  EXPECT_NEAR(Max.z, 1, 1e-3f);
  // A tilted ellipsoid's box is exact, not the box around its turned box.
  CreateSphere(4, 1, 1)->CalculateAABB(RotationZ(kPi / 4), Min, Max);
  // Radii 4 and 1 at 45 degrees reach sqrt(16/2 + 1/2) = sqrt(8.5), about 2.92, where the turned
  // box would reach 5/sqrt(2), about 3.54.
  EXPECT_NEAR(Max.x, std::sqrt(8.5f), 0.045f);
  EXPECT_NEAR(Max.y, std::sqrt(8.5f), 0.045f);
  EXPECT_NEAR(Max.z, 1, 0.045f);
}

TEST(Collision, AShapeLivesWhileABodyUsesIt) {
  auto w = World::Create();
  AddFloor(*w, 0);
  auto Shape = CreateSphere(2, 1, 2);
  Body* b = AddBody(*w, Shape, Translation(0, 5, 0));
  Shape.reset();
  Simulate(*w, 3);
  // The sphere of y radius 1 falls from 5 and comes to rest with its centre one unit above the
  // floor.
  EXPECT_NEAR(Position(*b).y, 1, 0.05f);
}

}  // namespace
}  // namespace zelvo::physics::test
