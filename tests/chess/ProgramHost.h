#pragma once
// Running the game program in process: the test watches it from the application's idle handler,
// which the frame timer keeps and calls after each of its ticks, and records the error boxes.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/DesktopEvents.h"
#include "tests/support/HostWindows.h"
#include "tests/support/KeepLibrariesLoaded.h"
#include "chess/Main.h"
#include "platform/os/Dialogs.h"

// Exports the game does not use, read here to see what the program did.
extern "C" void Zelvo3DCameraGetFOV(float* FOV);

namespace zelvo::test {

inline constexpr std::string_view EngineWindowTitle = "Chess - Zelvo3D Game Engine";

// Asks the window to close, as its close box does.
inline void PushClose(SDL_Window* Window) { PushWindowEvent(Window, SDL_WINDOWEVENT_CLOSE); }

// An entry of the installed program folder placed at To: the programs and the library linked, the
// data copied, since the engine refuses a data file whose real path leaves its data folder.
inline void PlaceInstalled(const std::filesystem::path& From, const std::filesystem::path& To) {
  namespace fs = std::filesystem;
  const bool Program = fs::is_regular_file(From) && (fs::status(From).permissions() & fs::perms::owner_exec) != fs::perms::none;
  if (Program) fs::create_symlink(From, To);
  else fs::copy(From, To, fs::copy_options::recursive);
}

// A program folder of its own in the temporary folder: the installed one's entries placed one by
// one, but those named in Except, which the test makes itself. Removed with the object.
class TProgramFolder {
public:
  explicit TProgramFolder(std::initializer_list<std::string_view> Except = {}) {
    namespace fs = std::filesystem;
    std::string Template = (fs::temp_directory_path() / "chess-program-XXXXXX").string();
    if (!mkdtemp(Template.data())) throw std::runtime_error("no temporary folder");
    Root = Template;
    for (const fs::directory_entry& E : fs::directory_iterator(ZELVO_BIN_DIR))
      if (std::find(Except.begin(), Except.end(), E.path().filename().string()) == Except.end())
        PlaceInstalled(E.path(), Root / E.path().filename());
  }
  ~TProgramFolder() { std::filesystem::remove_all(Root); }

  std::filesystem::path Root;
};

// Runs the program from Folder with Watch called after every frame tick; returns its exit code.
// Watch gives up after Limit milliseconds by asking the program to quit.
class ProgramRun {
public:
  explicit ProgramRun(std::function<void()> AWatch, double ALimitMs = 60000) : Watch(std::move(AWatch)), Limit(ALimitMs) {
    SetMessageBoxSeam([this](const TMessageBox& Box) {
      Boxes.push_back(Box);
      return TModalResult::mrOK;
    });
  }
  ~ProgramRun() { SetMessageBoxSeam({}); }

  int Run(const std::filesystem::path& Folder) {
    Start = NowMs();
    Application().OnIdle = [this](TObject*, bool&) {
      if (!Loaded) {
        // The GL driver must stay loaded for its leaks to be told from ours.
        KeepLibrariesLoaded();
        Loaded = true;
      }
      if (NowMs() - Start > Limit) {
        ADD_FAILURE() << "the program did not get there in time";
        if (MainForm) MainForm->RequestQuit();
        return;
      }
      Watch();
    };
    return RunChess(Folder);
  }

  double ElapsedMs() const { return NowMs() - Start; }

  std::vector<TMessageBox> Boxes;

private:
  std::function<void()> Watch;
  double Limit;
  double Start = 0;
  bool Loaded = false;
};

}  // namespace zelvo::test
