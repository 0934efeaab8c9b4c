// The program's folder and the real program run as the desktop runs it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "tests/chess/ProgramHost.h"

extern char** environ;

namespace zelvo::test {
namespace {

TEST(ChessProgram, DataPathIsTheFolderAndOneSeparator) {
  const std::pair<std::string, std::string> Cases[] = {
      {"/opt/chess", "/opt/chess/"},
      {"/opt/chess/", "/opt/chess/"},
      {"/", "/"},
      {"", "/"},
  };
  for (const auto& [Folder, Expected] : Cases) EXPECT_EQ(DataPathOf(Folder), Expected) << Folder;
}

TEST(ChessProgram, AFolderTooLongForTheEngineIsRefusedBeforeAnythingStarts) {
  // One character more than the engine's text can carry, the separator included.
  std::string Folder = "/";
  while (Folder.size() < MaxDataPathLength) Folder += Folder.size() % 50 == 0 ? '/' : 'x';
  ASSERT_EQ(DataPathOf(Folder).size(), MaxDataPathLength + 1);
  ProgramRun Program([] { ADD_FAILURE() << "the program ran"; });
  EXPECT_EQ(Program.Run(Folder), 1);
  ASSERT_EQ(Program.Boxes.size(), 1u);
  EXPECT_EQ(Program.Boxes[0].Caption, "Chess");
  EXPECT_EQ(Program.Boxes[0].Icon, TMsgIcon::miError);
  EXPECT_NE(Program.Boxes[0].Text.find("at most 254"), std::string::npos) << Program.Boxes[0].Text;
  EXPECT_NE(Program.Boxes[0].Text.find(Folder), std::string::npos) << Program.Boxes[0].Text;
  EXPECT_EQ(MainForm, nullptr);
  EXPECT_EQ(SDL_WasInit(0), 0u) << "something was started";
}

// Waits up to Seconds for the child to end; its wait status, or -1 when it did not end.
int WaitForExit(pid_t Child, double Seconds) {
  const double Until = NowMs() + Seconds * 1000;
  int Status = 0;
  while (NowMs() < Until) {
    if (waitpid(Child, &Status, WNOHANG) == Child) return Status;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

TEST(ChessProgram, TheRealProgramEndsWithCodeZeroOnSigtermAfterTheStartUpTime) {
  const std::string ErrorFile = testing::TempDir() + "chess-stderr-" + std::to_string(getpid()) + ".txt";
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 2, ErrorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  char* Argv[] = {const_cast<char*>(ZELVO_CHESS_PROGRAM), nullptr};
  pid_t Child = 0;
  ASSERT_EQ(posix_spawn(&Child, ZELVO_CHESS_PROGRAM, &Actions, nullptr, Argv, environ), 0);
  posix_spawn_file_actions_destroy(&Actions);

  // Past the 4 s of the start-up time: the game has been set up.
  EXPECT_EQ(WaitForExit(Child, 5.0), -1) << "the program ended by itself";
  ASSERT_EQ(kill(Child, SIGTERM), 0);
  const int Status = WaitForExit(Child, 20.0);
  if (Status == -1) kill(Child, SIGKILL), waitpid(Child, nullptr, 0);
  ASSERT_NE(Status, -1) << "the program did not end on SIGTERM";
  ASSERT_TRUE(WIFEXITED(Status)) << "ended by signal " << WTERMSIG(Status);
  EXPECT_EQ(WEXITSTATUS(Status), 0);

  // Headless, an error box would have been written to the error stream as "[caption] text".
  std::ifstream Errors(ErrorFile);
  std::stringstream Text;
  Text << Errors.rdbuf();
  EXPECT_EQ(Text.str().find('['), std::string::npos) << Text.str();
  std::remove(ErrorFile.c_str());
}

}  // namespace
}  // namespace zelvo::test
