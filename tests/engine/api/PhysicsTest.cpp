// A host drops the game's 32 pieces over the shipped menu map, as the menu scene does, and watches
// them come to rest on its floor.
#include <random>
#include <vector>

#include "ApiHost.h"
#include "MeshFields.h"
#include "engine/api/EngineCamera.h"
#include "engine/api/EngineMeshFunctions.h"

namespace zelvo::host {
namespace {

// A piece as the menu places it: above the board's middle, turned by whole radians, a cone of mass 100.
void* DropPiece(std::mt19937& Random, const char* MeshFile, const char* Texture) {
  auto Draw = [&Random](int N) { return static_cast<float>(Random() % static_cast<unsigned>(N)); };
  void* H = Zelvo3DMeshCreate(Text("PhysicsPiece"), Text(MeshFile), Text(Texture));
  const float Z = Draw(20) + 20, Y = Draw(1000) + 50, X = Draw(20) + 20;
  Zelvo3DMeshSetPosition(H, X, Y, Z);
  const float RZ = Draw(40), RY = Draw(10), RX = Draw(40);
  Zelvo3DMeshSetRotation(H, RX, RY, RZ);
  TZelvo3D_PhysicsData Data{};
  Data.Mass = 100;
  Data.ColType = 3;
  Data.PyParam2 = 3.3f;
  Data.PyParam3 = 11;
  Zelvo3DMeshSetPhysicsData(H, Data);
  Zelvo3DMeshSetPhysicsEnabled(H, 1);
  return H;
}

TEST(Physics, TheMenusFallingPiecesComeToRestOnItsFloor) {
  Zelvo3DInit(Text(ZELVO_DATA_DIR "/"), Text("Host"), 320, 240, 32);
  Pump();
  ASSERT_TRUE(RenderUntilIntroEnd());
  Zelvo3DClear();
  Zelvo3DLoadMap(Text("Maps\\Menu.map"));
  std::mt19937 Random(1);
  std::vector<void*> Pieces;
  const char* Meshes[] = {"Meshes\\Pieces\\Pawn.mesh", "Meshes\\Pieces\\Rook.mesh", "Meshes\\Pieces\\Knight.mesh",
                          "Meshes\\Pieces\\Bishop.mesh", "Meshes\\Pieces\\King.mesh", "Meshes\\Pieces\\Queen.mesh"};
  for (int I = 0; I < 32; ++I) {
    const char* Texture = I % 2 == 0 ? "Textures\\White.jpg" : "Textures\\Black.jpg";
    Pieces.push_back(DropPiece(Random, Meshes[I < 16 ? 0 : I < 28 ? 1 + (I - 16) % 6 / 2 : I < 30 ? 4 : 5], Texture));
    uint8_t Enabled = 0;
    Zelvo3DMeshGetPhysicsEnabled(Pieces.back(), &Enabled);
    ASSERT_EQ(Enabled, 1);
  }
  // Look away from the board: the frames only step the physics.
  Zelvo3DCameraSetPosition(0, 5000, 0);
  Zelvo3DCameraSetRotation(0, -1.5f, 0);
  // The first update after a load lasts as long as the load; then ten times 1/60 s a frame.
  Frame(1.0f);
  std::vector<TVec> Last;
  int Frames = 0, Still = 0;
  for (; Frames < 300 && Still < 2; ++Frames) {
    Frame(1.0f / 60);
    std::vector<TVec> Now;
    for (void* H : Pieces) Now.push_back(Position(H));
    Still = Now == Last ? Still + 1 : 0;
    Last = Now;
  }
  EXPECT_EQ(Still, 2) << "still moving after " << 10 + Frames / 6 << " simulated seconds";
  for (size_t I = 0; I < Pieces.size(); ++I) {
    // On the floor inside the walls, on its side (a lying cone's centre is 1.62 high), or on others.
    EXPECT_GT(Last[I].Y, 1.2f) << "piece " << I;
    EXPECT_LT(Last[I].Y, 20) << "piece " << I;
    EXPECT_GT(Last[I].X, -16) << "piece " << I;
    EXPECT_LT(Last[I].X, 86) << "piece " << I;
    EXPECT_GT(Last[I].Z, -16) << "piece " << I;
    EXPECT_LT(Last[I].Z, 86) << "piece " << I;
  }
  UnInit();
}

}  // namespace
}  // namespace zelvo::host
