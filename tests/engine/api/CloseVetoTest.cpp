// Closing the engine window with an exit callback that keeps the host running: the library stops,
// the host's loop goes on, and every export but Zelvo3DRender and Zelvo3DUnInit refuses.
#include "ApiHost.h"

namespace zelvo::host {
namespace {

int Exits = 0;
int StateSeenByExit = -1;

void KeepRunning(uint8_t* CanTerminate) {
  ++Exits;
  EXPECT_EQ(*CanTerminate, 1);
  // The engine is already stopped when the host is asked.
  StateSeenByExit = Zelvo3DGetEngineState(16);
  *CanTerminate = 0;
}

TEST(CloseVeto, TheLibraryStopsAndTheHostRunsOn) {
  Init();
  SDL_Window* Engine = FindWindow(EngineTitle);
  ASSERT_NE(Engine, nullptr);
  const uint32_t EngineID = SDL_GetWindowID(Engine);
  ASSERT_NE(FindWindow(LogTitle), nullptr);
  Zelvo3DSetExitCallback(&KeepRunning);
  ASSERT_EQ(Zelvo3DGetEngineState(16), 1);
  KeepLibrariesLoaded();

  PushWindowEvent(Engine, SDL_WINDOWEVENT_CLOSE);
  for (int I = 0; I < 5; ++I) Pump();
  EXPECT_EQ(Exits, 1);
  EXPECT_EQ(StateSeenByExit, 0);
  EXPECT_EQ(QuitMessages, 0);
  EXPECT_EQ(SDL_GetWindowFromID(EngineID), nullptr) << "the engine window outlived its close";
  EXPECT_EQ(FindWindow(LogTitle), nullptr);

  // Refusals: nothing written, 0 returned.
  uint8_t Buffer[256];
  std::memset(Buffer, 0xEE, sizeof Buffer);
  Zelvo3DGetDLLVersion(Buffer);
  Zelvo3DGetEngineVersion(Buffer);
  EXPECT_EQ(Buffer[0], 0xEE);
  int32_t Triangles = -7;
  int64_t Ticks[4] = {-7, -7, -7, -7};
  Zelvo3DGetPerformance(&Triangles, &Ticks[0], &Ticks[1], &Ticks[2], &Ticks[3]);
  EXPECT_EQ(Triangles, -7);
  for (int64_t T : Ticks) EXPECT_EQ(T, -7);
  Zelvo3DInputCreateBinding(Text("Up"), 200);
  int32_t Value = -7;
  uint8_t Pressed = 0xEE;
  EXPECT_EQ(Zelvo3DInputGetInput(Text("Up"), &Value, &Pressed), 0);
  EXPECT_EQ(Value, -7);
  EXPECT_EQ(Pressed, 0xEE);
  EXPECT_EQ(Zelvo3DInputASCIItoKey(0x26), 0);
  Zelvo3DSetEngineState(16, 1);
  EXPECT_EQ(Zelvo3DGetEngineState(16), 0);
  // None of these may touch what is gone.
  Zelvo3DSetExitCallback(&KeepRunning);
  Zelvo3DSetIntroEndCallback(&CountIntroEnd);
  Zelvo3DSetConsoleCallback(nullptr);
  Zelvo3DRegisterConsoleEvent(Text("debug"), Text("help"));
  Zelvo3DSetScreenSize(640, 480, 32);
  Zelvo3DShowLog();
  Zelvo3DLog(Text("after the close"));
  Zelvo3DClear();
  Zelvo3DLoadMap(Text("Maps\\Broken.map"));
  Zelvo3DInputDeleteDinding(Text("Up"));
  Zelvo3DInputClearAll();
  Zelvo3DRender(0.02f);
  Zelvo3DUnInit();
  Zelvo3DUnInit();

  // The library starts once per process.
  Init();
  EXPECT_EQ(FindWindow(EngineTitle), nullptr);
  EXPECT_EQ(Zelvo3DGetEngineState(16), 0);
  Zelvo3DRender(0.02f);
  Pump();
  EXPECT_EQ(Exits, 1);
  EXPECT_EQ(QuitMessages, 0);
}

}  // namespace
}  // namespace zelvo::host
