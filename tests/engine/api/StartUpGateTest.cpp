// The start-up time as a host lives through it: what the library answers while the gate is closed,
// and the one intro-end callback inside the first render after 4000 ms.
#include "ApiHost.h"
#include "engine/api/EngineDummys.h"
#include "engine/api/EngineLightFunctions.h"

namespace zelvo::host {
namespace {

bool InRender = false;
int EndsInsideRender = 0;
void* LightInsideCallback = nullptr;
void* DummyAtTheEnd = nullptr;

void IntroEnded() {
  ++IntroEnds;
  if (InRender) ++EndsInsideRender;
  // The scene was cleared first.
  DummyAtTheEnd = Zelvo3DGetByName(Text("Marker"));
  // The host builds its world here: the gate is open.
  LightInsideCallback = Zelvo3DLightCreate(Text("Sun"));
}

TEST(StartUpGate, OpensInTheFirstRenderAfter4000MsAndCallsTheHostOnce) {
  const double BeforeInit = NowMs();
  Init();
  const double AfterInit = NowMs();
  Zelvo3DSetIntroEndCallback(&IntroEnded);

  // The version texts: exactly their bytes, nothing after them.
  uint8_t Buffer[256];
  std::memset(Buffer, 0xEE, sizeof Buffer);
  Zelvo3DGetDLLVersion(Buffer);
  EXPECT_EQ(Read(Buffer), "Aplha 4");
  EXPECT_EQ(Buffer[8], 0xEE);
  std::memset(Buffer, 0xEE, sizeof Buffer);
  Zelvo3DGetEngineVersion(Buffer);
  EXPECT_EQ(Read(Buffer), "Zelvo3D v0.9 (DX9.2006)");
  EXPECT_EQ(Buffer[24], 0xEE);

  // The states the start-up set, in the order of the table: 4, 11 to 16.
  const int Defaults[][2] = {{4, 1}, {11, 1}, {12, 0}, {13, 1}, {14, 1}, {15, 1}, {16, 1}};
  for (const auto& [State, Value] : Defaults) EXPECT_EQ(Zelvo3DGetEngineState(State), Value) << State;

  // Engine states and dummies are not gated; clearing the scene is.
  Zelvo3DSetEngineState(18, 3);
  EXPECT_EQ(Zelvo3DGetEngineState(18), 3);
  void* Marker = Zelvo3DDummyCreate(Text("Marker"));
  ASSERT_NE(Marker, nullptr);
  Zelvo3DClear();
  EXPECT_EQ(Zelvo3DGetByName(Text("Marker")), Marker);

  double LastClosedRender = AfterInit;
  double OpenedAt = 0;
  int Renders = 0;
  while (IntroEnds == 0 && NowMs() - AfterInit < 8000) {
    Pump();
    const double Start = NowMs();
    InRender = true;
    Zelvo3DRender(0.02f);
    InRender = false;
    ++Renders;
    if (IntroEnds == 0) {
      LastClosedRender = Start;
      Zelvo3DLoadMap(Text("Maps\\Scene.map"));
      EXPECT_EQ(Zelvo3DLightGetByName(Text("Lamp")), nullptr) << "a map loaded through the closed gate";
      EXPECT_EQ(Zelvo3DLightCreate(Text("Sun")), nullptr);
    } else {
      OpenedAt = NowMs();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  Pump();
  ASSERT_EQ(IntroEnds, 1);
  EXPECT_EQ(EndsInsideRender, 1);
  // Not before 4000 ms from the start of Zelvo3DInit, and not later than the first render that
  // began more than 4000 ms after its end (a render takes far less than the 15 ms between them).
  EXPECT_GT(OpenedAt - BeforeInit, 4000.0);
  EXPECT_LE(LastClosedRender - AfterInit, 4001.0);
  EXPECT_GT(Renders, 20);
  EXPECT_NE(LightInsideCallback, nullptr);
  EXPECT_EQ(Zelvo3DLightGetByName(Text("Sun")), LightInsideCallback);
  EXPECT_EQ(DummyAtTheEnd, nullptr);

  for (int I = 0; I < 5; ++I) Frame();
  EXPECT_EQ(IntroEnds, 1);

  // The gate is open: maps load.
  Zelvo3DLoadMap(Text("Maps\\Scene.map"));
  EXPECT_NE(Zelvo3DLightGetByName(Text("Lamp")), nullptr);
  EXPECT_EQ(QuitMessages, 0);
  UnInit();
}

}  // namespace
}  // namespace zelvo::host
