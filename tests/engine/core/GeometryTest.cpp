/*
 * Tests TZelvo3D_Geometry on its own, without an engine. It covers reading an OBJECT block,
 * dropping an object whose block throws, object identities, Clear, and building objects and mesh
 * levels on a device. Each geometry reads from the mesh fixture folder. Only the last test gives
 * it a screen through Initialize, so the earlier tests run the build with no device.
 */
#include "engine/core/Zelvo3DGeometry.h"

#include <gtest/gtest.h>

#include "platform/os/SysUtils.h"
#include "tests/engine/core/MeshTestKit.h"

namespace zelvo {
namespace {

using test::MeshFixtures;

TEST(Geometry, ReadsTheObjectBlockOfAMap) {
  TZelvo3D_Geometry Geometry(MeshFixtures());
  Geometry.LoadMapBlock(test::MapBlock(test::ReadFixture("Scene.map"), "{?OBJECT"));
  ASSERT_EQ(Geometry.ObjectCount(), 1);
  const TZelvo3D_Object& Floor = *Geometry.Objects[0];
  EXPECT_EQ(Geometry.IndexOfObjectID(Floor.GetID()), 0);
  EXPECT_TRUE(Floor.Lightmapped);
  EXPECT_EQ(Floor.Name, "Floor");
  EXPECT_EQ(Floor.TextureName, "Stone.bmp");
  EXPECT_EQ(Floor.LightmapName, "Missing_LM.bmp");
  EXPECT_EQ(Floor.CullMode, 1);
  EXPECT_EQ(Floor.Positions.size(), 4u);
  ASSERT_EQ(Floor.Triangles.size(), 1u);
  // The corner values are kept as read and are available from the object's triangles.
  EXPECT_FLOAT_EQ(Floor.Triangles[0].Corners[2].LV, 0.6f);
  EXPECT_EQ(Floor.TriangleCount(), 1);  // the build ran, without a device here
}

TEST(Geometry, AnObjectWhoseBlockRaisesIsTakenOut) {
  TZelvo3D_Geometry Geometry(MeshFixtures());
  Geometry.LoadMapBlock("{?OBJECT\r\nObject=Good\r\nEND}\r\n");
  // Cull=x cannot be converted, so LoadMapBlock throws and the object it had added is removed,
  // leaving only Good.
  EXPECT_THROW(Geometry.LoadMapBlock("{?OBJECT\r\nObject=Bad\r\nVector=V0(0,0,0);\r\nCull=x\r\nEND}\r\n"),
               EConvertError);
  ASSERT_EQ(Geometry.ObjectCount(), 1);
  EXPECT_EQ(Geometry.Objects[0]->Name, "Good");
}

TEST(Geometry, ObjectsHaveUniqueIdentities) {
  TZelvo3D_Geometry Geometry(MeshFixtures());
  // 200 objects sharing one name still get distinct IDs, each found back at its own index.
  for (int I = 0; I < 200; ++I) Geometry.AddObject("o");
  for (int I = 0; I < 200; ++I) EXPECT_EQ(Geometry.IndexOfObjectID(Geometry.Objects[static_cast<size_t>(I)]->GetID()), I);
}

TEST(Geometry, ClearEmptiesObjectsAndMeshList) {
  TZelvo3D_Geometry Geometry(MeshFixtures());
  Geometry.AddObject("Wall");
  Geometry.MeshList->AddMeshInfo("Lamp", "", "TwoLods.mesh");
  Geometry.Clear();
  EXPECT_EQ(Geometry.ObjectCount(), 0);
  EXPECT_EQ(Geometry.MeshList->MeshInfoCount(), 0);
  EXPECT_EQ(Geometry.MeshList->MeshCount(), 0);
}

TEST(Geometry, BuildsObjectsAndMeshesOnTheScreensDevice) {
  test::TScreenHost Host;
  ASSERT_NE(Host.Screen, nullptr);
  ASSERT_NE(Host.Screen->Device(), nullptr);
  TZelvo3D_Geometry Geometry(MeshFixtures());
  // Once Initialize has given it the screen, the geometry builds vertex buffers on the screen's
  // device.
  Geometry.Initialize(Host.Screen, nullptr, nullptr);
  const std::string Map = test::ReadFixture("Scene.map");
  Geometry.LoadMapBlock(test::MapBlock(Map, "{?OBJECT"));
  Geometry.MeshList->LoadMapBlock(test::MapBlock(Map, "{?MESHLIST"));
  ASSERT_EQ(Geometry.ObjectCount(), 1);
  EXPECT_TRUE(Geometry.Objects[0]->IsDrawable());
  // Map objects and mesh levels are built with different vertex formats, which these two values
  // pin down.
  EXPECT_EQ(Geometry.Objects[0]->VertexBuffer->GetFvf(), 0x242u);
  ASSERT_EQ(Geometry.MeshList->MeshCount(), 1);
  for (const TZelvo3D_MeshLOD& LOD : Geometry.MeshList->Meshes[0]->LODs) {
    EXPECT_TRUE(LOD.Object->IsDrawable());
    EXPECT_EQ(LOD.Object->VertexBuffer->GetFvf(), 0x152u);
  }
  Geometry.Clear();
  EXPECT_EQ(Geometry.ObjectCount(), 0);
}

}  // namespace
}  // namespace zelvo
