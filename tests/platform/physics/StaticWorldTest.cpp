#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "PhysicsTestKit.h"

namespace zelvo::physics::test {
namespace {

// Height of the test terrain: a slope along x and a bump along z.
float TerrainHeight(float x, float z) { return 0.1f * x + 2 * std::sin(z * 0.05f); }

// A terrain of Cells x Cells cells of 10 units, as two triangles a cell, in either winding.
std::shared_ptr<Collision> Terrain(int Cells, bool Reversed) {
  auto P = [](int x, int z) { return TVector3{x * 10.0f, TerrainHeight(x * 10.0f, z * 10.0f), z * 10.0f}; };
  TriangleCollisionBuilder Builder;
  for (int x = 0; x < Cells; ++x)
    for (int z = 0; z < Cells; ++z) {
      if (Reversed) {
        Builder.AddFace(P(x, z + 1), P(x + 1, z), P(x, z), 1);
        Builder.AddFace(P(x, z + 1), P(x + 1, z + 1), P(x + 1, z), 1);
      } else {
        Builder.AddFace(P(x, z), P(x + 1, z), P(x, z + 1), 1);
        Builder.AddFace(P(x + 1, z), P(x + 1, z + 1), P(x, z + 1), 1);
      }
    }
  return Builder.EndBuild();
}

TEST(StaticWorld, BoxesComeToRestOnATerrainOfTrianglesInEitherWinding) {
  // Inside a cell, across a diagonal, on a shared corner.
  const TVector3 Drops[] = {{13, 0, 27}, {25, 0, 25}, {30, 0, 20}};
  for (bool Reversed : {false, true}) {
    auto w = World::Create();
    TMaterialPair Dead;  // no bounce off the slope
    Dead.Elasticity = 0;
    w->SetMaterialPair(0, 1, Dead);
    w->CreateBody(Terrain(4, Reversed));
    std::vector<Body*> Boxes;
    for (const TVector3& d : Drops) {
      Body* b = AddBody(*w, CreateBox(2, 2, 2), Translation(d.x, TerrainHeight(d.x, d.z) + 6, d.z), 1, 40);
      TMassMatrix m = b->MassMatrix();
      m.Ixx = m.Iyy = m.Izz = 0;  // no turning: it rests level on the sloped ground
      b->SetMassMatrix(m);
      Boxes.push_back(b);
    }
    Simulate(*w, 3);
    for (size_t i = 0; i < Boxes.size(); ++i) {
      const TVector3 p = Position(*Boxes[i]);
      EXPECT_NEAR(p.x, Drops[i].x, 0.05f);
      EXPECT_NEAR(p.z, Drops[i].z, 0.05f);
      // A level box rests on the highest ground under it (the faces follow the curve within 0.07).
      float Ground = -1e9f;
      for (float dx = -1; dx <= 1; dx += 0.25f)
        for (float dz = -1; dz <= 1; dz += 0.25f) Ground = std::max(Ground, TerrainHeight(p.x + dx, p.z + dz));
      EXPECT_NEAR(p.y, Ground + 1, 0.1f) << "drop " << i << (Reversed ? " reversed" : "");
    }
  }
}

TEST(StaticWorld, AFlatTriangleFloorHoldsABoxAtHalfItsHeight) {
  auto w = World::Create();
  TMaterialPair Dead;  // a tall box that bounces may land on an edge and tip over
  Dead.Elasticity = 0;
  w->SetMaterialPair(0, 0, Dead);
  AddFloor(*w, 3);
  Body* b = AddBody(*w, CreateBox(2, 4, 2), Translation(0, 20, 0));
  Simulate(*w, 4);
  EXPECT_NEAR(Position(*b).y, 5, 0.05f);
}

TEST(StaticWorld, AABBIsTheBoxAroundTheFacesPlacedByTheMatrix) {
  TriangleCollisionBuilder Builder;
  Builder.AddFace({0, 0, 0}, {4, 0, 0}, {0, 2, 6}, 1);
  const float NaN = std::nanf("");
  Builder.AddFace({NaN, 0, 0}, {100, 0, 0}, {0, 100, 0}, 1);       // not finite: left out
  Builder.AddFace({-50, 0, 0}, {50, 0, 0}, {150, 0, 0}, 1);        // no area: left out
  auto Shape = Builder.EndBuild();
  TVector3 Min, Max;
  Shape->CalculateAABB(TMatrix{}, Min, Max);
  EXPECT_FLOAT_EQ(Min.x, 0);
  EXPECT_FLOAT_EQ(Min.y, 0);
  EXPECT_FLOAT_EQ(Min.z, 0);
  EXPECT_FLOAT_EQ(Max.x, 4);
  EXPECT_FLOAT_EQ(Max.y, 2);
  EXPECT_FLOAT_EQ(Max.z, 6);
  // A quarter turn about y takes x to -z and z to x.
  Shape->CalculateAABB(Multiply(RotationY(kPi / 2), Translation(10, 0, 0)), Min, Max);
  EXPECT_NEAR(Min.x, 10, 1e-5f);
  EXPECT_NEAR(Max.x, 16, 1e-5f);
  EXPECT_NEAR(Min.z, -4, 1e-5f);
  EXPECT_NEAR(Max.z, 0, 1e-5f);
}

TEST(StaticWorld, AnEmptyTriangleWorldIsABodyThatHoldsNothing) {
  auto w = World::Create();
  TriangleCollisionBuilder Builder;
  auto Empty = Builder.EndBuild();
  TVector3 Min{1, 1, 1}, Max{1, 1, 1};
  Empty->CalculateAABB(TMatrix{}, Min, Max);
  EXPECT_EQ(Min.x, 0);
  EXPECT_EQ(Min.y, 0);
  EXPECT_EQ(Max.z, 0);
  Body* Ground = w->CreateBody(Empty);
  ASSERT_NE(Ground, nullptr);
  Body* b = AddBody(*w, CreateBox(1, 1, 1), TMatrix{});
  Simulate(*w, 1);
  EXPECT_LT(Position(*b).y, -4);
}

TEST(StaticWorld, TrianglesStayStaticWhateverTheirMass) {
  auto w = World::Create();
  Body* Ground = AddFloor(*w, 0);
  Ground->SetMassMatrix({10, 1, 1, 1});
  Ground->OnForceAndTorque = ApplyGravity;
  Body* b = AddBody(*w, CreateBox(2, 2, 2), Translation(0, 5, 0));
  Simulate(*w, 3);
  EXPECT_FLOAT_EQ(Position(*Ground).y, 0);
  EXPECT_NEAR(Position(*b).y, 1, 0.05f);
}

TEST(StaticWorld, BodiesOutsideTheWorldSizeMoveAsInside) {
  auto w = World::Create();
  TVector3 Min, Max;
  w->WorldSize(Min, Max);
  EXPECT_EQ(Min.x, 0);
  EXPECT_EQ(Max.y, 0);
  w->SetWorldSize({-10, 0, -10}, {10, 0, 10});
  w->WorldSize(Min, Max);
  EXPECT_EQ(Min.x, -10);
  EXPECT_EQ(Max.z, 10);
  TMaterialPair Dead;
  Dead.Elasticity = 0;
  w->SetMaterialPair(0, 0, Dead);
  AddFloor(*w, 0, 10);
  Body* Far = AddBody(*w, CreateBox(2, 2, 2), Translation(0, 500, 0));
  Body* Aside = AddBody(*w, CreateBox(2, 2, 2), Translation(50, 0, 0));
  Simulate(*w, 11);
  EXPECT_NEAR(Position(*Far).y, 1, 0.05f);
  EXPECT_LT(Position(*Aside).y, -500);
}

}  // namespace
}  // namespace zelvo::physics::test
