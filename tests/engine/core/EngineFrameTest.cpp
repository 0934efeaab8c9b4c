/*
 * Drives a started engine through whole frames on its 160 by 120 device. Setting up wires the
 * sub-objects to each other, and BeginFrame clears the back buffer to opaque black. Update times
 * the frame and EndFrame presents it. Frames are also tried while a map load pumps messages, after
 * a simulated device loss, and across a reset to a new size. The helpers read the back buffer back
 * as 32-bit pixels and can paint it red first, so that a clear shows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/support/EngineFixture.h"
#include "engine/core/Zelvo3DGeometry.h"
#include "engine/core/Zelvo3DLight.h"
#include "engine/core/Zelvo3DLightmapper.h"
#include "engine/core/Zelvo3DMapProperties.h"
#include "engine/core/Zelvo3DParticles.h"
#include "engine/core/Zelvo3DTerrain.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/ostrel/OstrelScreen.h"
#include "engine/services/Zelvo3DGUI.h"
#include "engine/services/Zelvo3DPhysics.h"
#include "engine/services/Zelvo3DTrigger.h"

namespace zelvo {
namespace {

// Alpha is in the top byte, as the red paint 0xFFFF0000 also shows.
constexpr uint32_t OpaqueBlack = 0xFF000000;

class EngineFrame : public EngineTest {
protected:
  TZelvo3D_Engine& Started() {
    TZelvo3D_Engine& E = Make();
    E.InitDevice(Window->WindowID(), 160, 120, 32);
    return E;
  }
  static std::vector<uint32_t> BackBuffer(TZelvo3D_Engine& E) {
    gpu::PSurface Surface;
    E.Screen->Device()->GetBackBuffer(Surface);
    return Surface ? Surface->ReadPixels() : std::vector<uint32_t>{};
  }
  // Returns false on an empty buffer, so a missing back buffer never passes as cleared.
  static bool AllOf(const std::vector<uint32_t>& Pixels, uint32_t Colour) {
    return !Pixels.empty() && std::all_of(Pixels.begin(), Pixels.end(), [&](uint32_t P) { return P == Colour; });
  }
  // Fills the back buffer with red so that a clear shows.
  static void Paint(TZelvo3D_Engine& E) { E.Screen->Device()->Clear(gpu::clearTarget, 0xFFFF0000, 1, 0); }
  // One whole frame; whether it was drawn.
  static bool Frame(TZelvo3D_Engine& E, float DeltaTime = 0.02f) {
    if (!E.BeginFrame()) return false;
    E.Update(DeltaTime);
    E.EndFrame();
    return true;
  }
};

TEST_F(EngineFrame, DeviceSetUpMakesTheDeviceAndWiresTheSubObjects) {
  TZelvo3D_Engine& E = Started();
  EXPECT_TRUE(E.Ready);
  ASSERT_NE(E.Screen->Device(), nullptr);
  EXPECT_EQ(E.Screen->Width(), 160);
  EXPECT_EQ(E.Screen->Height(), 120);
  EXPECT_GT(E.Caps.MaxTextureWidth, 0u);
  EXPECT_EQ(Log.Lines().front(), "LOG> Initializing Zelvo3D v0.9 (DX9.2006)");
  // Each sub-object holds the engine's own screen, list or service that it works with.
  EXPECT_EQ(E.Textures->Screen, E.Screen);
  EXPECT_EQ(E.Textures->Shaders, E.Shaders.get());
  EXPECT_EQ(E.Geometry->MeshList->Textures, E.Textures.get());
  EXPECT_EQ(E.Particles->MeshList, E.Geometry->MeshList.get());
  EXPECT_EQ(E.Triggers->ScriptList, E.Scripts.get());
  EXPECT_EQ(E.Physics->TerrainEngine, E.Terrain.get());
  EXPECT_EQ(E.Terrain->Lights, E.Lights.get());
  EXPECT_EQ(E.Lightmapper->Geometry, E.Geometry.get());
  EXPECT_EQ(E.GUI->Textures, E.Textures.get());
  EXPECT_EQ(E.Render->Fog, E.Fog.get());
  EXPECT_EQ(E.Render->Screen, E.Screen);
}

TEST_F(EngineFrame, AFrameClearsToOpaqueBlackAndPresents) {
  TZelvo3D_Engine& E = Started();
  Paint(E);
  ASSERT_TRUE(E.BeginFrame());
  EXPECT_TRUE(AllOf(BackBuffer(E), OpaqueBlack));
  EXPECT_FALSE(E.BeginFrame());  // already inside the scene
  E.Update(0.02f);
  EXPECT_FALSE(E.InUpdate);
  EXPECT_GT(E.FrameTicks, 0);
  // Frame time covers at least the script, physics and render times measured inside it, and
  // GetTimes reports the same fields.
  EXPECT_GE(E.FrameTicks, E.ScriptTicks + E.PhysicsTicks + E.RenderTicks);
  int64_t Render, Scripts, Physics, Frame;
  E.GetTimes(Render, Scripts, Physics, Frame);
  EXPECT_EQ(Frame, E.FrameTicks);
  EXPECT_EQ(Render, E.RenderTicks);
  E.EndFrame();
  EXPECT_FALSE(E.Screen->InScene);
  for (int I = 0; I < 3; ++I) EXPECT_TRUE(EngineFrame::Frame(E));
}

TEST_F(EngineFrame, AFrameDuringALoadIsClearedToBlackAndLeavesTheTimingsAlone) {
  TZelvo3D_Engine& E = Started();
  E.RenderTicks = E.ScriptTicks = E.PhysicsTicks = E.PostTicks = E.FrameTicks = -5;
  bool Began = false, Black = false;
  // The posted call runs while LoadMapText pumps messages. The frame still begins and clears, but
  // no timing field moves from the -5 set above until a frame runs outside the load.
  PostCall([&] {
    Paint(E);
    Began = E.BeginFrame();
    Black = AllOf(BackBuffer(E), OpaqueBlack);
    E.Update(0.02f);
    E.EndFrame();
  });
  ASSERT_TRUE(E.LoadMapText("Zelvo3D v0.9 (DX9.2006)\r\n\r\n", "Frame.map"));
  EXPECT_TRUE(Began);
  EXPECT_TRUE(Black);
  for (int64_t Ticks : {E.RenderTicks, E.ScriptTicks, E.PhysicsTicks, E.PostTicks, E.FrameTicks}) EXPECT_EQ(Ticks, -5);
  EXPECT_TRUE(Frame(E));
  EXPECT_NE(E.FrameTicks, -5);
}

TEST_F(EngineFrame, ALostDeviceSkipsFramesUntilItIsResetAndThenDrawsAgain) {
  TZelvo3D_Engine& E = Started();
  ASSERT_TRUE(Frame(E));
  // Keeps the device lost for two frames.
  E.Screen->Device()->SimulateDeviceLoss(2);
  std::vector<bool> Drawn;
  for (int I = 0; I < 5; ++I) Drawn.push_back(Frame(E));
  // Two frames lost, one spent on the reset, then frames again.
  EXPECT_EQ(Drawn, (std::vector<bool>{false, false, false, true, true}));
  Paint(E);
  ASSERT_TRUE(E.BeginFrame());
  EXPECT_TRUE(AllOf(BackBuffer(E), OpaqueBlack));
  E.EndFrame();
}

TEST_F(EngineFrame, AResetTakesTheScreensNewSize) {
  TZelvo3D_Engine& E = Started();
  // Glow is set before the reset to show that states survive it.
  E.SetState(esGlow, 1);
  E.Screen->SetWidth(200);
  E.Screen->SetHeight(100);
  // Rebuilds the back buffer at the screen's new 200 by 100.
  E.ResetDevice();
  ASSERT_TRUE(E.BeginFrame());
  gpu::PSurface Surface;
  E.Screen->Device()->GetBackBuffer(Surface);
  ASSERT_TRUE(Surface);
  EXPECT_EQ(Surface->GetDesc().Width, 200u);
  EXPECT_EQ(Surface->GetDesc().Height, 100u);
  EXPECT_TRUE(AllOf(BackBuffer(E), OpaqueBlack));
  E.Update(0.02f);
  E.EndFrame();
  EXPECT_EQ(E.GetState(esGlow), 1);
}

TEST_F(EngineFrame, AStartedEngineLoadsAndClearsItsScene) {
  TZelvo3D_Engine& E = Started();
  ASSERT_TRUE(E.LoadMapText("Zelvo3D v0.9 (DX9.2006)\r\n{?MAPINFO\r\nMapName=Hall\r\nEND}\r\n{?LIGHTS\r\nLight=Lamp;\r\nEND}\r\n",
                            "Hall.map"));
  EXPECT_TRUE(Frame(E));
  EXPECT_EQ(E.MapProperties->Name, "Hall");
  EXPECT_EQ(E.Lights->Count(), 1);
  // Clear empties the map name and the lights, and the next frame still draws.
  E.Clear();
  EXPECT_EQ(E.MapProperties->Name, "");
  EXPECT_EQ(E.Lights->Count(), 0);
  EXPECT_TRUE(Frame(E));
}

TEST_F(EngineFrame, StateTwentyTogglesOnlyWhenTheModeDiffers) {
  TZelvo3D_Engine& E = Started();
  E.SetState(esFullScreen, 0);
  EXPECT_EQ(E.GetState(esFullScreen), 0);
  // Value 1 differs from the windowed mode, so the screen switches.
  E.SetState(148, 1);  // 148 modulo 128
  EXPECT_TRUE(E.Screen->FullScreen());
  EXPECT_EQ(E.GetState(esFullScreen), 1);
  EXPECT_TRUE(Frame(E));
  // Asking again for 1 while full screen changes nothing. Value 2 differs from the current mode
  // and switches back to windowed.
  E.SetState(esFullScreen, 1);
  EXPECT_TRUE(E.Screen->FullScreen());
  E.SetState(esFullScreen, 2);
  EXPECT_FALSE(E.Screen->FullScreen());
  EXPECT_TRUE(Frame(E));
}

}  // namespace
}  // namespace zelvo
