/*
 * Tests the map's fog block. It covers how LoadMapBlock turns key lines into the fog fields and
 * the device's render states, and that a device reset writes those states again. It also checks
 * what rendered frames show under range fog, under a later block that turns fog off, and with the
 * block's ambient colour. The helpers build block text and read single render states back from the
 * engine's device, and the frame tests go through the render fixture's WithMap and Frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/RenderFixture.h"
#include "engine/core/Zelvo3DFog.h"
#include "platform/os/SysUtils.h"

namespace zelvo::test {
namespace {

using gpu::TRenderState;

// Reads the current value of one render state from the engine's device.
uint32_t State(TZelvo3D_Engine& E, TRenderState S) { return E.Screen->Device()->GetRenderState(S); }

// Wraps the given key lines in a FOG header and END}, ending each line with CRLF.
std::string FogBlock(const std::vector<std::string>& Lines) {
  std::string Text = "{?FOG\r\n";
  for (const std::string& Line : Lines) Text += Line + "\r\n";
  return Text + "END}\r\n";
}

using FogTest = RenderTest;

// One case: the block's lines, and the enabled flag, start, end and colour expected after loading
// it.
struct TBlockCase {
  const char* Name;
  std::vector<std::string> Lines;
  bool Enabled;
  float Start, End;
  uint32_t Colour;
};

TEST_F(FogTest, TheFogBlockSetsTheFieldsAndTheDeviceStates) {
  // Values are divided by 100000: 5000000 gives 50 and 15000000 gives 150. Enabled=1 leaves fog
  // off. In the third case r=1.5 clamps to FF, g clamps to 0 and b=0.5 rounds to 0x80. The fourth
  // case reads "begin" in lower case as 1.
  const TBlockCase Cases[] = {
      {"on in capitals", {"Enabled=TRUE", "Begin=5000000", "End=15000000"}, true, 50, 150, 0},
      {"1 is off, the start stays at its default", {"Enabled=1", "End=15000000"}, false, 128, 150, 0},
      {"colour clamped and rounded, alpha as it was", {"r=150000", "g=-100000", "b=50000"}, false, 128, 256,
       0x00FF0080},
      {"unknown keys and lines without = are skipped", {"Colour=5", "just text", "begin=100000"}, false, 1, 256, 0},
  };
  TZelvo3D_Engine& E = Started();
  for (const TBlockCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Clear restores the defaults between cases (start 128, end 256), which later cases that omit
    // keys depend on.
    E.Clear();
    E.Fog->LoadMapBlock(FogBlock(Case.Lines));
    EXPECT_EQ(E.Fog->Enabled, Case.Enabled);
    EXPECT_EQ(E.Fog->FogStart, Case.Start);
    EXPECT_EQ(E.Fog->FogEnd, Case.End);
    EXPECT_EQ(E.Fog->FogDensity, 0.5f);
    EXPECT_EQ(State(E, TRenderState::FogColor), Case.Colour);
    // Float states are held as their bit patterns, so the expected floats go through FloatBits.
    EXPECT_EQ(State(E, TRenderState::FogStart), gpu::FloatBits(Case.Start));
    EXPECT_EQ(State(E, TRenderState::FogEnd), gpu::FloatBits(Case.End));
    EXPECT_EQ(State(E, TRenderState::FogDensity), gpu::FloatBits(0.5f));
  }
  // A value that is not a number raises EConvertError out of LoadMapBlock.
  EXPECT_THROW(E.Fog->LoadMapBlock(FogBlock({"End=far"})), EConvertError);
}

TEST_F(FogTest, ADeviceResetSetsTheFogAgain) {
  TZelvo3D_Engine& E = Started();
  E.Fog->LoadMapBlock(FogBlock({"Enabled=true", "Begin=1000000", "End=3000000", "g=100000"}));
  E.ResetDevice();
  // The reset wrote the loaded fog again: g=100000 is 1.0, giving 0x0000FF00, with start 10 and
  // end 30.
  EXPECT_EQ(State(E, TRenderState::FogEnable), 1u);
  EXPECT_EQ(State(E, TRenderState::FogColor), 0x0000FF00u);
  EXPECT_EQ(State(E, TRenderState::FogStart), gpu::FloatBits(10));
  EXPECT_EQ(State(E, TRenderState::FogEnd), gpu::FloatBits(30));
}

// A white box 100 before the camera in blue fog from 50 to 150. Fog is worked out per vertex from
// the distance to the eye: every corner of the box is sqrt(100² + 20² + 20²) away.
const std::vector<std::string> FoggyBox = {"{?MESHLIST", "Mesh=Box;MeshFile=Box.mesh;Pos=(0,0,10000000);", "END}",
                                           "{?FOG",      "Enabled=true",
                                           "Begin=5000000", "End=15000000", "r=0", "g=0", "b=100000", "END}"};

// Each corner is sqrt(10000 + 400 + 400) ≈ 103.92 away, so the fog factor is (150 - 103.92) / 100
// ≈ 0.461. Red and green become lround(255 × 0.461) = 117, and blue stays 255.
TRgb Fogged() {
  const float F = (150 - std::sqrt(100.0f * 100 + 20 * 20 + 20 * 20)) / 100;
  const int Grey = static_cast<int>(std::lround(255 * F));
  return {Grey, Grey, 255};
}

TEST_F(FogTest, LinearRangeFogBlendsTheSceneTowardTheFogColour) {
  TZelvo3D_Engine& E = WithMap(FoggyBox);
  // With lighting off the box draws at its plain colour, so only the fog changes it.
  E.SetState(esLighting, 0);
  TPicture P = Frame(E);
  EXPECT_TRUE(Near(P.At(70, 50), Fogged()));
  // Fog stays off for what is drawn after the scene, and off altogether in wireframe.
  EXPECT_EQ(State(E, TRenderState::FogEnable), 0u);
  E.SetState(esWireframe, 1);
  P = Frame(E);
  // In wireframe the brightest pixel near the box's left edge at distance 100 is still pure white.
  EXPECT_TRUE(Near(P.BrightestAround(ScreenX(-20, 100), 60), {255, 255, 255}));
}

TEST_F(FogTest, ALaterBlockThatSwitchesFogOffLeavesTheSceneClear) {
  std::vector<std::string> Lines = FoggyBox;
  // A second FOG block with Enabled=false, read after the first, leaves fog off.
  Lines.insert(Lines.end(), {"{?FOG", "Enabled=false", "END}"});
  TZelvo3D_Engine& E = WithMap(Lines);
  E.SetState(esLighting, 0);
  EXPECT_TRUE(Near(Frame(E).At(70, 50), {255, 255, 255}));
  EXPECT_EQ(State(E, TRenderState::FogEnable), 0u);
}

TEST_F(FogTest, TheFogBlocksAmbientColourLightsTheMeshes) {
  // With no light in the scene the box shows material ambient times the ambient state: Ambient².
  TZelvo3D_Engine& E = WithMap({"{?MESHLIST", "Mesh=Box;MeshFile=Box.mesh;Pos=(0,0,10000000);", "END}", "{?FOG",
                                "ar=100000", "ag=50000", "ab=0", "END}"});
  EXPECT_EQ(E.Ambient, (TZelvo3D_ColorValue{1, 0.5f, 0, 0}));
  // Ambient red 1 squared stays 255, and green 0.5 squared is 0.25, which gives 64.
  EXPECT_TRUE(Near(Frame(E).At(70, 50), {255, 64, 0}));
  E.Clear();
  EXPECT_EQ(E.Ambient, (TZelvo3D_ColorValue{1, 0.5f, 0, 0}));  // the ambient colour survives a clear
}

}  // namespace
}  // namespace zelvo::test
