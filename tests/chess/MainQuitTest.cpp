// The quit flag, from a program folder whose data path just fits the engine's text: the next frame
// tick stops the timer before it stops the engine, and the loop ends with the quit message.
#include <unistd.h>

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

}  // namespace
}  // namespace zelvo::test
