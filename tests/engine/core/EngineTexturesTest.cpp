// The engine object and its texture list: texture blocks of a map, and render targets across the
// device resets the engine and its screen go through.
#include <gtest/gtest.h>

#include "tests/support/EngineFixture.h"
#include "engine/core/Zelvo3DGeometry.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/ostrel/OstrelScreen.h"
#include "tests/engine/core/ImageFiles.h"
#include "tests/support/TempFolder.h"

namespace zelvo {
namespace {

// The version line that each map text in these tests begins with.
const std::string Version = "Zelvo3D v0.9 (DX9.2006)\r\n";

class EngineTextures : public EngineTest {
protected:
  TZelvo3D_Engine& Started() {
    TZelvo3D_Engine& E = Make();
    E.InitDevice(Window->WindowID(), 160, 120, 32);
    return E;
  }
  // Reads mip level 0 back as packed 32-bit pixels to compare with expected ARGB values.
  static std::vector<uint32_t> Texels(const gpu::PTexture& Texture) {
    gpu::PSurface Level;
    Texture->GetSurfaceLevel(0, Level);
    return Level->ReadPixels();
  }
};

TEST_F(EngineTextures, AMapsTextureBlockBecomesANamedTexture) {
  TZelvo3D_Engine& E = Started();
  // Each col line is one row of hex pairs, three per pixel: FF0000 and 00FF00 form the top row,
  // 0000FF and FFFFFF the bottom. With AlphaChannel=false every texel gets alpha FF, as in
  // 0xFFFF0000.
  const std::string Map = Version +
                          "{?TEXTURE\r\nName=Maps\\Checker\r\nWidth=2\r\nHeight=2\r\nAlphaChannel=false\r\nData=\r\n"
                          "col=FF000000FF00\r\ncol=0000FFFFFFFF\r\nEND}\r\n";
  ASSERT_TRUE(E.LoadMapText(Map, "Checker.map"));
  // The lower-case name finds "Maps\\Checker", so IndexOfName ignores case.
  const int Index = E.Textures->IndexOfName("maps\\checker");
  ASSERT_GE(Index, 0);
  auto* Texture = dynamic_cast<TZelvo3D_StaticTexture*>(E.Textures->Textures[size_t(Index)].get());
  ASSERT_TRUE(Texture && Texture->Texture);
  EXPECT_EQ(Texels(Texture->Texture), (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}));
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(EngineTextures, ABadHexadecimalPairIsAnErrorInTheMapFile) {
  TZelvo3D_Engine& E = Started();
  const std::string Map = Version + "{?TEXTURE\r\nName=Bad\r\nWidth=2\r\nHeight=1\r\nData=\r\ncol=FF00Q0\r\nEND}\r\n" +
                          "{?MAPINFO\r\nMapName=After\r\nEND}\r\n";
  // One bad pair fails the whole load: Loading is reset, one critical box appears, and one quit
  // message is posted.
  EXPECT_FALSE(E.LoadMapText(Map, "Bad.map"));
  EXPECT_FALSE(E.Loading);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "Critical error: Error in map file! (Bad.map)");
  EXPECT_EQ(TakeQuitMessages(), 1);
  EXPECT_EQ(LinesStartingWith("ERROR> "),
            (std::vector<std::string>{"ERROR> Map file Bad.map, line 8: '$Q0' is not a valid integer value"}));
}

// Three instances ask for two broken images, and HDR0.jpg matches hdr0.jpg. Each failing file gets
// one error line and one debug line per map load, however often it is asked for.
TEST_F(EngineTextures, AnImageThatFailsIsReadAndReportedOnceAMapHoweverOftenItIsNamed) {
  TTempFolder Data;
  Data.Write("hdr0.jpg", "not a picture");
  Data.Write("hdr1.png", "not one either");
  TZelvo3D_Engine& E = Make(Data.Path + "/");
  E.InitDevice(Window->WindowID(), 160, 120, 32);
  // The "Unable to load texture" lines are debug output, so debug logging must be on for them to
  // appear.
  Log.DebugEnabled = true;
  // Each instance asks for its texture as it is read and again once the map is read.
  const std::string Map = Version +
                          "{?MESHLIST\r\nMesh=A;MeshFile=None.mesh;Texture=hdr0.jpg;\r\n"
                          "Mesh=B;MeshFile=None.mesh;Texture=hdr1.png;\r\nMesh=C;MeshFile=None.mesh;Texture=HDR0.jpg;\r\n"
                          "END}\r\n";
  const auto Reported = [&](const std::string& Name, size_t Times) {
    EXPECT_EQ(LinesStartingWith("ERROR> Image file " + Name + ": ").size(), Times) << Name;
    EXPECT_EQ(LinesStartingWith("DEBUG> Unable to load texture " + Name).size(), Times) << Name;
  };
  ASSERT_TRUE(E.LoadMapText(Map, "Bad.map"));
  Reported("hdr0.jpg", 1);
  Reported("hdr1.png", 1);
  const auto& Infos = E.Geometry->MeshList->MeshInfos;
  ASSERT_EQ(Infos.size(), 3u);
  EXPECT_EQ(Infos[0]->TextureIndex, E.Textures->IndexOfName("hdr0.jpg"));
  // Names that differ only in case share one texture index.
  EXPECT_EQ(Infos[2]->TextureIndex, Infos[0]->TextureIndex);
  // A cleared scene reads its files again: one mended since loads.
  Data.Write("hdr0.jpg", test::PngFile(1, 1, {255, 0, 0, 255}));
  E.Clear();
  ASSERT_TRUE(E.LoadMapText(Map, "Bad.map"));
  // The counts add up over the whole test. hdr0 stays at one report because its second read
  // succeeds, while hdr1 fails again and reaches two.
  Reported("hdr0.jpg", 1);
  Reported("hdr1.png", 2);
  const int Mended = E.Geometry->MeshList->MeshInfos[0]->TextureIndex;
  ASSERT_GE(Mended, 0);
  EXPECT_TRUE(E.Textures->Textures[size_t(Mended)]->Loaded);
}

TEST_F(EngineTextures, RenderTargetsSurviveTheEnginesResetAndALostDevice) {
  TZelvo3D_Engine& E = Started();
  Log.DebugEnabled = true;
  // The entry Add returns is used as a render target, which the cast below relies on.
  const int Index = E.Textures->Add(2);
  auto* Target = dynamic_cast<TZelvo3D_RenderTarget*>(E.Textures->Textures[size_t(Index)].get());
  Target->SetName("Mirror");
  Target->CreateTarget(64, 32);
  ASSERT_TRUE(Target->Texture);
  // The same checks run after an engine reset and after a simulated device loss. BeginFrame
  // returns false for the frame in which it meets the loss, yet the target is recreated by the
  // time the checks run.
  for (bool Lost : {false, true}) {
    const std::weak_ptr<gpu::TTexture> Before = Target->Texture;
    if (Lost) {
      E.Screen->Device()->SimulateDeviceLoss(0);
      EXPECT_FALSE(E.BeginFrame());
    } else {
      E.ResetDevice();
    }
    ASSERT_TRUE(Target->Texture) << Lost;
    // The weak pointer expiring shows the old texture was released and a new one made, still at 64
    // by 32.
    EXPECT_TRUE(Before.expired()) << Lost;
    EXPECT_TRUE(Target->Loaded) << Lost;
    gpu::TSurfaceDesc Desc;
    Target->Texture->GetLevelDesc(0, Desc);
    EXPECT_EQ(Desc.Width, 64u) << Lost;
    EXPECT_EQ(Desc.Height, 32u) << Lost;
  }
  // One "RT FOUND" debug line per recreation, so two for the two rounds.
  EXPECT_EQ(LinesStartingWith("DEBUG> RT FOUND: Mirror").size(), 2u);
  // Once recovered, the next frame begins normally.
  EXPECT_TRUE(E.BeginFrame());
  E.EndFrame();
}

}  // namespace
}  // namespace zelvo
