// ".rtx" render targets: the script read into events and a size, the quad the events change, and
// what a frame of the script draws into the target.
#include <cmath>
#include <numbers>

#include "tests/engine/core/ImageFiles.h"
#include "tests/support/RenderFixture.h"
#include "tests/support/TempFolder.h"
#include "engine/core/Zelvo3DTexture.h"
#include "engine/core/Zelvo3DTextureAnimation.h"
#include "engine/core/Zelvo3DTextures.h"
#include "platform/os/SysUtils.h"

namespace zelvo::test {
namespace {

// A 4 x 2 PNG whose columns are red, green, blue and fully transparent.
std::string StripesImage() {
  const uint8_t Column[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 0}};
  std::vector<uint8_t> Pixels;
  for (int Row = 0; Row < 2; ++Row)
    for (const auto& C : Column) Pixels.insert(Pixels.end(), C, C + 4);
  return PngFile(4, 2, Pixels);
}

class RenderTargetAnimation : public RenderTest {
protected:
  // The engine on its device with the temporary folder as its data folder.
  TZelvo3D_Engine& Running() {
    TZelvo3D_Engine& E = Make(Folder.Path + "/");
    E.InitDevice(Window->WindowID(), W, H, 32);
    return E;
  }
  // The render target that Script, written as Name, loads into.
  TZelvo3D_RenderTarget& Loaded(TZelvo3D_Engine& E, const std::string& Script, const std::string& Name = "Anim.rtx") {
    Folder.Write(Name, Script);
    const int Index = E.Textures->LoadTexture(Name);
    EXPECT_GE(Index, 0);
    return *dynamic_cast<TZelvo3D_RenderTarget*>(E.Textures->Textures.at(static_cast<size_t>(Index)).get());
  }
  // One engine frame of DeltaTime seconds.
  static void Step(TZelvo3D_Engine& E, float DeltaTime) {
    ASSERT_TRUE(E.BeginFrame());
    E.Update(DeltaTime);
    E.EndFrame();
  }
  static TPicture PictureOf(const TZelvo3D_RenderTarget& Target) {
    gpu::PSurface Level;
    Target.Texture->GetSurfaceLevel(0, Level);
    return {Target.Width, Target.Height, Level->ReadPixels()};
  }

  TTempFolder Folder;
};

TEST_F(RenderTargetAnimation, TheExampleScriptScrollsItsTextureOnOpaqueBlack) {
  TZelvo3D_Engine& E = Running();
  Folder.Write("Textures/Water.png", StripesImage());
  TZelvo3D_RenderTarget& Target = Loaded(E,
                                         "width=256\r\nheight=128\r\nclear=r=0;g=0;b=0;a=100000;\r\n"
                                         "texture=Textures\\Water.png\r\npan=U=10000;V=0;\r\nrender\r\n");
  ASSERT_TRUE(Target.Texture);
  EXPECT_EQ(Target.Width, 256);
  EXPECT_EQ(Target.Height, 128);
  EXPECT_TRUE(Target.Loaded);
  // 0.1 texture widths a second: 2.5 s moves the stripes one column, 5 s two.
  const TRgb Red{255, 0, 0}, Green{0, 255, 0}, Blue{0, 0, 255};
  const struct {
    float DeltaTime;
    TRgb Columns[4];  // at the centres of the four texture columns
  } Frames[] = {{2.5f, {Green, Blue, Black, Red}}, {2.5f, {Blue, Black, Red, Green}}};
  for (const auto& F : Frames) {
    Step(E, F.DeltaTime);
    const TPicture P = PictureOf(Target);
    for (int C = 0; C < 4; ++C) {
      EXPECT_TRUE(Near(P.At(32 + 64 * C, 64), F.Columns[C], 12)) << "column " << C;
      // The filter mixes a little of the transparent column into its neighbours.
      EXPECT_GE(P.Pixels.at(static_cast<size_t>(64 * 256 + 32 + 64 * C)) >> 24, 250u) << "opaque, column " << C;
    }
  }
}

TEST_F(RenderTargetAnimation, ARenderLineCoversTheWholeTarget) {
  TZelvo3D_Engine& E = Running();
  // No texture event: the frame's unbound texture draws the lit white quad.
  TZelvo3D_RenderTarget& Target = Loaded(E, "width=64\nheight=64\nclear=r=0;g=0;b=0;a=0;\nrender\n");
  Step(E, 0.02f);
  const TPicture P = PictureOf(Target);
  ASSERT_EQ(P.Pixels.size(), 64u * 64u);
  int White = 0;
  for (uint32_t Pixel : P.Pixels) White += Pixel == 0xFFFFFFFF;
  EXPECT_EQ(White, 64 * 64);
}

TEST_F(RenderTargetAnimation, ClearReadsItsFourPairsAndNoOthers) {
  TZelvo3D_Engine& E = Running();
  const struct {
    const char* Line;
    uint32_t Expected;  // 0xAARRGGBB
  } Cases[] = {
      {"clear=r=100000;g=50000;b=25000;a=100000;", 0xFFFF8040},
      {"Clear=a=100000;R=100000;g=100000;", 0xFF00FF00},  // "R" is no pair key
      {"CLEAR=r=200000;b=-50000;a=50000;ignored", 0x80FF0000},
  };
  int N = 0;
  for (const auto& C : Cases) {
    TZelvo3D_RenderTarget& Target = Loaded(E, std::string("width=8\nheight=8\n") + C.Line, "C" + std::to_string(N++) + ".rtx");
    ASSERT_EQ(Target.Animation->Events.size(), 1u) << C.Line;
    Step(E, 0.02f);
    EXPECT_EQ(PictureOf(Target).Pixels.at(0), C.Expected) << C.Line;
  }
}

TEST_F(RenderTargetAnimation, AMissingSideIs256) {
  TZelvo3D_Engine& E = Running();
  const struct {
    const char* Script;
    int Width, Height;
  } Cases[] = {{"", 256, 256}, {"width=64", 64, 256}, {"HEIGHT=32\nrender", 256, 32}};
  int N = 0;
  for (const auto& C : Cases) {
    TZelvo3D_RenderTarget& Target = Loaded(E, C.Script, "S" + std::to_string(N++) + ".rtx");
    gpu::TSurfaceDesc Desc;
    ASSERT_TRUE(Target.Texture) << C.Script;
    Target.Texture->GetLevelDesc(0, Desc);
    EXPECT_EQ(Desc.Width, uint32_t(C.Width)) << C.Script;
    EXPECT_EQ(Desc.Height, uint32_t(C.Height)) << C.Script;
  }
}

TEST_F(RenderTargetAnimation, NumbersThatAreNotNumbersEndTheLoad) {
  TZelvo3D_Engine& E = Running();
  int N = 0;
  for (const char* Script : {"width=wide", "height=1.5", "blend=add", "pan=U=0.5;", "wave=AmpU=;"}) {
    const std::string Name = "Bad" + std::to_string(N++) + ".rtx";
    Folder.Write(Name, Script);
    EXPECT_THROW(E.Textures->LoadTexture(Name), EConvertError) << Script;
  }
}

TEST_F(RenderTargetAnimation, ATargetThatCannotBeMadeIsLoadedButNeverRuns) {
  TZelvo3D_Engine& E = Running();
  const struct {
    const char* Name;
    const char* Script;
    const char* Error;  // the error line, naming the file and the size
  } Cases[] = {
      {"Zero.rtx", "width=0\nheight=8\nrender\n", "ERROR> Failed to create render target texture Zero.rtx (0 x 8)"},
      {"Wide.rtx", "width=8192\nheight=128\nrender\n",
       "ERROR> Failed to create render target texture Wide.rtx (8192 x 128)"},
      {"Minus.rtx", "width=16\nheight=-4\nrender\n", "ERROR> Failed to create render target texture Minus.rtx (16 x -4)"},
  };
  for (const auto& C : Cases) {
    TZelvo3D_RenderTarget& Target = Loaded(E, C.Script, C.Name);
    EXPECT_TRUE(Target.Loaded) << C.Script;
    EXPECT_FALSE(Target.Texture) << C.Script;
    EXPECT_EQ(LinesStartingWith(C.Error).size(), 1u) << C.Script;
  }
  EXPECT_EQ(LinesStartingWith("ERROR> Failed to create render target texture").size(), 3u);
  Step(E, 0.02f);  // nothing to draw into
}

// The quad after the events of a script have run for frames of the given lengths.
class RenderTargetQuad : public RenderTargetAnimation {
protected:
  TZelvo3D_QuadCorners After(const std::string& Script, std::initializer_list<float> Frames) {
    TZelvo3D_Engine& E = Running();
    TZelvo3D_RenderTarget& Target = Loaded(E, "width=4\nheight=4\n" + Script);
    for (float DeltaTime : Frames) Target.Animate(DeltaTime);
    return Target.Animation->Quad;
  }
  static void ExpectCoordinates(const TZelvo3D_QuadCorners& Quad, const float (&U)[4], const float (&V)[4]) {
    for (int I = 0; I < 4; ++I) {
      EXPECT_NEAR(Quad.U[I], U[I], 1e-4f) << "u of corner " << I;
      EXPECT_NEAR(Quad.V[I], V[I], 1e-4f) << "v of corner " << I;
    }
  }
};

TEST_F(RenderTargetQuad, ARotateAtAQuarterTurnGivesTheDocumentedCorners) {
  // Speed pi/2 a second, for 0.25 s and then 0.75 s.
  ExpectCoordinates(After("rotate=Speed=157080;", {0.25f, 0.75f}), {1.5f, 1.5f, -0.5f, -0.5f}, {-0.5f, 1.5f, -0.5f, 1.5f});
}

TEST_F(RenderTargetQuad, ARotateAtAngleZeroSamplesTheMiddle) {
  ExpectCoordinates(After("rotate=Speed=0;", {0.5f}), {0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f});
}

TEST_F(RenderTargetQuad, ARotateOverwritesThePanBeforeIt) {
  ExpectCoordinates(After("pan=U=50000;V=20000;\nrotate=Speed=0;", {1, 1, 1}), {0.5f, 0.5f, 0.5f, 0.5f},
                    {0.5f, 0.5f, 0.5f, 0.5f});
}

TEST_F(RenderTargetQuad, APanAfterARotateShiftsByOneFrameOnly) {
  ExpectCoordinates(After("rotate=Speed=0;\npan=U=50000;V=20000;", {1, 1, 1}), {1, 1, 1, 1}, {0.7f, 0.7f, 0.7f, 0.7f});
}

TEST_F(RenderTargetQuad, PansAccumulateAcrossFrames) {
  ExpectCoordinates(After("pan=U=10000;V=-20000;\npan=U=10000;", {0.5f, 1.5f}), {1.4f, 1.4f, 0.4f, 0.4f},
                    {-0.4f, 0.6f, -0.4f, 0.6f});
}

TEST_F(RenderTargetQuad, AWaveMovesTheResetQuadAlongItsEllipse) {
  // Time 1 s: su = sin(2) * 0.1, cv = cos(3) * 0.2.
  const float Su = std::sin(2.0f) * 0.1f, Cv = std::cos(3.0f) * 0.2f;
  ExpectCoordinates(After("pan=U=100000;\nwave=AmpU=10000;AmpV=20000;SpeedU=200000;SpeedV=300000;", {0.25f, 0.75f}),
                    {1 + Su, 1 + Su, Su, Su}, {Cv, 1 + Cv, Cv, 1 + Cv});
}

}  // namespace
}  // namespace zelvo::test
