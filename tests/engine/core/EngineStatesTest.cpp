/*
 * Checks the engine's numbered states through SetState and GetState: their values right after
 * construction, how a switch state reads as on only for the value 1 while a value state keeps the
 * integer, how the state number wraps at 128, and how numbers past the last state are ignored.
 * Further tests follow the states into the render object and engine flags they feed, check that
 * the glow brings the screen copy on with it, and check that the data folder path gains a trailing
 * separator.
 */
#include <gtest/gtest.h>

#include "tests/support/EngineFixture.h"

namespace zelvo {
namespace {

using EngineStates = EngineTest;

// Switch states: GetState reads 1 only after SetState with exactly 1, and 0 for every other value.
constexpr uint8_t Switches[] = {esWireframe,    esLighting,   esTextures,  esEditorIcons, esSkyPass,
                                esBones,        esOctree,     esScreenTexture, esStartScripts, esLightmaps,
                                esState13,      esMapMusic,   esBuildPhysics,  esPhysics,     esGlow};
// Value states: GetState returns the integer last set, negative and large values included.
constexpr uint8_t Values[] = {esMinFilter, esMagFilter, esMipFilter, esBlurPasses, esContrastPasses};

TEST_F(EngineStates, AfterConstruction) {
  TZelvo3D_Engine& E = Make();
  // One entry per state number from 0 to esFullScreen (20), indexed by the state itself.
  const int32_t Expected[21] = {0, 1, 1, 0, 0, 0, 0, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0};
  for (uint8_t State = 0; State <= esFullScreen; ++State) EXPECT_EQ(E.GetState(State), Expected[State]) << int(State);
}

TEST_F(EngineStates, ASwitchIsOnOnlyForOne) {
  TZelvo3D_Engine& E = Make();
  for (uint8_t State : Switches) {
    // 2, -1, 0 and 257 all read back as 0. With 257, a value cut to its low byte would have been
    // 1, so the whole integer is compared.
    for (int32_t Value : {1, 2, 1, -1, 1, 0, 1, 257}) {
      E.SetState(State, Value);
      EXPECT_EQ(E.GetState(State), Value == 1 ? 1 : 0) << int(State) << " set to " << Value;
    }
  }
}

TEST_F(EngineStates, AValueStateKeepsTheInteger) {
  TZelvo3D_Engine& E = Make();
  for (uint8_t State : Values) {
    for (int32_t Value : {0, 3, -7, 123456789}) {
      E.SetState(State, Value);
      EXPECT_EQ(E.GetState(State), Value) << int(State);
    }
  }
}

TEST_F(EngineStates, TheNumberIsTakenModulo128) {
  TZelvo3D_Engine& E = Make();
  // 128 + esWireframe wraps onto esWireframe, so the switch reads as on through either number.
  E.SetState(128 + esWireframe, 1);
  EXPECT_EQ(E.GetState(esWireframe), 1);
  EXPECT_EQ(E.GetState(128 + esWireframe), 1);
  E.SetState(128 + esMinFilter, 3);
  EXPECT_EQ(E.GetState(esMinFilter), 3);
  E.SetState(148, 0);  // state 20, the mode the screen is already in: nothing to toggle
  EXPECT_EQ(E.GetState(esFullScreen), 0);
}

TEST_F(EngineStates, NumbersThatNameNoStateChangeNothing) {
  TZelvo3D_Engine& E = Make();
  int32_t Before[21];
  for (uint8_t State = 0; State <= esFullScreen; ++State) Before[State] = E.GetState(State);
  // The loop stops at 127 because 128 and up wrap back onto real states.
  for (int State = 21; State < 128; ++State) E.SetState(static_cast<uint8_t>(State), 1);
  for (uint8_t State = 0; State <= esFullScreen; ++State) EXPECT_EQ(E.GetState(State), Before[State]) << int(State);
}

TEST_F(EngineStates, TheStatesReachWhatTheyHold) {
  TZelvo3D_Engine& E = Make();
  E.SetState(esWireframe, 1);
  E.SetState(esLighting, 0);
  E.SetState(esTextures, 0);
  E.SetState(esEditorIcons, 1);
  E.SetState(esSkyPass, 1);
  E.SetState(esBones, 1);
  E.SetState(esOctree, 1);
  E.SetState(esMinFilter, 1);
  E.SetState(esMagFilter, 3);
  E.SetState(esMipFilter, 0);
  const TZelvo3D_Render& R = *E.Render;
  EXPECT_TRUE(R.Wireframe && !R.Lighting && !R.UseTextures && R.ShowEditorIcons && R.ShowSky && R.ShowBones &&
              R.ShowOctree);
  EXPECT_EQ(R.MinFilter, 1);
  EXPECT_EQ(R.MagFilter, 3);
  EXPECT_EQ(R.MipFilter, 0);
  E.SetState(esStartScripts, 1);
  E.SetState(esLightmaps, 1);
  E.SetState(esMapMusic, 1);
  E.SetState(esBuildPhysics, 1);
  E.SetState(esPhysics, 0);
  // Each after-load flag follows its switch, and turning esPhysics off clears PhysicsEveryFrame.
  EXPECT_TRUE(E.ScriptsAfterLoad && E.LightmapsAfterLoad && E.MapMusicAfterLoad && E.PhysicsAfterLoad);
  EXPECT_FALSE(E.PhysicsEveryFrame);
}

TEST_F(EngineStates, TheGlowUsesTheStoredPassCountsAndTheScreenCopy) {
  TZelvo3D_Engine& E = Make();
  // The pass counts are set before the glow and stay as given, -1 included, when it turns on.
  E.SetState(esBlurPasses, 5);
  E.SetState(esContrastPasses, -1);
  E.SetState(esGlow, 1);
  EXPECT_TRUE(E.GlowOn);
  EXPECT_EQ(E.BlurPasses, 5);
  EXPECT_EQ(E.ContrastPasses, -1);
  // Turning the glow on also switches the screen copy on.
  EXPECT_EQ(E.GetState(esScreenTexture), 1);
  // The copy switched off alone: the glow still reads as on.
  E.SetState(esScreenTexture, 0);
  EXPECT_EQ(E.GetState(esScreenTexture), 0);
  EXPECT_EQ(E.GetState(esGlow), 1);
  E.SetState(esGlow, 0);
  EXPECT_EQ(E.GetState(esGlow), 0);
}

TEST_F(EngineStates, TheDataFolderEndsInASeparator) {
  // A separator is added only when the path lacks one: "Game" gains a backslash, while a path
  // already ending in "/" is kept as it is.
  EXPECT_EQ(Make("Game").GetBasePath(), "Game\\");
  EXPECT_EQ(Make("Game\\").GetBasePath(), "Game\\");
  EXPECT_EQ(Make("/opt/game/").GetBasePath(), "/opt/game/");
}

}  // namespace
}  // namespace zelvo
