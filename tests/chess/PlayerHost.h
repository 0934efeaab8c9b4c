#pragma once
// A player at the running program: the program runs its own loop against the real engine library,
// and after each of its frames the player takes the next step of a script, pushing keys and mouse
// clicks on the engine window as the desktop delivers them. After every move the board plays, the
// pieces in the scene are compared with the board; the engine's log is read for error lines.
#include <SDL2/SDL.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/chess/GameHost.h"
#include "tests/chess/GuiReadBack.h"

namespace zelvo::test {

// The engine window gains the keyboard, as when the player clicks into it.
void PushFocus();
// The keyboard goes from one window to another, as the window system moves it.
void MoveFocus(SDL_Window* From, SDL_Window* To);
// A key pressed or let go on a window.
void PushKeyOn(SDL_Window* Window, SDL_Scancode Key, bool Down);
// The engine window, and the log window (hidden or shown).
SDL_Window* EngineWindow();
SDL_Window* LogWindow();
// The system asks the program to end, as a SIGTERM does.
void PushSystemQuit();

// The engine's log lines, from the start of the process.
const std::vector<std::string>& EngineLog();

// A button or box of a screen: its window's corner and its own rectangle, in percent of the screen.
struct TTarget {
  const char* Name;
  float WindowX, WindowY, X, Y, Width, Height;
};

// A left click in the middle of the target, pushed now.
void PushClickOn(const TTarget& Target);
// The pointer moved to the middle of the target, pushed now.
void PushMotionTo(const TTarget& Target);

// The screens' buttons and boxes as the player finds them.
namespace Buttons {
inline constexpr TTarget Game{"Game", 30, 30, 10, 15, 20, 5};
inline constexpr TTarget Options{"Options", 30, 30, 10, 21, 20, 5};
inline constexpr TTarget Credits{"Credits", 30, 30, 10, 27, 20, 5};
inline constexpr TTarget Quit{"Quit", 30, 30, 10, 33, 20, 5};
inline constexpr TTarget WhiteIsComputer{"CBWhite", 30, 30, 2, 5, 5, 5};
inline constexpr TTarget BlackIsComputer{"CBBlack", 30, 30, 2, 15, 5, 5};
inline constexpr TTarget Easier{"<", 30, 30, 2, 25, 5, 5};
inline constexpr TTarget Harder{">", 30, 30, 7, 25, 5, 5};
inline constexpr TTarget NextMap{")", 30, 30, 7, 35, 5, 5};
inline constexpr TTarget Start{"Start", 30, 30, 5, 43, 15, 5};
inline constexpr TTarget NewGameBack{"Back", 30, 30, 20, 43, 15, 5};
inline constexpr TTarget Glow{"CBGlow", 30, 30, 2, 10, 5, 5};
inline constexpr TTarget GraphicsBack{"Back", 30, 30, 10, 33, 20, 5};
inline constexpr TTarget CreditsBack{"Back", 20, 20, 20, 53, 20, 5};
inline constexpr TTarget Continue{"Continue", 22.5f, 40, 5, 10, 15, 5};
inline constexpr TTarget Help{"Help", 22.5f, 40, 20, 10, 15, 5};
inline constexpr TTarget InGameQuit{"Quit", 22.5f, 40, 35, 10, 15, 5};
inline constexpr TTarget GameOverQuit{"Quit", 30, 40, 15, 10, 10, 5};
inline constexpr TTarget HelpRook{"Rook", 30, 30, 2, 9, 10, 5};
inline constexpr TTarget HelpClose{"Close", 30, 30, 15, 40, 10, 5};
}  // namespace Buttons

class TPlayer {
public:
  // A step runs after every frame until it returns true; Limit frames later it fails the run.
  using TStep = std::function<bool()>;

  // Appends a step.
  TPlayer& Then(std::string What, TStep Step, int Limit = 600);
  // Appends a step that acts once.
  TPlayer& Do(std::string What, std::function<void()> Action);
  // Waits until Ready holds.
  TPlayer& Await(std::string What, std::function<bool()> Ready, int Limit = 600);

  // A left click in the middle of the target.
  TPlayer& Click(const TTarget& Target);
  // Two left clicks there within one frame.
  TPlayer& DoubleClick(const TTarget& Target);
  // A left press and release with the pointer resting where it is (no move comes first).
  TPlayer& ClickInPlace();
  // A key pressed for one frame and let go.
  TPlayer& Tap(SDL_Scancode Key);
  // The cursor walked there by the arrow keys, relative to the side to move, then the space bar;
  // on the from square and on the to square. Move is "e2e4".
  TPlayer& PlayByKeys(const std::string& Move);
  // Like PlayByKeys with the move chosen when the step begins.
  TPlayer& PlayByKeys(std::function<std::string()> Choose);

  // While the game has not ended and fewer than Moves moves were played: White's moves by the keys,
  // each chosen when White is to move and the board does not think.
  TPlayer& PlayWhiteUntilTheEnd(int Moves, std::function<std::string()> Choose);

  // Runs the program from Folder until it ends, the script taken step by step; the run fails when
  // the script does not end, a step runs out of frames, an error box shows or the engine logs an
  // error. Returns the exit code.
  int Run(const std::string& Folder = ZELVO_BIN_DIR, double LimitMs = 240000);

  // Frames run so far, and moves seen on the board.
  long Frames = 0;
  int MovesSeen = 0;

private:
  struct TEntry {
    std::string What;
    TStep Step;
    int Limit;
  };
  void Tick();
  void WatchTheBoard();
  // Steps put in front of the rest by the step that runs.
  void Insert(std::vector<TEntry> Steps);
  // The cursor one arrow key nearer to Cell at a time; Taps so far.
  TEntry WalkStep(TCell Cell, int Taps);
  TEntry KeyStep(SDL_Scancode Key, bool Down);
  TEntry PlayStep(std::function<std::string()> Choose);
  TEntry WhiteTurnStep(int Moves, std::function<std::string()> Choose);

  std::deque<TEntry> Steps;
  int StepFrames = 0;
  bool Failed = false;
  std::string LastPosition;
  bool CheckPending = false;
};

}  // namespace zelvo::test
