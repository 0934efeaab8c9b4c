// The program's folder and the real program run as the desktop runs it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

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

// The real program, its error stream written to a file.
class RealProgram {
public:
  // Extra entries replace those of the same name in the environment.
  explicit RealProgram(const std::vector<std::string>& Extra = {}, const std::string& Program = ZELVO_CHESS_PROGRAM)
      : ErrorFile(testing::TempDir() + "chess-stderr-" + std::to_string(getpid()) + ".txt") {
    std::vector<std::string> Env(Extra);
    for (char** E = environ; *E; ++E) {
      const std::string Entry = *E;
      const std::string Name = Entry.substr(0, Entry.find('=') + 1);
      bool Replaced = false;
      for (const std::string& X : Extra) Replaced = Replaced || X.rfind(Name, 0) == 0;
      if (!Replaced) Env.push_back(Entry);
    }
    std::vector<char*> Envp;
    for (std::string& E : Env) Envp.push_back(E.data());
    Envp.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 2, ErrorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char* Argv[] = {const_cast<char*>(Program.c_str()), nullptr};
    Started = posix_spawn(&Child, Program.c_str(), &Actions, nullptr, Argv, Envp.data()) == 0;
    posix_spawn_file_actions_destroy(&Actions);
  }
  ~RealProgram() {
    if (Started && WaitForExit(Child, 0) == -1) kill(Child, SIGKILL), waitpid(Child, nullptr, 0);
    std::remove(ErrorFile.c_str());
  }
  std::string Errors() const {
    std::ifstream File(ErrorFile);
    std::stringstream Text;
    Text << File.rdbuf();
    return Text.str();
  }

  bool Started = false;
  pid_t Child = 0;

private:
  std::string ErrorFile;
};

TEST(ChessProgram, TheRealProgramEndsWithCodeZeroOnSigtermAfterTheStartUpTime) {
  RealProgram Program;
  ASSERT_TRUE(Program.Started);
  // Well past the 4 s of the start-up time, even on a busy machine: the game has been set up.
  EXPECT_EQ(WaitForExit(Program.Child, 6.5), -1) << "the program ended by itself";
  ASSERT_EQ(kill(Program.Child, SIGTERM), 0);
  const int Status = WaitForExit(Program.Child, 20.0);
  ASSERT_NE(Status, -1) << "the program did not end on SIGTERM";
  Program.Started = false;
  ASSERT_TRUE(WIFEXITED(Status)) << "ended by signal " << WTERMSIG(Status);
  EXPECT_EQ(WEXITSTATUS(Status), 0);
  // Headless, an error box would have been written to the error stream as "[caption] text".
  EXPECT_EQ(Program.Errors().find('['), std::string::npos) << Program.Errors();
}

TEST(ChessProgram, ACriticalErrorEndsTheRealProgramWithCodeOneAndEveryDeviceClosed) {
  // The program file copied, since it finds its data beside its real path, and an empty menu map.
  TProgramFolder Folder({"Chess", "Maps"});
  std::filesystem::copy_file(ZELVO_CHESS_PROGRAM, Folder.Root / "Chess");
  std::filesystem::create_directory(Folder.Root / "Maps");
  std::ofstream(Folder.Root / "Maps" / "Menu.map").close();
  RealProgram Program({}, (Folder.Root / "Chess").string());
  ASSERT_TRUE(Program.Started);
  const int Status = WaitForExit(Program.Child, 30.0);
  ASSERT_NE(Status, -1) << "the program did not end";
  Program.Started = false;
  ASSERT_TRUE(WIFEXITED(Status)) << "ended by signal " << WTERMSIG(Status) << ": " << Program.Errors();
  EXPECT_EQ(WEXITSTATUS(Status), 1);
  // Headless, the critical box, which names the map, is written to the error stream and to the
  // file beside the data; the sound library reports a device left open on the stream.
  const std::string Box = "[Error] Critical error: Incomplete file! (Maps\\Menu.map)";
  EXPECT_NE(Program.Errors().find(Box), std::string::npos) << Program.Errors();
  EXPECT_EQ(Program.Errors().find("not closed"), std::string::npos) << Program.Errors();
  std::ifstream Kept(Folder.Root / "Zelvo3D.log", std::ios::binary);
  std::string Line;
  std::getline(Kept, Line);
  EXPECT_TRUE(Line.ends_with(Box)) << Line;
}

TEST(ChessProgram, WithoutADisplayTheRealProgramSaysSoAndEnds) {
  RealProgram Program({"SDL_VIDEODRIVER=no-such-driver"});
  ASSERT_TRUE(Program.Started);
  const int Status = WaitForExit(Program.Child, 20.0);
  ASSERT_NE(Status, -1) << "the program did not end";
  Program.Started = false;
  ASSERT_TRUE(WIFEXITED(Status)) << "ended by signal " << WTERMSIG(Status);
  EXPECT_EQ(WEXITSTATUS(Status), 1);
  EXPECT_NE(Program.Errors().find("no display"), std::string::npos) << Program.Errors();
}

}  // namespace
}  // namespace zelvo::test
