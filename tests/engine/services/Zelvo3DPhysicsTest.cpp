// The physics object: bodies of mesh instances by their physics fields, the static world of the
// map's colliding objects and terrains, and the motion written back into the instances.
#include "engine/services/Zelvo3DPhysics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "engine/core/Zelvo3DGeometry.h"
#include "engine/core/Zelvo3DLog.h"
#include "engine/core/Zelvo3DMeshInfo.h"
#include "engine/core/Zelvo3DTerrain.h"

namespace zelvo {
namespace {

constexpr float Pi = std::numbers::pi_v<float>;

// Reads the instance's untyped Body pointer as a physics body. It is usable only while CreateBody
// has set it and neither DestroyBody nor Reset has cleared it back to null.
physics::Body& BodyOf(const TZelvo3D_MeshInfo& Info) { return *static_cast<physics::Body*>(Info.Body); }

// The translation sits in the fourth row, so the tests compare an instance's Position against
// m[3][0], m[3][1] and m[3][2].
TZelvo3D_Vector Translation(const TZelvo3D_Matrix& M) { return MakeVector(M.m[3][0], M.m[3][1], M.m[3][2]); }

// Gives the length of the first three entries of a row. With scale kept in the matrix, rows 0, 1
// and 2 of a body made with Scale (2, 3, 4) measure 2, 3 and 4.
float RowLength(const TZelvo3D_Matrix& M, int Row) {
  return std::sqrt(M.m[Row][0] * M.m[Row][0] + M.m[Row][1] * M.m[Row][1] + M.m[Row][2] * M.m[Row][2]);
}

// Compares all sixteen entries with a tolerance of 2e-3 and labels each failure with What and the
// entry's row and column.
void ExpectSameMatrix(const TZelvo3D_Matrix& A, const TZelvo3D_Matrix& B, const std::string& What) {
  for (int R = 0; R < 4; ++R)
    for (int C = 0; C < 4; ++C) EXPECT_NEAR(A.m[R][C], B.m[R][C], 2e-3f) << What << " [" << R << "][" << C << "]";
}

class Physics : public ::testing::Test {
protected:
  // The log form is hooked up before Initialize, so the lines Initialize writes, such as the
  // library version, land in Log.
  void SetUp() override {
    Zelvo3DLogForm = &Log;
    Subject.Initialize(&Geometry, &Terrains);
  }
  // Clears the global log pointer so nothing writes into this fixture's Log after it is destroyed.
  void TearDown() override { Zelvo3DLogForm = nullptr; }

  // An instance of the mesh list with a body of that shape, mass and place.
  TZelvo3D_MeshInfo& Dynamic(uint8_t ColType, TZelvo3D_Vector Position, float Mass = 1,
                             TZelvo3D_Vector Collision = {2, 2, 2}, TZelvo3D_Vector Scale = {1, 1, 1},
                             TZelvo3D_Vector Rotation = {}) {
    // The instance is heap-owned by the mesh list, so the reference taken below stays valid when
    // later pushes grow MeshInfos. CreateBody gets that stored instance, which is the one the
    // updates write motion back into.
    auto Info = std::make_unique<TZelvo3D_MeshInfo>("Body", 0);
    Info->ColType = ColType;
    Info->Mass = Mass;
    Info->Position = Position;
    Info->Scale = Scale;
    Info->Rotation = Rotation;
    Info->Collision.PyX = Collision.x;
    Info->Collision.PyY = Collision.y;
    Info->Collision.PyZ = Collision.z;
    Geometry.MeshList->MeshInfos.push_back(std::move(Info));
    TZelvo3D_MeshInfo& Made = *Geometry.MeshList->MeshInfos.back();
    Subject.CreateBody(&Made);
    return Made;
  }

  // A static object with one square of two faces at height Y from -Half to Half on x and z.
  TZelvo3D_Object& Floor(float Y, float Half = 50, bool Collides = true) {
    Geometry.Objects.push_back(std::make_unique<TZelvo3D_Object>(1, true));
    TZelvo3D_Object& Object = *Geometry.Objects.back();
    Object.Collides = Collides;
    // The corners go in the order (-,-), (-,+), (+,+), (+,-) on x and z. Triangles 0-1-2 and 0-2-3
    // therefore split the square along the diagonal from corner 0 to corner 2.
    Object.AddPosition(-Half, Y, -Half);
    Object.AddPosition(-Half, Y, Half);
    Object.AddPosition(Half, Y, Half);
    Object.AddPosition(Half, Y, -Half);
    // Only the position index of a corner is filled; its other four fields stay zero.
    const auto Corner = [](int32_t Index) { return TZelvo3D_TriangleCorner{Index, 0, 0, 0, 0}; };
    Object.AddTriangle(Corner(0), Corner(1), Corner(2));
    Object.AddTriangle(Corner(0), Corner(2), Corner(3));
    return Object;
  }

  // Runs N = lround(Seconds / Step) updates of Step each. At the default 1/6 s, 10 s gives 60
  // updates and 0.5 s gives 3. Rounding keeps a quotient like 5.9999 from dropping a step.
  void Simulate(float Seconds, float Step = 1.0f / 6) {
    for (int I = 0, N = static_cast<int>(std::lround(Seconds / Step)); I < N; ++I) Subject.Update(Step);
  }

  TZelvo3DLogForm Log;
  TZelvo3D_Geometry Geometry{""};
  TZelvo3D_TerrainEngine Terrains;
  // Declared last so it is destroyed first, while the Geometry and Terrains it was initialized
  // with still exist.
  TZelvo3D_Physics Subject;
};

TEST_F(Physics, InitializingLogsTheLibraryAndItsVersion) {
  // The version is read as major * 100 + minor, so a value of 289 would log as "2.89".
  const int32_t Version = physics::Version();
  EXPECT_EQ(Log.Lines().back(),
            "LOG> Initializing Bullet " + std::to_string(Version / 100) + "." + std::to_string(Version % 100));
}

TEST_F(Physics, ShapesTakeTheirSizesFromScaleAndCollision) {
  struct Case {
    uint8_t ColType;
    TZelvo3D_Vector Half;  // of the box around the shape
  };
  // Scale (2, 3, 4), Collision (1, 1, 1), PyParam2 0.5, PyParam3 2: r = 1.5, h = 6 along x.
  const Case Cases[] = {{1, {2, 3, 4}},     {2, {1, 1.5f, 2}},   {3, {3, 1.5f, 1.5f}},
                        {4, {3, 1.5f, 1.5f}}, {5, {3, 1.5f, 1.5f}}, {6, {3, 1.5f, 1.5f}}};
  // ShapeOf is static and needs no body or world, so a bare instance outside the mesh list serves
  // every case.
  TZelvo3D_MeshInfo Info("Shape", 0);
  Info.Scale = MakeVector(2, 3, 4);
  Info.Collision = {1, 1, 1, 0.5f, 2, ""};
  for (const Case& C : Cases) {
    Info.ColType = C.ColType;
    const auto Shape = TZelvo3D_Physics::ShapeOf(Info);
    ASSERT_NE(Shape, nullptr) << int(C.ColType);
    physics::TVector3 Min, Max;
    // Under the identity transform the box is centred on the origin. Max therefore gives the half
    // sizes directly, and checking Min.x alone confirms the symmetry.
    Shape->CalculateAABB(physics::TMatrix{}, Min, Max);
    // The box around some shapes carries up to twice the margin of 0.04.
    EXPECT_NEAR(Max.x, C.Half.x, 0.085f) << int(C.ColType);
    EXPECT_NEAR(Max.y, C.Half.y, 0.085f) << int(C.ColType);
    EXPECT_NEAR(Max.z, C.Half.z, 0.085f) << int(C.ColType);
    EXPECT_NEAR(Min.x, -C.Half.x, 0.085f) << int(C.ColType);
  }
}

TEST_F(Physics, MeshesAndUnknownShapesMakeNoBody) {
  // Each instance still goes into the mesh list, but each must be left with a null Body and HasCol
  // false.
  for (uint8_t ColType : {7, 8, 255}) {
    TZelvo3D_MeshInfo& Info = Dynamic(ColType, {0, 10, 0});
    EXPECT_EQ(Info.Body, nullptr) << int(ColType);
    EXPECT_FALSE(Info.HasCol) << int(ColType);
  }
  int Logged = 0;
  // The count is taken across all three instances: the mesh message appears exactly once, not once
  // per failed instance.
  for (const std::string& Line : Log.Lines()) Logged += Line == "LOG> Mesh collision not yet supported!";
  EXPECT_EQ(Logged, 1);
}

TEST_F(Physics, MassZeroBecomesOneAndAFixedBodyNeverMoves) {
  // A mass of 0 passed in is stored back as 1, on both the instance and its body.
  TZelvo3D_MeshInfo& Light = Dynamic(2, {0, 10, 0}, 0);
  ASSERT_NE(Light.Body, nullptr);
  EXPECT_TRUE(Light.HasCol);
  EXPECT_EQ(Light.Mass, 1);
  const physics::TMassMatrix M = BodyOf(Light).MassMatrix();
  EXPECT_EQ(M.Mass, 1);
  EXPECT_FLOAT_EQ(M.Ixx, 40);
  EXPECT_FLOAT_EQ(M.Iyy, 40);
  EXPECT_FLOAT_EQ(M.Izz, 40);

  // This instance is kept outside the mesh list and owned here. DestroyBody must therefore run at
  // the end, before the unique_ptr frees the instance the body refers to.
  auto Fixed = std::make_unique<TZelvo3D_MeshInfo>("Fixed", 0);
  Fixed->ColType = 1;
  Fixed->Collision = {1, 1, 1, 0, 0, ""};
  Fixed->FixedPos = true;
  Fixed->Mass = 50;
  Fixed->Position = MakeVector(5, 20, 5);
  Subject.CreateBody(Fixed.get());
  Simulate(2);
  // With FixedPos the body's mass is 0 while the instance keeps its Mass of 50. Over 2 s (12
  // updates) neither Position nor the body's height changes.
  EXPECT_EQ(BodyOf(*Fixed).MassMatrix().Mass, 0);
  EXPECT_EQ(Fixed->Mass, 50);
  EXPECT_EQ(Fixed->Position, MakeVector(5, 20, 5));
  EXPECT_FLOAT_EQ(BodyOf(*Fixed).Matrix().m[3][1], 20);
  // The light box from the start had no floor and fell below y = 0 during the same updates.
  EXPECT_LT(Light.Position.y, 0);
  Subject.DestroyBody(Fixed.get());
}

TEST_F(Physics, AFallingBodyFollowsHalfGTSquaredAndItsInstanceFollowsTheBody) {
  // ColType 1 with Collision 1 and Scale (2, 3, 4) has half sizes (2, 3, 4), as in the first case
  // of the shape test. It starts at (3, 100, -2) with mass 100.
  TZelvo3D_MeshInfo& Info = Dynamic(1, {3, 100, -2}, 100, {1, 1, 1}, {2, 3, 4});
  Simulate(1);
  // Sub-steps of 1/60 s fall as if a sub-step longer: 4.98 rather than the exact 4.9.
  EXPECT_NEAR(100 - Info.Position.y, 4.9f, 0.1f);
  // Exact equality holds because the written Position is the physics matrix's translation, not a
  // separately rounded value.
  EXPECT_EQ(Info.Position, Translation(Info.PhysicsMatrix));
  EXPECT_NEAR(Info.Position.x, 3, 1e-4f);
  // The scale stays in the written matrix even though the body moves it.
  EXPECT_NEAR(RowLength(Info.PhysicsMatrix, 0), 2, 1e-4f);
  EXPECT_NEAR(RowLength(Info.PhysicsMatrix, 1), 3, 1e-4f);
  EXPECT_NEAR(RowLength(Info.PhysicsMatrix, 2), 4, 1e-4f);
  TZelvo3D_Matrix Drawn;
  // While the body exists, the drawn world matrix is the physics matrix, scale included.
  Info.GetWorldMatrix(Drawn);
  ExpectSameMatrix(Drawn, Info.PhysicsMatrix, "drawn");
}

TEST_F(Physics, ABoxComesToRestOnACollidingObjectOnly) {
  // Each round clears the objects and calls Reset. Reset rebuilds the static world from the
  // objects now present and drops the box of the earlier round.
  for (bool Collides : {true, false}) {
    Geometry.Objects.clear();
    Floor(1, 50, Collides);
    Subject.Reset();
    TZelvo3D_MeshInfo& Box = Dynamic(2, {4, 6, -3}, 10);
    Simulate(10);
    if (Collides) {
      // The floor is at y = 1 and the box has half size 1 (Collision 2, Scale 1). Its centre rests
      // at 2, and once still the body is frozen.
      EXPECT_NEAR(Box.Position.y, 2, 0.06f);
      EXPECT_NEAR(Box.Position.x, 4, 0.05f);
      EXPECT_TRUE(BodyOf(Box).Frozen());
    } else {
      // A non-colliding object is left out of the static world. The box falls freely for 10 s, far
      // below -100.
      EXPECT_LT(Box.Position.y, -100);
    }
  }
}

TEST_F(Physics, ASphereComesToRestOnATerrainAtItsHeight) {
  const int Index = Terrains.Add("Ground");
  TZelvo3D_Terrain& T = *Terrains.Items(Index);
  T.SetSize(8, 8, 99, 99);
  T.Location = MakeVector(-50, 2, -50);
  for (TZelvo3D_TerrainPoint& P : T.Heights) P.Height = 3;
  // Reset runs after the terrain exists, so the rebuilt static world includes it.
  Subject.Reset();
  TZelvo3D_MeshInfo& Ball = Dynamic(1, {7, 20, -11}, 5, {1, 1, 1});
  Simulate(10);
  // The surface is at Location.y 2 plus height 3, which is 5. A sphere of radius 1 (Collision 1,
  // Scale 1) rests with its centre at 6, and the world's top is that surface at 5.
  EXPECT_NEAR(Ball.Position.y, 6, 0.06f);
  EXPECT_NEAR(Ball.Position.x, 7, 0.05f);
  physics::TVector3 Min, Max;
  Subject.World->WorldSize(Min, Max);
  // The terrain spans from Location -50 to 50 on both x and z.
  EXPECT_FLOAT_EQ(Min.x, -50);
  EXPECT_FLOAT_EQ(Max.z, 50);
  EXPECT_FLOAT_EQ(Max.y, 5);
}

TEST_F(Physics, ANewStaticWorldReplacesTheLastOne) {
  // The scene clear resets the physics while the terrain is still there, and frees it afterwards.
  TZelvo3D_Terrain& T = *Terrains.Items(Terrains.Add("Old"));
  T.SetSize(4, 4, 99, 99);
  T.Location = MakeVector(-50, 0, -50);
  // Reset builds a world holding the terrain. After Terrains.Clear, BuildStaticWorld replaces it
  // with one without ground, so the static body is the world's only body and the ball falls below
  // -5 in 2 s.
  Subject.Reset();
  Terrains.Clear();
  Subject.BuildStaticWorld();
  EXPECT_EQ(Subject.World->BodyCount(), 1);
  TZelvo3D_MeshInfo& Ball = Dynamic(1, {0, 5, 0}, 1, {1, 1, 1});
  Simulate(2);
  EXPECT_LT(Ball.Position.y, -5);
}

TEST_F(Physics, AWorldWithoutCollidingGeometryHasAnEmptyStaticBody) {
  Floor(1, 50, false);
  Subject.BuildStaticWorld();
  ASSERT_NE(Subject.StaticBody, nullptr);
  // Min and Max start at 1, so reading zero heights proves WorldSize wrote them: the static body
  // exists but holds no geometry.
  physics::TVector3 Min{1, 1, 1}, Max{1, 1, 1};
  Subject.World->WorldSize(Min, Max);
  EXPECT_EQ(Min.y, 0);
  EXPECT_EQ(Max.y, 0);
  TZelvo3D_MeshInfo& Box = Dynamic(2, {0, 5, 0});
  Simulate(1);
  // The box falls through the non-colliding square at y = 1.
  EXPECT_LT(Box.Position.y, 1);
}

TEST_F(Physics, TheInstancesOwnFieldsRebuildTheBodysMatrix) {
  // After the body is gone the instance is drawn from Position, Rotation and Scale.
  const TZelvo3D_Vector Rotations[] = {{0.3f, 0.2f, 0.7f},     {2.5f, -1.1f, -2.9f}, {0.3f, Pi / 2 - 1e-4f, 0.7f},
                                       {-1.0f, Pi / 2, 0.4f}, {1.2f, -Pi / 2, 2.0f}, {0, 0, 3.1f}};
  // The rotations include angles beyond ±Pi/2 on x and z, and y at or just short of ±Pi/2.
  for (const TZelvo3D_Vector& R : Rotations) {
    TZelvo3D_MeshInfo& Info = Dynamic(2, {1, 50, 2}, 1, {2, 2, 2}, {1, 2, 3}, R);
    // 0.5 s is 3 updates, so Last comes from the simulation. Own matches it only if DestroyBody
    // leaves Position, Rotation and Scale describing the body's final pose.
    Simulate(0.5f);
    const TZelvo3D_Matrix Last = Info.PhysicsMatrix;
    Subject.DestroyBody(&Info);
    EXPECT_FALSE(Info.HasCol);
    EXPECT_EQ(Info.Body, nullptr);
    TZelvo3D_Matrix Own;
    Info.GetWorldMatrix(Own);
    ExpectSameMatrix(Own, Last, "rotation " + std::to_string(R.x) + " " + std::to_string(R.y) + " " + std::to_string(R.z));
  }
}

TEST_F(Physics, EveryResetAddsADefaultMaterialAndForgetsEveryBody) {
  Floor(0);
  TZelvo3D_MeshInfo& A = Dynamic(1, {0, 5, 0});
  TZelvo3D_MeshInfo& B = Dynamic(3, {10, 5, 0});
  // This is the group of "Default" from the material that Initialize added, taken before the two
  // resets.
  const int32_t First = Subject.EffectList->GroupIDOfName("Default");
  Subject.Reset();
  Subject.Reset();
  for (const TZelvo3D_MeshInfo* Info : {&A, &B}) {
    EXPECT_FALSE(Info->HasCol);
    EXPECT_EQ(Info->Body, nullptr);
  }
  EXPECT_EQ(Subject.World->BodyCount(), 1);  // the static world, built again
  // One material is added per Initialize and per Reset, giving 1 + 2 = 3, while the effect list
  // still holds a single Default_Default effect.
  ASSERT_EQ(Subject.EffectList->Materials.size(), 3u);
  EXPECT_EQ(Subject.EffectList->Effects.size(), 1u);
  EXPECT_EQ(Subject.EffectList->Effects[0]->Name, "Default_Default");
  // The lookup ignores case and finds the newest material's group, which differs from the first
  // one's.
  const int32_t Newest = Subject.EffectList->GroupIDOfName("dEFAULT");
  EXPECT_EQ(Newest, Subject.EffectList->Materials.back().GroupID);
  EXPECT_NE(Newest, First);
  EXPECT_EQ(Subject.EffectList->GroupIDOfName("Metal"), -1);
  // The world's pair for the newest group with itself has elasticity 0.3 and softness 0.5.
  const physics::TMaterialPair Pair = Subject.World->MaterialPair(Newest, Newest);
  EXPECT_EQ(Pair.Elasticity, 0.3f);
  EXPECT_EQ(Pair.Softness, 0.5f);
  // Nothing reaches the freed bodies any more.
  Subject.UnfreezeAll();
  // A and B now have null bodies. These calls and a second of updates must not reach the bodies
  // Reset freed.
  Subject.DestroyBody(&A);
  Simulate(1);
}

TEST_F(Physics, BuildingTheStaticWorldWakesRestingBodies) {
  Floor(0);
  Subject.BuildStaticWorld();
  // A box of half size 1, dropped from 1.2 onto the floor at 0, comes to rest and freezes within
  // 10 s.
  TZelvo3D_MeshInfo& Box = Dynamic(2, {0, 1.2f, 0});
  Simulate(10);
  ASSERT_TRUE(BodyOf(Box).Frozen());
  // Rebuilding the static world unfreezes the resting box.
  Subject.BuildStaticWorld();
  EXPECT_FALSE(BodyOf(Box).Frozen());
}

}  // namespace
}  // namespace zelvo
