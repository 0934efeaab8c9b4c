// The camera points and the capture effects against the running engine: camera dummies as the
// engine walks them, where the camera looks, and a capture whose eight emitters and light are gone
// within about five seconds of frames, its light dimming on the way.
#include <algorithm>
#include <vector>

#include "chess/ChessCamera.h"
#include "chess/ChessEffects.h"
#include "engine/api/EngineCamera.h"
#include "engine/api/EngineDummys.h"
#include "engine/api/EngineLightFunctions.h"
#include "engine/api/EngineParticles.h"
#include "tests/chess/ProgramHost.h"

namespace zelvo::test {
namespace {

std::vector<void*> Walked;
void Remember(void* H) { Walked.push_back(H); }
size_t EmitterCount() {
  Walked.clear();
  Zelvo3DEmitterForEach(&Remember);
  return Walked.size();
}
size_t LightCount() {
  Walked.clear();
  Zelvo3DLightForEach(&Remember);
  return Walked.size();
}

void AddDummy(const char* Name, float X, float Y, float Z, const char* Class, const char* Player) {
  TZelvo3DHandle H = Zelvo3DDummyCreate(TShortText(Name));
  Zelvo3DDummySetPosition(H, X, Y, Z);
  Zelvo3DDummySetVar(H, TShortText("ChessClass"), TShortText(Class));
  Zelvo3DDummySetVar(H, TShortText("Player"), TShortText(Player));
}

void ExpectTheMapsCameraPointsAndWhereTheCameraLooks() {
  SCOPED_TRACE("camera points");
  AddDummy("WhiteView", 20, 45, 85, "Camera", "White");
  AddDummy("Lamp", 0, 0, 0, "light", "white");
  AddDummy("BlackView", 50, 30, -5, "camera", "black");
  TChessCameraList List;
  List.Load();
  ASSERT_EQ(List.CameraPoints.size(), 4u);
  EXPECT_EQ(List.CameraPoints[2].CameraKind, 0) << "the last dummy comes first";
  EXPECT_EQ(List.CameraPoints[3].CameraKind, 1);
  EXPECT_EQ(List.CameraPoints[3].x, 20);
  EXPECT_EQ(List.CameraPoints[3].y, 45);
  EXPECT_EQ(List.CameraPoints[3].z, 85);

  List.SetCurrent(0);
  float X = 0, Y = 0, Z = 0;
  Zelvo3DCameraGetPosition(&X, &Y, &Z);
  EXPECT_EQ(X, 50);
  EXPECT_EQ(Y, 30);
  EXPECT_EQ(Z, -5);
  List.Update(0.1f);
  Zelvo3DCameraGetTargetPoint(&X, &Y, &Z);
  EXPECT_FLOAT_EQ(X, 35);
  EXPECT_FLOAT_EQ(Y, -12);
  EXPECT_FLOAT_EQ(Z, 35);
}

void ExpectACaptureToBeGoneWithinAboutFiveSeconds() {
  SCOPED_TRACE("capture");
  const size_t Emitters = EmitterCount(), Lights = LightCount();
  TChessEffects Effects;
  Effects.Spawn(2, 30, 2, 40);
  for (int I = 0; I < 6; ++I) Effects.Spawn(3, 30, 2, 40);
  EXPECT_EQ(EmitterCount(), Emitters + 8);
  EXPECT_EQ(LightCount(), Lights + 1);
  TZelvo3DHandle Light = Effects.LiveEffects[0]->EffectLight;
  ASSERT_NE(Light, nullptr);

  // Frames as the game runs them: the effects' update, then the engine's frame.
  constexpr float FrameTime = 0.1f;
  int Frames = 0;
  int32_t Brightest = -1, Last = -1;
  while (!Effects.LiveEffects.empty() && Frames < 100) {
    Effects.Update(FrameTime);
    if (!Effects.LiveEffects.empty() && Effects.LiveEffects[0]->EffectLight == Light) {
      int32_t G = 0, B = 0;
      Zelvo3DLightGetColor(Light, &Last, &G, &B);
      Brightest = std::max(Brightest, Last);
    }
    Zelvo3DRender(FrameTime);
    ++Frames;
  }
  EXPECT_LE(Frames * FrameTime, 5.5f);
  EXPECT_EQ(EmitterCount(), Emitters);
  EXPECT_EQ(LightCount(), Lights);
  EXPECT_EQ(Brightest, 255) << "all ten particles alive";
  // It goes black in the update that finds no particle, which also deletes it.
  EXPECT_LT(Last, Brightest) << "the light dims as the particles die";
  EXPECT_GT(Last, 0);
}

TEST(ChessFrontEnd, CameraPointsFromTheEnginesDummiesAndACaptureThatCleansUpAfterItself) {
  bool Done = false;
  ProgramRun Program([&] {
    if (Done || !MainForm || !MainForm->ChessBoard) return;
    // The start-up time is over: the engine takes new objects. An empty scene, whatever the game
    // has shown so far.
    Done = true;
    Zelvo3DClear();
    ExpectTheMapsCameraPointsAndWhereTheCameraLooks();
    ExpectACaptureToBeGoneWithinAboutFiveSeconds();
    MainForm->RequestQuit();
  });
  EXPECT_EQ(Program.Run(ZELVO_BIN_DIR), 0);
  EXPECT_TRUE(Done);
  EXPECT_TRUE(Program.Boxes.empty()) << Program.Boxes.front().Text;
}

}  // namespace
}  // namespace zelvo::test
