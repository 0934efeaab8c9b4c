/*
 * Loads meshes from fixture and temporary files, then checks the levels of detail, their
 * distances, names, textures, positions, triangles and radii, along with what is logged. It also
 * checks that each level's object takes the mesh's ID and that loading leaves every object
 * unbuilt. Two further checks cover picking a level for a viewing distance and adding levels by
 * hand. Cut, missing and malformed files end in a log line, a false result or an EConvertError
 * that names the file and line.
 */
#include "engine/core/Zelvo3DMesh.h"

#include <gtest/gtest.h>

#include "platform/os/SysUtils.h"
#include "tests/engine/core/MeshTestKit.h"
#include "tests/support/TempFolder.h"

namespace zelvo {
namespace {

using test::MeshFixtures;
using test::ReadFixture;
using test::TLogCapture;

TEST(Mesh, LoadsLevelsOfDetailFromAFile) {
  TLogCapture Log;
  // The 42 given here is the ID that each level's object reports, as the loop below checks.
  TZelvo3D_Mesh Mesh(42);
  ASSERT_TRUE(Mesh.LoadFromFile(MeshFixtures(), "TwoLods.mesh"));
  EXPECT_EQ(Mesh.GetName(), "TwoLods.mesh");
  EXPECT_TRUE(Log.Has("DEBUG> Mesh loaded TwoLods.mesh"));
  // The block before the first "Distance=" line is dropped.
  ASSERT_EQ(Mesh.LODCount(), 2);
  const TZelvo3D_Object& Near = *Mesh.LODs[0].Object;
  const TZelvo3D_Object& Far = *Mesh.LODs[1].Object;
  EXPECT_EQ(Mesh.LODs[0].Distance, 0);
  // The far level's distance is the number on the second "Distance=" line of the fixture.
  EXPECT_FLOAT_EQ(Mesh.LODs[1].Distance, 150);
  EXPECT_EQ(Near.Name, "Near");
  EXPECT_EQ(Near.TextureName, "Near.jpg");
  EXPECT_EQ(Near.CullMode, 3);
  EXPECT_EQ(Near.Positions.size(), 5u);
  EXPECT_EQ(Near.Triangles.size(), 2u);
  EXPECT_EQ(Far.Name, "Far");
  EXPECT_EQ(Far.Triangles.size(), 1u);
  for (const TZelvo3D_MeshLOD& LOD : Mesh.LODs) {
    // Every level shares the mesh's ID rather than getting one of its own.
    EXPECT_EQ(LOD.Object->GetID(), 42);
    EXPECT_FALSE(LOD.Object->Lightmapped);
    EXPECT_FALSE(LOD.Object->Built);  // loading does not build
  }
  // The farthest position, 3 away; the far level lies within 1 but for its position 0.
  EXPECT_FLOAT_EQ(Mesh.LODs[0].Radius, 3);
  // Both radii come from positions 1 onward, so a far position 0 leaves the far level at 1.
  EXPECT_FLOAT_EQ(Mesh.LODs[1].Radius, 1);
}

// A level is picked once the distance reaches its own: 149.99 stays on level 0, and exactly 150
// moves to level 1.
TEST(Mesh, PicksTheLevelForADistance) {
  TZelvo3D_Mesh Mesh(1);
  // With no levels the answer is -1, and callers must not index with it.
  EXPECT_EQ(Mesh.PickLOD(10), -1);  // nothing to pick
  Mesh.AddLOD(50);                  // the first level's distance is never compared
  EXPECT_EQ(Mesh.PickLOD(0), 0);
  Mesh.AddLOD(150);
  Mesh.AddLOD(400);
  const struct {
    float Distance;
    int LOD;
  } Cases[] = {{0, 0}, {149.99f, 0}, {150, 1}, {399, 1}, {400, 2}, {1e6f, 2}};
  for (const auto& Case : Cases) EXPECT_EQ(Mesh.PickLOD(Case.Distance), Case.LOD) << Case.Distance;
}

TEST(Mesh, AddedLevelsShareTheMeshIdentity) {
  TZelvo3D_Mesh Mesh(9);
  // AddLOD returns the index of the new level, counting from 0.
  EXPECT_EQ(Mesh.AddLOD(0), 0);
  EXPECT_EQ(Mesh.AddLOD(20), 1);
  EXPECT_EQ(Mesh.LODs[1].Object->GetID(), 9);
  Mesh.LODs[0].Object->AddPosition(5, 0, 0);  // position 0 never counts
  Mesh.LODs[1].Object->AddPosition(0, 0, 0);
  Mesh.LODs[1].Object->AddPosition(0, -4, 3);
  Mesh.CalcLODRadii();
  // Level 0 has no position past 0, and its radius comes out as 1.
  EXPECT_FLOAT_EQ(Mesh.LODs[0].Radius, 1);
  // Position (0, -4, 3) lies sqrt(16 + 9) = 5 from the origin.
  EXPECT_FLOAT_EQ(Mesh.LODs[1].Radius, 5);
}

TEST(Mesh, AFileCutInsideABlockKeepsTheLevelsItFinishedAndNamesTheBlockItDrops) {
  TLogCapture Log;
  TTempFolder Folder;
  const std::string Whole = ReadFixture("TwoLods.mesh");
  // Cut after the far level's first vector line, in its block of line 17.
  Folder.Write("Cut.mesh", Whole.substr(0, Whole.find("Vertex", Whole.find("Object=Far"))));
  TZelvo3D_Mesh Mesh(5);
  ASSERT_TRUE(Mesh.LoadFromFile(Folder.Path + "/", "Cut.mesh"));
  // The far level still exists because its "Distance=" line was read, but its object is left
  // empty.
  ASSERT_EQ(Mesh.LODCount(), 2);
  EXPECT_EQ(Mesh.LODs[0].Object->Triangles.size(), 2u);
  EXPECT_TRUE(Mesh.LODs[1].Object->Positions.empty());
  // The message names the file, the block header and the line where that block began.
  EXPECT_TRUE(Log.Has("ERROR> Mesh file Cut.mesh ends inside block MESH at line 17: that block is dropped"));
  // A whole file says nothing of the kind.
  TZelvo3D_Mesh Complete(6);
  ASSERT_TRUE(Complete.LoadFromFile(MeshFixtures(), "TwoLods.mesh"));
  // Log is still capturing, so this also shows the first load left no such line for TwoLods.mesh.
  EXPECT_FALSE(Log.Has("TwoLods.mesh ends inside"));
}

TEST(Mesh, BrokenFiles) {
  TLogCapture Log;
  TZelvo3D_Mesh Missing(1);
  // A file that cannot be opened gives false and adds no level.
  EXPECT_FALSE(Missing.LoadFromFile(MeshFixtures(), "Missing.mesh"));

  TZelvo3D_Mesh NoDistance(2);
  // A file without a distance line still counts as loaded and only logs its error.
  EXPECT_TRUE(NoDistance.LoadFromFile(MeshFixtures(), "NoDistance.mesh"));
  EXPECT_EQ(NoDistance.LODCount(), 0);
  EXPECT_TRUE(Log.Has("ERROR> Mesh file NoDistance.mesh has no \"distance=\" line"));

  TZelvo3D_Mesh BadNumber(3);
  try {
    // A bad number is thrown, not logged, and the message carries both the file name and the line.
    BadNumber.LoadFromFile(MeshFixtures(), "BadNumber.mesh");
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& E) {
    EXPECT_NE(E.Message().find("BadNumber.mesh, line 6"), std::string::npos) << E.Message();
  }

  TTempFolder Folder;
  // The distance itself must be numeric, or the load throws.
  Folder.Write("BadDistance.mesh", "Distance=far\n");
  TZelvo3D_Mesh BadDistance(4);
  EXPECT_THROW(BadDistance.LoadFromFile(Folder.Path + "/", "BadDistance.mesh"), EConvertError);
}

}  // namespace
}  // namespace zelvo
