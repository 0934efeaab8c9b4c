// Meshes, objects and instances as the engine's map loader and scene clear reach them.
#include <gtest/gtest.h>

#include "tests/support/EngineFixture.h"
#include "engine/core/Zelvo3DGeometry.h"
#include "engine/core/Zelvo3DTextures.h"

namespace zelvo {
namespace {

// Started returns an engine that reads from the meshes fixture folder and already has a 160 by
// 120, 32-bit device, so loaded objects and meshes get built.
class EngineMesh : public EngineTest {
protected:
  TZelvo3D_Engine& Started() {
    TZelvo3D_Engine& E = Make(ZELVO_FIXTURES "/meshes/");
    E.InitDevice(Window->WindowID(), 160, 120, 32);
    return E;
  }
};

// Loads Scene.map and follows each link from object and instances to textures and meshes. It then
// checks that a later AddMeshInfo reuses what is loaded, and that Clear empties all three lists.
TEST_F(EngineMesh, AMapBuildsItsObjectsAndInstances) {
  TZelvo3D_Engine& E = Started();
  ASSERT_TRUE(E.LoadMapFile("Scene.map"));
  TZelvo3D_Geometry& G = *E.Geometry;
  ASSERT_EQ(G.ObjectCount(), 1);
  const TZelvo3D_Object& Floor = *G.Objects[0];
  EXPECT_TRUE(Floor.IsDrawable());
  // Two instances: the first has a mesh and a texture, and the second names a mesh file that
  // cannot be loaded.
  ASSERT_EQ(G.MeshList->MeshInfoCount(), 2);
  const TZelvo3D_MeshInfo& Lamp = *G.MeshList->MeshInfos[0];
  EXPECT_TRUE(Lamp.IsVisible());
  // Both name one texture; the lightmap is missing.
  ASSERT_NE(Floor.TextureIndex, -1);
  // TextureIndex is a position in the engine's texture list; the check above guarantees it is not
  // -1 before the cast to size_t.
  EXPECT_EQ(E.Textures->Textures[static_cast<size_t>(Floor.TextureIndex)]->GetName(), "Stone.bmp");
  EXPECT_EQ(Lamp.TextureIndex, Floor.TextureIndex);
  EXPECT_EQ(Floor.LightmapIndex, -1);
  EXPECT_EQ(G.MeshList->MeshInfos[1]->TextureIndex, -1);
  EXPECT_FLOAT_EQ(Lamp.CullRadius(1), 4);  // radius 1, scale 2, doubled
  // MeshIndex points into Meshes, the loaded mesh files, not into MeshInfos. Reading LODs[1]
  // relies on that mesh having at least two levels, each with its own built object.
  const TZelvo3D_Mesh& Mesh = *G.MeshList->Meshes[static_cast<size_t>(Lamp.MeshIndex)];
  EXPECT_TRUE(Mesh.LODs[1].Object->IsDrawable());
  EXPECT_FALSE(G.MeshList->MeshInfos[1]->IsVisible());  // its mesh file is missing
  // An instance made later finds the loaded mesh and texture by name.
  const int Box = G.MeshList->AddMeshInfo("Box", "Stone.bmp", "TwoLods.mesh");
  EXPECT_EQ(G.MeshList->MeshInfos[static_cast<size_t>(Box)]->TextureIndex, Floor.TextureIndex);
  EXPECT_EQ(G.MeshList->MeshCount(), 1);
  // One Clear on the engine reaches the geometry's object list and both mesh lists.
  E.Clear();
  EXPECT_EQ(G.ObjectCount(), 0);
  EXPECT_EQ(G.MeshList->MeshInfoCount(), 0);
  EXPECT_EQ(G.MeshList->MeshCount(), 0);
}

// A bad number inside a mesh file fails the whole LoadMapText, raises a single message box, and
// writes one error that gives both the map's line and the mesh file's line.
TEST_F(EngineMesh, ABrokenMeshFileFailsTheMapAndLeavesNoHalfMesh) {
  TZelvo3D_Engine& E = Started();
  EXPECT_FALSE(E.LoadMapText("Zelvo3D v0.9 (DX9.2006)\r\n{?MESHLIST\r\nMesh=Bad;MeshFile=BadNumber.mesh;\r\nEND}\r\n"
                             "{?MESHLIST\r\nMesh=Good;MeshFile=TwoLods.mesh;\r\nEND}\r\n",
                             "Bad.map"));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(LinesStartingWith("ERROR> Map file Bad.map, line 4: BadNumber.mesh, line 6:").size(), 1u);
  TZelvo3D_MeshList& List = *E.Geometry->MeshList;
  // The half-read mesh is not kept, so a lookup by its file name finds nothing.
  EXPECT_EQ(List.IndexOfMesh("BadNumber.mesh"), -1);
  // The instance line that asked for it stays, invisible because its mesh never arrived, but the
  // second MESHLIST block is never read.
  ASSERT_EQ(List.MeshInfoCount(), 1);  // the rest of the map is skipped
  EXPECT_EQ(List.MeshInfos[0]->Name, "Bad");
  EXPECT_FALSE(List.MeshInfos[0]->IsVisible());
}

TEST_F(EngineMesh, AnInstanceLineAskingForCollisionGetsABodyWhereItStands) {
  TZelvo3D_Engine& E = Started();
  ASSERT_TRUE(E.LoadMapText("Zelvo3D v0.9 (DX9.2006)\r\n{?MESHLIST\r\n"
                            "Mesh=Crate;MeshFile=TwoLods.mesh;HasCol=1;ColType=2;Pos=(0,500000,0);\r\n"
                            "Mesh=Wish;MeshFile=TwoLods.mesh;HasCol=1;ColType=0;Pos=(0,700000,0);\r\nEND}\r\n",
                            "Crate.map"));
  const TZelvo3D_MeshInfo& Crate = *E.Geometry->MeshList->MeshInfos[0];
  EXPECT_TRUE(Crate.HasCol);
  ASSERT_NE(Crate.Body, nullptr);
  TZelvo3D_Matrix M;
  Crate.GetWorldMatrix(M);
  // Positions are divided by 100000 on reading: Pos y 500000 gives 5 in the translation row of the
  // world matrix.
  EXPECT_FLOAT_EQ(M.m[3][1], 5);
  // Without a shape there is no body, and the instance stays where it is.
  const TZelvo3D_MeshInfo& Wish = *E.Geometry->MeshList->MeshInfos[1];
  EXPECT_TRUE(Wish.HasCol);
  ASSERT_EQ(Wish.Body, nullptr);
  Wish.GetWorldMatrix(M);
  // 700000 gives 7; with no body, the instance keeps the position from its line.
  EXPECT_FLOAT_EQ(M.m[3][1], 7);
}

// Loads the game's real maps from the data folder and checks that each object, instance and mesh
// level was built. Clear runs between maps, so each map starts from empty lists.
TEST_F(EngineMesh, TheGamesMapsAndMeshesLoadWhole) {
  TZelvo3D_Engine& E = Make(ZELVO_DATA_DIR "/");
  E.InitDevice(Window->WindowID(), 160, 120, 32);
  for (const char* Map : {"Maps\\Menu.map", "Maps\\Study.map", "Maps\\Temple.map"}) {
    SCOPED_TRACE(Map);
    ASSERT_TRUE(E.LoadMapFile(Map));
    const TZelvo3D_Geometry& G = *E.Geometry;
    EXPECT_GT(G.ObjectCount(), 0);
    for (const auto& Object : G.Objects) EXPECT_TRUE(Object->Built) << Object->Name;  // some walls only collide
    EXPECT_GT(G.MeshList->MeshInfoCount(), 0);
    for (const auto& Info : G.MeshList->MeshInfos) EXPECT_TRUE(Info->IsVisible()) << Info->Name;
    for (const auto& Mesh : G.MeshList->Meshes)
      for (const TZelvo3D_MeshLOD& LOD : Mesh->LODs) EXPECT_TRUE(LOD.Object->Built) << Mesh->Name;
    E.Clear();
  }
  // The pieces are made by the game, not by a map.
  TZelvo3D_MeshList& List = *E.Geometry->MeshList;
  for (const char* Piece : {"Pawn", "Rook", "Knight", "Bishop", "Queen", "King"}) {
    // GetMesh runs after the last Clear, so each piece mesh is loaded again by its path; every
    // piece is expected to have three levels.
    const int Index = List.GetMesh(std::string("Meshes\\Pieces\\") + Piece + ".mesh");
    ASSERT_NE(Index, -1) << Piece;
    EXPECT_EQ(List.Meshes[static_cast<size_t>(Index)]->LODCount(), 3) << Piece;
  }
  // The streamed message is only built when the check fails, which is when the list is not empty,
  // so front() always has a line to return.
  EXPECT_TRUE(LinesStartingWith("ERROR>").empty()) << LinesStartingWith("ERROR>").front();
}

}  // namespace
}  // namespace zelvo
