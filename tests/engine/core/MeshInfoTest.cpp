/*
 * Checks a single mesh instance: its defaults, reading and writing the semicolon-separated
 * key=value line that places it in a map, and the world matrix built from scale, rotation and
 * position. It also checks the switch to the physics matrix once a body exists, and the cull
 * radius and visibility once bound to a mesh. Numbers in the line are integers in
 * hundred-thousandths, so Pos=(100000,-200000,300000) reads as (1,-2,3).
 */
#include "engine/core/Zelvo3DMeshInfo.h"

#include <gtest/gtest.h>

#include <numbers>

#include "engine/core/Zelvo3DMesh.h"
#include "platform/os/SysUtils.h"

namespace zelvo {
namespace {

// Compares every element within 1e-5 and names its row and column on failure.
void ExpectMatrix(const TZelvo3D_Matrix& Actual, const float (&Expected)[4][4]) {
  for (int R = 0; R < 4; ++R)
    for (int C = 0; C < 4; ++C) EXPECT_NEAR(Actual.m[R][C], Expected[R][C], 1e-5f) << R << "," << C;
}

TEST(MeshInfo, StartsUnboundAtTheOrigin) {
  TZelvo3D_MeshInfo Info("Pawn", 12);
  EXPECT_EQ(Info.GetName(), "Pawn");
  EXPECT_EQ(Info.GetID(), 12);
  EXPECT_EQ(Info.Scale, MakeVector(1, 1, 1));
  EXPECT_TRUE(Info.Visible);
  EXPECT_FALSE(Info.Bound);
  // Visible is set, but an unbound instance is still not drawn.
  EXPECT_FALSE(Info.IsVisible());
  ExpectMatrix(Info.PhysicsMatrix, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
}

TEST(MeshInfo, ReadsAnInstanceLine) {
  TZelvo3D_MeshInfo Info("$Temp1", 0);
  // Texture appears twice here and the first value is kept. PyParam's first value overrides Mass:
  // 500000 gives 5. ColType 258 keeps only its low byte, 2. Visible=0 leaves Visible true.
  EXPECT_TRUE(Info.LoadFromString(
      "MESH=Kn=ight;MeshFile=Meshes\\Knight.mesh;Texture=W.jpg;Pos=(100000,-200000,300000);Rot=(0,157080,0);"
      "Scale=(200000,300000,100000);Mass=250000;PyParam=(500000,10000,20000);PyXYZ=(1,2,3);FixedPos=TRUE;"
      "ColType=258;Other=1;Visible=0;Texture=ignored"));
  EXPECT_EQ(Info.Name, "Knight");  // every "=" is dropped
  EXPECT_EQ(Info.MeshFile, "Meshes\\Knight.mesh");
  EXPECT_EQ(Info.Texture, "W.jpg");
  EXPECT_EQ(Info.Position, MakeVector(1, -2, 3));
  // 157080 hundred-thousandths is 1.5708, about a quarter turn.
  EXPECT_FLOAT_EQ(Info.Rotation.y, 1.5708f);
  EXPECT_EQ(Info.Scale, MakeVector(2, 3, 1));
  EXPECT_FLOAT_EQ(Info.Mass, 5);  // PyParam came later
  EXPECT_FLOAT_EQ(Info.Collision.PyParam2, 0.1f);
  EXPECT_FLOAT_EQ(Info.Collision.PyParam3, 0.2f);
  // The third PyXYZ value, 3, scales to 0.00003.
  EXPECT_FLOAT_EQ(Info.Collision.PyZ, 0.00003f);
  EXPECT_TRUE(Info.FixedPos);
  EXPECT_EQ(Info.ColType, 2);  // the low byte
  EXPECT_TRUE(Info.Visible);
  EXPECT_FALSE(Info.HasCol);
}

TEST(MeshInfo, BooleansAndIntegers) {
  const struct {
    const char* Line;
    bool Raises;
    bool HasCol;
  } Cases[] = {{"HasCol=1;", false, true},     {"HasCol=false;", false, false}, {"HasCol=True;", false, true},
               {"HasCol=0;", false, false},    {"HasCol=yes;", true, false},    {"ColType=two;", true, false},
               {"Mass=1.5;", true, false},     {"HasCol;", true, false}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Line);
    TZelvo3D_MeshInfo Info("x", 0);
    if (Case.Raises) {
      EXPECT_THROW(Info.LoadFromString(Case.Line), EConvertError);
      continue;
    }
    Info.LoadFromString(Case.Line);
    EXPECT_EQ(Info.HasCol, Case.HasCol);
  }
}

TEST(MeshInfo, WritesEveryKeyInOrder) {
  TZelvo3D_MeshInfo Info("Rook", 0);
  Info.MeshFile = "Rook.mesh";
  Info.Position = MakeVector(1.5f, 0, -2);
  Info.Mass = 2;
  Info.HasCol = true;
  Info.ColType = 5;
  Info.Collision.PyParam3 = 0.25f;
  std::string Line;
  // Every key is written in a fixed order, with booleans as True or False and numbers times
  // 100000: 1.5 becomes 150000 and 0.25 becomes 25000. Mass is written again as PyParam's first
  // value.
  Info.SaveToString(Line);
  EXPECT_EQ(Line,
            "Mesh=Rook;MeshFile=Rook.mesh;Texture=;Pos=(150000,0,-200000);Rot=(0,0,0);Scale=(100000,100000,100000);"
            "Mass=200000;HasCol=True;FixedPos=False;PyXYZ=(0,0,0);PyParam=(200000,0,25000);ColType=5;");
  TZelvo3D_MeshInfo Copy("", 0);
  // Reading the saved line back and saving again must reproduce the same text.
  Copy.LoadFromString(Line);
  std::string Again;
  Copy.SaveToString(Again);
  EXPECT_EQ(Again, Line);
}

TEST(MeshInfo, WorldMatrixIsScaleThenRotationThenTranslation) {
  TZelvo3D_MeshInfo Info("x", 0);
  Info.Scale = MakeVector(2, 3, 4);
  Info.Rotation = MakeVector(std::numbers::pi_v<float> / 2, 0, 0);  // a quarter turn in yaw
  Info.Position = MakeVector(10, 20, 30);
  TZelvo3D_Matrix M;
  Info.CalcWorldMatrix(M);
  // The layout takes row vectors with the translation in the bottom row. A yaw of pi/2 turns x
  // into -z, and scaling by 2 first gives row 0 = (0, 0, -2).
  ExpectMatrix(M, {{0, 0, -2, 0}, {0, 3, 0, 0}, {4, 0, 0, 0}, {10, 20, 30, 1}});
  Info.Scale = MakeVector(1, 1, 1);
  Info.Rotation = MakeVector(0, std::numbers::pi_v<float> / 2, 0);  // pitch: +y turns to +z
  Info.CalcWorldMatrix(M);
  ExpectMatrix(M, {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {10, 20, 30, 1}});
}

TEST(MeshInfo, DrawnMatrixFollowsABodyOnly) {
  TZelvo3D_MeshInfo Info("x", 0);
  Info.Position = MakeVector(1, 2, 3);
  // A marker in the physics translation shows which matrix GetWorldMatrix returns.
  Info.PhysicsMatrix.m[3][0] = 99;
  // Asking for collision without a shape makes no body: the instance stays where it is.
  Info.LoadFromString("HasCol=1;ColType=0;");
  EXPECT_TRUE(Info.HasCol);
  // HasCol with ColType 0 leaves Body null, so the instance is placed from Position.
  EXPECT_EQ(Info.Body, nullptr);
  TZelvo3D_Matrix M;
  Info.GetWorldMatrix(M);
  EXPECT_EQ(M.m[3][0], 1);
  int Body = 0;
  // Any non-null Body switches GetWorldMatrix to PhysicsMatrix.
  Info.Body = &Body;
  Info.GetWorldMatrix(M);
  EXPECT_EQ(M.m[3][0], 99);
}

TEST(MeshInfo, CullRadiusScalesTheLevelRadius) {
  TZelvo3D_Mesh Mesh(1);
  Mesh.AddLOD(0);
  Mesh.LODs[0].Radius = 2.5f;
  TZelvo3D_MeshInfo Info("x", 0);
  Info.MeshIndex = 0;
  Info.Bind(nullptr, nullptr, &Mesh);
  EXPECT_TRUE(Info.IsVisible());  // bound without a texture: drawn untextured
  Info.Scale = MakeVector(1, 3, 2);
  // A level-0 radius of 2.5 with scale (1, 3, 2) is expected to give 15; level 1 does not exist,
  // so it gives 0.
  EXPECT_FLOAT_EQ(Info.CullRadius(0), 15);
  EXPECT_EQ(Info.CullRadius(1), 0);
  Info.Visible = false;
  EXPECT_FALSE(Info.IsVisible());
  Info.MeshIndex = -1;
  // Without a mesh index there is nothing to cull by, so the radius is 0.
  EXPECT_EQ(Info.CullRadius(0), 0);
  // Binding a null mesh unbinds the instance.
  Info.Bind(nullptr, nullptr, nullptr);
  EXPECT_FALSE(Info.Bound);
}

}  // namespace
}  // namespace zelvo
