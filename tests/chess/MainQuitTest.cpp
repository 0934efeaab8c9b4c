// The quit flag, from a program folder whose data path just fits the engine's text: the next frame
// tick stops the timer before it stops the engine, and the loop ends with the quit message. A
// critical error ends the loop too: the engine is stopped with its devices, and the program fails.
#include <dlfcn.h>
#include <unistd.h>

#include <fstream>

#include "chess/ChessMenu.h"
#include "tests/chess/GuiReadBack.h"
#include "tests/chess/ProgramHost.h"

namespace zelvo::test {
namespace {

// A link to the program's folder under a path of Length characters, the separator after it included.
std::filesystem::path LinkOfDataPathLength(const std::filesystem::path& Base, size_t Length) {
  std::filesystem::path Folder = Base;
  while (DataPathOf(Folder).size() + 101 < Length) Folder /= std::string(100, 'd');
  std::filesystem::create_directories(Folder);
  const std::filesystem::path Link = Folder / std::string(Length - DataPathOf(Folder).size() - 1, 'l');
  std::filesystem::create_directory_symlink(ZELVO_BIN_DIR, Link);
  return Link;
}

TEST(ChessProgram, TheQuitFlagStopsTheTimerAndTheEngineAtTheNextTick) {
  const std::filesystem::path Base =
      std::filesystem::temp_directory_path() / ("chess-quit-" + std::to_string(getpid()));
  const std::filesystem::path Folder = LinkOfDataPathLength(Base, MaxDataPathLength);
  bool Asked = false;
  bool Stopped = false;
  ProgramRun Program([&] {
    ASSERT_FALSE(Stopped) << "an idle pass after the shutdown";
    if (!Asked) {
      EXPECT_EQ(MainForm->DataPath().size(), MaxDataPathLength);
      EXPECT_EQ(Zelvo3DGetEngineState(20), 1) << "the engine did not start";
      MainForm->RequestQuit();
      Asked = true;
      return;
    }
    if (MainForm->FrameTimer->Enabled()) return;  // an idle pass too soon for a frame
    // The end of the tick that shut down.
    EXPECT_FALSE(Application().OnIdle);
    EXPECT_EQ(Zelvo3DGetEngineState(20), 0) << "the engine still runs";
    Stopped = true;
  });
  EXPECT_EQ(Program.Run(Folder), 0);
  EXPECT_TRUE(Stopped);
  EXPECT_EQ(FindWindow(EngineWindowTitle), nullptr);
  EXPECT_TRUE(Program.Boxes.empty()) << Program.Boxes.front().Text;
  std::filesystem::remove_all(Base);
}

TEST(ChessProgram, ACriticalErrorOfAGamesMapEndsTheProgramWithTheEngineStoppedAndCodeOne) {
  namespace fs = std::filesystem;
  TProgramFolder Folder({"Maps"});
  fs::create_directory(Folder.Root / "Maps");
  fs::copy_file(fs::path(ZELVO_BIN_DIR) / "Maps" / "Menu.map", Folder.Root / "Maps" / "Menu.map");
  std::ofstream(Folder.Root / "Maps" / "Study.map").close();
  bool Started = false;
  ProgramRun Program([&] {
    if (Started || !MainForm->ChessGame || !WindowShown("MainMenu")) return;
    Started = true;
    HandleMainMenuButton(TShortText("Game"));
    HandleNewGameButton(TShortText("Start"));
  });
  EXPECT_EQ(Program.Run(Folder.Root), 1);
  EXPECT_TRUE(Started);
  EXPECT_EQ(FindWindow(EngineWindowTitle), nullptr);
  EXPECT_EQ(Zelvo3DGetEngineState(16), 0) << "the engine still runs";
  // The sound library's, as the engine loaded it.
  auto CurrentContext = reinterpret_cast<void* (*)()>(dlsym(RTLD_DEFAULT, "alcGetCurrentContext"));
  ASSERT_NE(CurrentContext, nullptr);
  EXPECT_EQ(CurrentContext(), nullptr) << "the sound device is still open";
}

}  // namespace
}  // namespace zelvo::test
