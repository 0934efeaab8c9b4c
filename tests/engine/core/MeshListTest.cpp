/*
 * Checks the list that owns loaded meshes and the instances placed from them, using fixture files
 * and a log capture. GetMesh loads a file the first time its exact name is asked for, then returns
 * that index; it gives -1 when the file cannot be loaded. AddMeshInfo creates an instance and
 * binds it to the mesh it names. The tests cover failed loads, lookups by name and ID, deletion
 * with index shifting, reading a map's mesh list block, and Clear.
 */
#include "engine/core/Zelvo3DMeshList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/os/SysUtils.h"
#include "tests/engine/core/MeshTestKit.h"

namespace zelvo {
namespace {

using test::MeshFixtures;
using test::TLogCapture;

class MeshList : public ::testing::Test {
protected:
  // Declared before List, so the capture already exists when the list is built: members are
  // constructed in declaration order.
  TLogCapture Log;
  TZelvo3D_MeshList List{MeshFixtures()};
};

TEST_F(MeshList, LoadsAMeshOncePerName) {
  EXPECT_EQ(List.GetMesh("TwoLods.mesh"), 0);
  EXPECT_EQ(List.GetMesh("TwoLods.mesh"), 0);
  EXPECT_EQ(List.MeshCount(), 1);
  EXPECT_EQ(List.Meshes[0]->LODCount(), 2);
  // Names compare exactly, so another spelling loads a second copy at index 1.
  EXPECT_EQ(List.GetMesh("twolods.mesh"), 1);  // another name for the same file loads again
  // A file that cannot be loaded adds nothing, so the count stays 2.
  EXPECT_EQ(List.GetMesh("Missing.mesh"), -1);
  EXPECT_EQ(List.MeshCount(), 2);
  EXPECT_EQ(List.IndexOfMeshID(List.Meshes[1]->GetID()), 1);
  EXPECT_EQ(List.IndexOfMeshID(-5), -1);
}

TEST_F(MeshList, AMissingMeshFileIsLoggedByNameOnceUntilTheListIsCleared) {
  // Counts the log lines naming the missing file exactly as the data wrote it.
  const auto Lines = [this] {
    return std::count_if(Log.Form.Lines().begin(), Log.Form.Lines().end(), [](const std::string& L) {
      // As the data names it: not the machine's path, nor its separators mixed.
      return L == "LOG> Error loading mesh Pieces\\Knight.mesh, No such file or directory";
    });
  };
  // Four instances ask for the same missing file; only the first attempt is logged.
  for (int I = 0; I < 4; ++I) List.AddMeshInfo("Knight", "", "Pieces\\Knight.mesh");
  EXPECT_EQ(Lines(), 1);
  EXPECT_EQ(List.MeshInfoCount(), 4);
  // Clear also forgets which names failed, so the next request logs again.
  List.Clear();
  EXPECT_EQ(List.GetMesh("Pieces\\Knight.mesh"), -1);
  EXPECT_EQ(Lines(), 2);
}

TEST_F(MeshList, AMeshThatFailsHalfWayIsTakenOut) {
  EXPECT_EQ(List.GetMesh("TwoLods.mesh"), 0);
  // The EConvertError from a bad number leaves GetMesh, and the half-read mesh is removed, so the
  // count stays 1.
  EXPECT_THROW(List.GetMesh("BadNumber.mesh"), EConvertError);
  EXPECT_EQ(List.MeshCount(), 1);
  EXPECT_EQ(List.IndexOfMesh("BadNumber.mesh"), -1);
  // The instance that asked for it stays, never drawn.
  EXPECT_THROW(List.AddMeshInfo("Broken", "", "BadNumber.mesh"), EConvertError);
  // The instance stays in the list with MeshIndex -1.
  ASSERT_EQ(List.MeshInfoCount(), 1);
  EXPECT_EQ(List.MeshInfos[0]->MeshIndex, -1);
  EXPECT_FALSE(List.MeshInfos[0]->IsVisible());
}

TEST_F(MeshList, InstancesBindToTheirMesh) {
  const int Lamp = List.AddMeshInfo("Lamp", "", "TwoLods.mesh");
  const int Lost = List.AddMeshInfo("Lost", "Lost.jpg", "Missing.mesh");
  const TZelvo3D_MeshInfo& A = *List.MeshInfos[static_cast<size_t>(Lamp)];
  const TZelvo3D_MeshInfo& B = *List.MeshInfos[static_cast<size_t>(Lost)];
  EXPECT_EQ(A.MeshFile, "TwoLods.mesh");
  EXPECT_EQ(A.MeshIndex, 0);
  // No texture name was given, so there is no texture index.
  EXPECT_EQ(A.TextureIndex, -1);
  EXPECT_TRUE(A.IsVisible());  // no texture: drawn untextured
  // TwoLods' first level at unit scale gives a cull radius of 6.
  EXPECT_FLOAT_EQ(A.CullRadius(0), 6);
  EXPECT_EQ(B.Texture, "Lost.jpg");
  EXPECT_EQ(B.MeshIndex, -1);
  // An instance whose mesh is missing stays unbound, and the list holds only the TwoLods mesh.
  EXPECT_FALSE(B.Bound);
  EXPECT_EQ(List.MeshCount(), 1);
}

TEST_F(MeshList, FindsInstancesByNameAndIdentity) {
  std::set<int32_t> IDs;
  for (int I = 0; I < 300; ++I) {
    const int Index = List.AddMeshInfo(I % 2 ? "Pawn" : "Rook", "", "TwoLods.mesh");
    const int32_t ID = List.MeshInfos[static_cast<size_t>(Index)]->GetID();
    // IDs fall in [0, 9999999) and all 300 are distinct.
    EXPECT_TRUE(ID >= 0 && ID < 9999999) << ID;
    IDs.insert(ID);
  }
  EXPECT_EQ(IDs.size(), 300u);
  // Odd indices are Pawn; with two matches the last, 299, is returned.
  EXPECT_EQ(List.IndexOfMeshInfo("Pawn"), 299);  // the last match
  EXPECT_EQ(List.IndexOfMeshInfo("pawn"), -1);   // case matters
  const int32_t Second = List.MeshInfos[1]->GetID();
  EXPECT_EQ(List.IndexOfMeshInfoID(Second), 1);
  // Deleting 299 and then 0 shifts the rest down by one, so the last Pawn moves from 297 to 296
  // and Second from 1 to 0; index 400 is ignored.
  List.DeleteMeshInfo(299);
  List.DeleteMeshInfo(0);
  List.DeleteMeshInfo(400);  // nothing there
  EXPECT_EQ(List.MeshInfoCount(), 298);
  EXPECT_EQ(List.IndexOfMeshInfo("Pawn"), 296);
  EXPECT_EQ(List.IndexOfMeshInfoID(Second), 0);
  EXPECT_EQ(List.IndexOfMeshInfoID(-1), -1);
}

TEST_F(MeshList, ReadsTheMeshListBlockOfAMap) {
  // MapBlock cuts the {?MESHLIST block out of the Scene.map fixture.
  List.LoadMapBlock(test::MapBlock(test::ReadFixture("Scene.map"), "{?MESHLIST"));
  ASSERT_EQ(List.MeshInfoCount(), 2);
  const TZelvo3D_MeshInfo& Lamp = *List.MeshInfos[0];
  EXPECT_EQ(Lamp.Name, "Lamp");
  EXPECT_EQ(Lamp.Texture, "Stone.bmp");
  EXPECT_EQ(Lamp.Position, MakeVector(1, 2, 3));
  EXPECT_EQ(Lamp.MeshIndex, List.IndexOfMesh("TwoLods.mesh"));
  EXPECT_TRUE(Lamp.Bound);
  const TZelvo3D_MeshInfo& Unnamed = *List.MeshInfos[1];
  // An instance with no name is given a generated $Temp name.
  EXPECT_TRUE(Unnamed.Name.starts_with("$Temp")) << Unnamed.Name;
  EXPECT_FLOAT_EQ(Unnamed.Rotation.y, 1.5708f);
  EXPECT_FALSE(Unnamed.Bound);
  EXPECT_NE(Lamp.GetID(), Unnamed.GetID());
  // The first and the last line are skipped whatever they hold.
  List.LoadMapBlock("Mesh=First;MeshFile=TwoLods.mesh;\r\nMesh=Middle;\r\nMesh=Last;\r\n");
  ASSERT_EQ(List.MeshInfoCount(), 3);
  // Only Middle is read, and it lands at index 2 after the two earlier instances, so loading adds
  // to the list rather than replacing it.
  EXPECT_EQ(List.MeshInfos[2]->Name, "Middle");
}

TEST_F(MeshList, ClearEmptiesBothLists) {
  List.AddMeshInfo("Lamp", "", "TwoLods.mesh");
  // AddMesh makes an entry by name without loading a file; AddLOD then gives it a level.
  List.AddMesh("Box.mesh");
  TZelvo3D_Mesh* Box = List.Meshes[1].get();
  Box->AddLOD(0);
  EXPECT_EQ(List.IndexOfMesh("Box.mesh"), 1);
  EXPECT_EQ(List.IndexOfMeshID(Box->GetID()), 1);
  List.Clear();
  EXPECT_EQ(List.MeshInfoCount(), 0);
  EXPECT_EQ(List.MeshCount(), 0);
  // Clear emptied the mesh cache, so TwoLods loads again at index 0.
  EXPECT_EQ(List.GetMesh("TwoLods.mesh"), 0);  // loaded afresh
}

}  // namespace
}  // namespace zelvo
