// Engine states, host console commands typed into the log window, the screen size and the frame
// timings, through the exports.
#include <vector>

#include "ApiHost.h"
#include "tests/support/DesktopEvents.h"

namespace zelvo::host {
namespace {

std::vector<std::pair<std::string, std::string>> Commands;

void Heard(const uint8_t* Command, const uint8_t* Params) {
  Commands.emplace_back(Read(Command), Read(Params));
  // A host's own command that stops the library from inside the log window's handling.
  if (Read(Command) == "quit") Zelvo3DUnInit();
}

// Types Line into the log window's command line and presses Enter.
void Type(SDL_Window* Log, const char* Line) {
  test::PushTypedLine(Log, Line);
  for (int I = 0; I < 6; ++I) {
    Pump();
    SDL_Delay(1);
  }
}

TEST(EngineFunctions, StatesConsoleScreenAndTimings) {
  Init();

  // A state counts by its low byte, then modulo 128; a switch is on only for 1.
  Zelvo3DSetEngineState(256 + 17, 5);
  EXPECT_EQ(Zelvo3DGetEngineState(17), 5);
  Zelvo3DSetEngineState(128 + 17, 7);
  EXPECT_EQ(Zelvo3DGetEngineState(17), 7);
  EXPECT_EQ(Zelvo3DGetEngineState(128 + 17), 7);
  const int32_t Switches[][2] = {{1, 1}, {2, 0}, {257, 0}, {-1, 0}, {1, 1}};
  for (const auto& [Value, On] : Switches) {
    Zelvo3DSetEngineState(0, Value);
    EXPECT_EQ(Zelvo3DGetEngineState(0), On) << Value;
  }
  Zelvo3DSetEngineState(0, 0);

  // Host commands, one callback for all of them.
  Zelvo3DRegisterConsoleEvent(Text("Debug"), Text("Shows engine debug information."));
  Zelvo3DRegisterConsoleEvent(Text("DEBUG"), Text("Another text."));
  Zelvo3DRegisterConsoleEvent(Text("Stats"), Text("Frame figures."));
  Zelvo3DShowLog();
  Pump();
  SDL_Window* Log = FindWindow(LogTitle);
  ASSERT_NE(Log, nullptr);
  EXPECT_EQ(SDL_GetWindowFlags(Log) & SDL_WINDOW_HIDDEN, 0u);
  Type(Log, "debug before the callback");
  EXPECT_TRUE(Commands.empty());
  Zelvo3DSetConsoleCallback(&Heard);
  Type(Log, "debug one two");
  Type(Log, "DEBUG");
  Type(Log, "pwd");
  Type(Log, "stats x");
  const std::vector<std::pair<std::string, std::string>> Expected = {
      {"debug", "one two"}, {"DEBUG", ""}, {"stats", "x"}};
  EXPECT_EQ(Commands, Expected);
  Zelvo3DSetConsoleCallback(nullptr);
  Type(Log, "debug again");
  EXPECT_EQ(Commands.size(), Expected.size());

  // The screen size waits for the next reset: the window keeps its size.
  SDL_Window* Engine = FindWindow(EngineTitle);
  ASSERT_NE(Engine, nullptr);
  Zelvo3DSetScreenSize(1024, 768, 24);
  Frame();
  int W = 0, H = 0;
  SDL_GetWindowSize(Engine, &W, &H);
  EXPECT_EQ(W, 320);
  EXPECT_EQ(H, 240);

  int32_t Triangles = -7;
  int64_t Render = -7, Scripts = -7, Physics = -7, Whole = -7;
  Zelvo3DGetPerformance(&Triangles, &Render, &Scripts, &Physics, &Whole);
  EXPECT_GE(Triangles, 0);
  EXPECT_GT(Whole, 0);
  EXPECT_GE(Render, 0);
  EXPECT_GE(Scripts, 0);
  EXPECT_GE(Physics, 0);
  EXPECT_GE(Whole, Render + Scripts + Physics);
  Zelvo3DLog(Text("a host line"));

  // A window resized by the desktop: the device follows and frames go on.
  SDL_SetWindowSize(Engine, 400, 300);
  Whole = -7;
  Frame();
  Frame();
  Zelvo3DGetPerformance(&Triangles, &Render, &Scripts, &Physics, &Whole);
  EXPECT_GT(Whole, 0);

  Zelvo3DRegisterConsoleEvent(Text("Quit"), Text("Stops the library."));
  Zelvo3DSetConsoleCallback(&Heard);
  KeepLibrariesLoaded();
  Type(Log, "quit");
  EXPECT_EQ(Commands.back(), (std::pair<std::string, std::string>{"quit", ""}));
  EXPECT_EQ(FindWindow(LogTitle), nullptr);
  EXPECT_EQ(FindWindow(EngineTitle), nullptr);
  EXPECT_EQ(Zelvo3DGetEngineState(17), 0);
}

}  // namespace
}  // namespace zelvo::host
