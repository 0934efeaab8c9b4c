// SIGTERM while a map loads: the system's close command closes the engine window from the
// loader's own pump, the library stops once the load is over (the map's texture block, read after
// the close, still finds its device), the exit callback leaves the termination on and the quit
// message ends the host's loop.
#include <csignal>

#include "ApiHost.h"

namespace zelvo::host {
namespace {

bool InLoad = false;
int Exits = 0;
int ExitsInsideLoad = 0;

void LetItEnd(uint8_t* CanTerminate) {
  ++Exits;
  if (InLoad) ++ExitsInsideLoad;
  EXPECT_EQ(*CanTerminate, 1);
}

TEST(SystemQuit, ASignalClosesTheEngineWindowAfterTheLoadAndEndsTheHostLoop) {
  Init();
  ASSERT_TRUE(RenderUntilIntroEnd());
  SDL_Window* Engine = FindWindow(EngineTitle);
  ASSERT_NE(Engine, nullptr);
  const uint32_t EngineID = SDL_GetWindowID(Engine);
  Zelvo3DSetExitCallback(&LetItEnd);
  KeepLibrariesLoaded();

  ASSERT_EQ(std::raise(SIGTERM), 0);
  InLoad = true;
  Zelvo3DLoadMap(Text("Maps\\Scene.map"));
  InLoad = false;
  EXPECT_EQ(Exits, 1);
  EXPECT_EQ(ExitsInsideLoad, 1);
  EXPECT_EQ(Zelvo3DGetEngineState(16), 0);

  // The host's loop: it ends on the quit message.
  const double Start = NowMs();
  while (QuitMessages == 0 && NowMs() - Start < 3000) {
    Pump();
    Zelvo3DRender(0.02f);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(QuitMessages, 1);
  EXPECT_EQ(Exits, 1);
  EXPECT_EQ(SDL_GetWindowFromID(EngineID), nullptr);
}

}  // namespace
}  // namespace zelvo::host
