// Lights, the main camera and dummies of a loaded map, driven by a host through their exports:
// lookups by name, the objects' fields, creation and deletion, the walks over the lists, and what
// the start-up gate and the stop refuse.
#include <cmath>
#include <numbers>
#include <vector>

#include "ApiHost.h"
#include "engine/api/EngineCamera.h"
#include "engine/api/EngineDummys.h"
#include "engine/api/EngineLightFunctions.h"

namespace zelvo::host {
namespace {

struct TVec {
  float X = -7, Y = -7, Z = -7;
  bool operator==(const TVec&) const = default;
};

struct TColor {
  int32_t R = -7, G = -7, B = -7;
  bool operator==(const TColor&) const = default;
};

struct TData {
  float Radius = -7, Att0 = -7, Att1 = -7, Att2 = -7;
  bool operator==(const TData&) const = default;
};

TVec LightPosition(void* H) {
  TVec V;
  Zelvo3DLightGetPosition(H, &V.X, &V.Y, &V.Z);
  return V;
}
TColor LightColor(void* H) {
  TColor C;
  Zelvo3DLightGetColor(H, &C.R, &C.G, &C.B);
  return C;
}
TData LightData(void* H) {
  TData D;
  Zelvo3DLightGetData(H, &D.Radius, &D.Att0, &D.Att1, &D.Att2);
  return D;
}
TVec DummyPosition(void* H) {
  TVec V;
  Zelvo3DDummyGetPosition(H, &V.X, &V.Y, &V.Z);
  return V;
}
TVec CameraPosition() {
  TVec V;
  Zelvo3DCameraGetPosition(&V.X, &V.Y, &V.Z);
  return V;
}
TVec CameraRotation() {
  TVec V;
  Zelvo3DCameraGetRotation(&V.X, &V.Y, &V.Z);
  return V;
}
TVec CameraTarget() {
  TVec V;
  Zelvo3DCameraGetTargetPoint(&V.X, &V.Y, &V.Z);
  return V;
}
float CameraFOV() {
  float F = -7;
  Zelvo3DCameraGetFOV(&F);
  return F;
}
uint8_t CameraMode() {
  uint8_t M = 0xEE;
  Zelvo3DCameraGetMode(&M);
  return M;
}
TData CameraShake() {
  TData S;
  Zelvo3DCameraGetShake(&S.Radius, &S.Att0, &S.Att1, &S.Att2);
  return S;
}

// The variable's value and the byte after it, from a buffer that starts as markers.
std::string Var(void* Dummy, std::string_view Name, uint8_t* After = nullptr) {
  uint8_t Buffer[256];
  std::memset(Buffer, 0xEE, sizeof Buffer);
  Zelvo3DDummyGetVar(Buffer, Dummy, Text(Name));
  if (After && Buffer[0] < 255) *After = Buffer[1 + Buffer[0]];
  return Read(Buffer);
}

std::vector<void*> Walked;
void Remember(void* Handle) { Walked.push_back(Handle); }
void DeleteDummy(void* Handle) {
  Walked.push_back(Handle);
  Zelvo3DDummyDelete(Handle);
}
void ClearTheScene(void* Handle) {
  Walked.push_back(Handle);
  Zelvo3DClear();
}
std::vector<void*> Walk(void (*ForEach)(TZelvo3DForEachCallback), void (*Callback)(void*) = &Remember) {
  Walked.clear();
  ForEach(Callback);
  return Walked;
}

TEST(Scene, LightsCameraAndDummiesOfAMap) {
  Init();
  // During the start-up time: lights and the camera's setters are gated, dummies and the shake not.
  EXPECT_EQ(Zelvo3DLightCreate(Text("Early")), nullptr);
  Zelvo3DCameraSetPosition(1, 2, 3);
  Zelvo3DCameraSetRotation(1, 2, 3);
  Zelvo3DCameraSetFOV(60);
  Zelvo3DCameraSetTargetPoint(1, 2, 3);
  Zelvo3DCameraSetMode(1);
  EXPECT_EQ(CameraPosition(), (TVec{0, 0, 0}));
  EXPECT_EQ(CameraRotation(), (TVec{0, 0, 0}));
  EXPECT_EQ(CameraFOV(), 90);
  EXPECT_EQ(CameraTarget(), (TVec{0, 0, 0}));
  EXPECT_EQ(CameraMode(), 0);
  EXPECT_EQ(CameraShake(), (TData{0, 7.0f, 19.3214f, 0.3f}));
  Zelvo3DCameraSetShake(0.5f, 1, 2, 3);
  EXPECT_EQ(CameraShake(), (TData{0.5f, 1, 2, 3}));
  void* Early = Zelvo3DDummyCreate(Text("Early"));
  ASSERT_NE(Early, nullptr);
  EXPECT_EQ(Zelvo3DGetByName(Text("Early")), Early);

  ASSERT_TRUE(RenderUntilIntroEnd());
  EXPECT_EQ(Zelvo3DGetByName(Text("Early")), nullptr);  // the end of the start-up time cleared it
  Zelvo3DCameraSetShake(0, 7.0f, 19.3214f, 0.3f);
  Zelvo3DLoadMap(Text("Maps\\Scene.map"));

  // Lights of the map: the later of two alike is found.
  void* Lamp = Zelvo3DLightGetByName(Text("Lamp"));
  void* Fill = Zelvo3DLightGetByName(Text("Fill"));
  ASSERT_NE(Lamp, nullptr);
  ASSERT_NE(Fill, nullptr);
  EXPECT_EQ(Zelvo3DLightGetByName(Text("lamp")), nullptr);
  EXPECT_EQ(LightPosition(Lamp), (TVec{-1, -2, -3}));
  EXPECT_EQ(LightColor(Lamp), (TColor{10, 20, 30}));
  EXPECT_EQ(LightData(Lamp), (TData{1, 0, 1, 0}));
  EXPECT_EQ(LightData(Fill), (TData{20, 0.5f, 0, 0.01f}));
  const std::vector<void*> MapLights = Walk(&Zelvo3DLightForEach);
  ASSERT_EQ(MapLights.size(), 3u);
  EXPECT_EQ(MapLights[0], Lamp);
  EXPECT_EQ(MapLights[1], Fill);

  // A light of the host's: the defaults, then its fields.
  void* Spot = Zelvo3DLightCreate(Text("Spot"));
  ASSERT_NE(Spot, nullptr);
  EXPECT_EQ(Zelvo3DLightGetByName(Text("Spot")), Spot);
  EXPECT_EQ(LightPosition(Spot), (TVec{0, 0, 0}));
  EXPECT_EQ(LightColor(Spot), (TColor{255, 255, 255}));
  EXPECT_EQ(LightData(Spot), (TData{256, 0, 1, 0}));
  Zelvo3DLightSetPosition(Spot, 4, 5, 6);
  EXPECT_EQ(LightPosition(Spot), (TVec{4, 5, 6}));
  const TColor Colors[] = {{255, 128, 0}, {300, -5, 7}};  // kept as given, not clamped
  for (const TColor& C : Colors) {
    Zelvo3DLightSetColor(Spot, C.R, C.G, C.B);
    EXPECT_EQ(LightColor(Spot), C);
  }
  Zelvo3DLightSetData(Spot, 50, 0.25f, 0.5f, 0.125f);
  EXPECT_EQ(LightData(Spot), (TData{50, 0.25f, 0.5f, 0.125f}));
  Frame();
  EXPECT_EQ(Walk(&Zelvo3DLightForEach).front(), Spot);
  Zelvo3DLIghtDelete(nullptr);
  Zelvo3DLIghtDelete(Spot);
  EXPECT_EQ(Zelvo3DLightGetByName(Text("Spot")), nullptr);
  Zelvo3DLIghtDelete(Spot);  // no longer in the list
  EXPECT_EQ(Walk(&Zelvo3DLightForEach), MapLights);
  Zelvo3DLightForEach(nullptr);

  // The camera.
  Zelvo3DCameraSetPosition(1, 2, 3);
  Zelvo3DCameraSetRotation(0.1f, 0.2f, 0.3f);
  Zelvo3DCameraSetFOV(80);
  EXPECT_EQ(CameraPosition(), (TVec{1, 2, 3}));
  EXPECT_EQ(CameraRotation(), (TVec{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(CameraFOV(), 80);
  const int32_t Modes[][2] = {{2, 1}, {256, 0}, {1, 1}};
  for (const auto& [Mode, Expected] : Modes) {
    Zelvo3DCameraSetMode(Mode);
    EXPECT_EQ(CameraMode(), Expected) << Mode;
  }
  // In target mode the frame turns the camera to the target point and writes the angles back.
  Zelvo3DCameraSetTargetPoint(11, 2, 3);
  EXPECT_EQ(CameraTarget(), (TVec{11, 2, 3}));
  Frame();
  const TVec Turned = CameraRotation();
  EXPECT_NEAR(Turned.X, std::numbers::pi_v<float> / 2, 1e-5);
  EXPECT_NEAR(Turned.Y, 0, 1e-5);
  EXPECT_NEAR(Turned.Z, 0, 1e-5);
  Zelvo3DCameraSetMode(0);

  // Dummies of the map and of the host.
  void* Start = Zelvo3DGetByName(Text("Start"));
  ASSERT_NE(Start, nullptr);
  EXPECT_EQ(DummyPosition(Start), (TVec{7, 0, 7}));
  EXPECT_EQ(Var(Start, "side"), "Black");
  const std::vector<void*> MapDummies = Walk(&Zelvo3DDummyForEach);
  ASSERT_EQ(MapDummies.size(), 3u);
  void* FirstStart = MapDummies[2];
  EXPECT_EQ(DummyPosition(FirstStart), (TVec{1, 2, 3}));
  EXPECT_EQ(Var(FirstStart, "Side"), "White");
  EXPECT_EQ(Var(FirstStart, "Long"), std::string(255, 'x'));  // a value longer than 255 is cut
  uint8_t After = 0;
  EXPECT_EQ(Var(FirstStart, "Missing", &After), "");
  EXPECT_EQ(After, 0xEE);
  Zelvo3DDummySetVar(FirstStart, Text("Camera.Height"), Text("12.5"));
  EXPECT_EQ(Var(FirstStart, "CAMERA.HEIGHT"), "12.5");
  Zelvo3DDummySetVar(FirstStart, Text("SIDE"), Text("Both"));
  EXPECT_EQ(Var(FirstStart, "side"), "Both");

  void* Mark = Zelvo3DDummyCreate(Text("Mark"));
  ASSERT_NE(Mark, nullptr);
  EXPECT_EQ(Zelvo3DGetByName(Text("Mark")), Mark);
  Zelvo3DDummySetPosition(Mark, -1, 0.5f, 2);
  EXPECT_EQ(DummyPosition(Mark), (TVec{-1, 0.5f, 2}));
  Zelvo3DDummyDelete(nullptr);
  Zelvo3DDummyDelete(Mark);
  EXPECT_EQ(Zelvo3DGetByName(Text("Mark")), nullptr);
  Zelvo3DDummyDelete(Mark);
  EXPECT_EQ(Walk(&Zelvo3DDummyForEach), MapDummies);

  // Walks whose callbacks delete what they are given, or clear the whole scene.
  EXPECT_EQ(Walk(&Zelvo3DDummyForEach, &DeleteDummy), MapDummies);
  EXPECT_TRUE(Walk(&Zelvo3DDummyForEach).empty());
  EXPECT_EQ(Walk(&Zelvo3DLightForEach, &ClearTheScene).size(), 1u);
  EXPECT_TRUE(Walk(&Zelvo3DLightForEach).empty());
  EXPECT_EQ(Zelvo3DLightGetByName(Text("Fill")), nullptr);

  // After the stop: nil, nothing written, and nothing behind a handle touched.
  Zelvo3DLoadMap(Text("Maps\\Scene.map"));
  ASSERT_NE(Zelvo3DLightGetByName(Text("Lamp")), nullptr);
  UnInit();
  void* Nowhere = reinterpret_cast<void*>(16);
  EXPECT_EQ(Zelvo3DLightGetByName(Text("Lamp")), nullptr);
  EXPECT_EQ(Zelvo3DGetByName(Text("Start")), nullptr);
  EXPECT_EQ(Zelvo3DLightCreate(Text("Late")), nullptr);
  EXPECT_EQ(Zelvo3DDummyCreate(Text("Late")), nullptr);
  EXPECT_EQ(LightPosition(Nowhere), TVec{});
  EXPECT_EQ(LightColor(Nowhere), TColor{});
  EXPECT_EQ(LightData(Nowhere), TData{});
  EXPECT_EQ(DummyPosition(Nowhere), TVec{});
  EXPECT_EQ(CameraPosition(), TVec{});
  EXPECT_EQ(CameraRotation(), TVec{});
  EXPECT_EQ(CameraTarget(), TVec{});
  EXPECT_EQ(CameraFOV(), -7);
  EXPECT_EQ(CameraMode(), 0xEE);
  EXPECT_EQ(CameraShake(), TData{});
  uint8_t Buffer[2] = {0xEE, 0xEE};
  Zelvo3DDummyGetVar(Buffer, Nowhere, Text("Side"));
  EXPECT_EQ(Buffer[0], 0xEE);
  Zelvo3DLightSetPosition(Nowhere, 1, 2, 3);
  Zelvo3DLightSetColor(Nowhere, 1, 2, 3);
  Zelvo3DLightSetData(Nowhere, 1, 2, 3, 4);
  Zelvo3DLIghtDelete(Nowhere);
  Zelvo3DDummySetPosition(Nowhere, 1, 2, 3);
  Zelvo3DDummySetVar(Nowhere, Text("a"), Text("b"));
  Zelvo3DDummyDelete(Nowhere);
  Zelvo3DCameraSetPosition(1, 2, 3);
  Zelvo3DCameraSetRotation(1, 2, 3);
  Zelvo3DCameraSetFOV(1);
  Zelvo3DCameraSetTargetPoint(1, 2, 3);
  Zelvo3DCameraSetMode(1);
  Zelvo3DCameraSetShake(1, 2, 3, 4);
  EXPECT_TRUE(Walk(&Zelvo3DLightForEach).empty());
  EXPECT_TRUE(Walk(&Zelvo3DDummyForEach).empty());
}

}  // namespace
}  // namespace zelvo::host
