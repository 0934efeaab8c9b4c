/*
 * Drives the program from inside its own run. Two wrappers found through dlsym(RTLD_NEXT) stand in
 * front of the libraries: one turns a window-focus request into a focus event, and the other
 * counts each rendered frame. ProgramRun calls TPlayer::Tick, which acts only when that count has
 * moved, and then runs the step at the front of a deque until the step returns true. A running
 * step may insert further steps directly after itself; walks, key taps and moves are built this
 * way. Meanwhile WatchTheBoard counts the moves by comparing position strings, and the engine's
 * log lines are collected through a hooked SDL output function.
 */
#include "tests/chess/PlayerHost.h"

#include <dlfcn.h>

#include <memory>

#include "engine/api/EngineGUI.h"
#include "tests/support/DesktopEvents.h"

namespace zelvo::test {
namespace {
// Tick compares this with Frames, so idle-handler calls that come between two renders do nothing.
long RendersDone = 0;
}  // namespace
}  // namespace zelvo::test

// The window system of a bare X server: the keyboard goes where a program puts it. The offscreen
// driver moves no focus, so the events that window system would send are pushed here.
extern "C" int SDL_SetWindowInputFocus(SDL_Window* Window) {
  static auto* Library = reinterpret_cast<int (*)(SDL_Window*)>(dlsym(RTLD_NEXT, "SDL_SetWindowInputFocus"));
  // When the driver sets the focus itself, nothing more is done; otherwise the focus-gained event
  // is pushed in its place, and the push decides the result.
  if (Library(Window) == 0) return 0;
  SDL_Event E{};
  E.type = SDL_WINDOWEVENT;
  E.window.windowID = SDL_GetWindowID(Window);
  E.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  // SDL_PushEvent returns 1 when the event is queued; a filtered event (0) and an error (negative)
  // both give -1.
  return SDL_PushEvent(&E) == 1 ? 0 : -1;
}

// The idle handler runs also between frames; the player acts once a frame.
extern "C" void Zelvo3DRender(float FrameTime) {
  static auto* Library = reinterpret_cast<void (*)(float)>(dlsym(RTLD_NEXT, "Zelvo3DRender"));
  ++zelvo::test::RendersDone;
  Library(FrameTime);
}

namespace zelvo::test {

namespace {

std::vector<std::string>& LogLines() {
  static std::vector<std::string> Lines;
  return Lines;
}

// Also marks that the hook is installed, see ReadTheEngineLog.
SDL_LogOutputFunction PreviousOutput = nullptr;
void* PreviousData = nullptr;

// Custom-category verbose messages are kept and not passed on; every other message goes to the
// output that was installed before.
void TakeLogLine(void* Data, int Category, SDL_LogPriority Priority, const char* Message) {
  if (Category == SDL_LOG_CATEGORY_CUSTOM && Priority == SDL_LOG_PRIORITY_VERBOSE) {
    LogLines().emplace_back(Message);
    return;
  }
  if (PreviousOutput) PreviousOutput(Data, Category, Priority, Message);
}

void ReadTheEngineLog() {
  // Installs once per process: a second install would record TakeLogLine as the previous output
  // and call itself without end.
  if (PreviousOutput) return;
  SDL_LogGetOutputFunction(&PreviousOutput, &PreviousData);
  SDL_LogSetOutputFunction(&TakeLogLine, PreviousData);
  // At the category's default priority, SDL drops verbose messages before any output function sees
  // them.
  SDL_LogSetPriority(SDL_LOG_CATEGORY_CUSTOM, SDL_LOG_PRIORITY_VERBOSE);
}

void PushKey(SDL_Scancode Key, bool Down) { PushKeyOn(EngineWindow(), Key, Down); }

void PushFocusEvent(SDL_Window* Window, bool Gained) {
  SDL_Event E{};
  E.type = SDL_WINDOWEVENT;
  E.window.windowID = SDL_GetWindowID(Window);
  E.window.event = Gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  PushEvent(E);
}

// The board's position and the side to move.
std::string PositionNow() { return Board().Position() + (Board().WhiteToMove() ? " w" : " b"); }

}  // namespace

SDL_Window* EngineWindow() { return FindWindow(EngineWindowTitle); }

SDL_Window* LogWindow() { return FindWindow("Zelvo3D Log"); }

void PushFocus() { PushFocusEvent(EngineWindow(), true); }

// Lost comes before gained, the order in which a window system sends them.
void MoveFocus(SDL_Window* From, SDL_Window* To) {
  PushFocusEvent(From, false);
  PushFocusEvent(To, true);
}

void PushKeyOn(SDL_Window* Window, SDL_Scancode Key, bool Down) {
  SDL_Event E{};
  E.type = Down ? SDL_KEYDOWN : SDL_KEYUP;
  E.key.windowID = SDL_GetWindowID(Window);
  E.key.state = Down ? SDL_PRESSED : SDL_RELEASED;
  E.key.keysym.scancode = Key;
  PushEvent(E);
}

void PushSystemQuit() {
  SDL_Event E{};
  E.type = SDL_QUIT;
  PushEvent(E);
}

namespace {

// The middle of the target in the engine window's client pixels.
SDL_Point MiddleOf(SDL_Window* Engine, const TTarget& T) {
  int W = 0, H = 0;
  SDL_GetWindowSize(Engine, &W, &H);
  const float X = T.WindowX + T.X + T.Width / 2, Y = T.WindowY + T.Y + T.Height / 2;
  return {static_cast<int>(X * W / 100), static_cast<int>(Y * H / 100)};
}

// Where the pointer was last pushed to.
SDL_Point PointerAt{0, 0};

}  // namespace

// PointerAt is stored so that a later ClickInPlace presses at the same spot. A failed ASSERT only
// returns from here; Tick then sees the fatal failure and quits.
void PushClickOn(const TTarget& T) {
  SDL_Window* Engine = EngineWindow();
  ASSERT_NE(Engine, nullptr);
  PointerAt = MiddleOf(Engine, T);
  PushClick(Engine, PointerAt.x, PointerAt.y);
}

void PushMotionTo(const TTarget& T) {
  SDL_Window* Engine = EngineWindow();
  ASSERT_NE(Engine, nullptr);
  PointerAt = MiddleOf(Engine, T);
  PushMotion(Engine, PointerAt.x, PointerAt.y);
}

const std::vector<std::string>& EngineLog() { return LogLines(); }

TPlayer& TPlayer::Then(std::string What, TStep Step, int Limit) {
  Steps.push_back({std::move(What), std::move(Step), Limit});
  return *this;
}

TPlayer& TPlayer::Do(std::string What, std::function<void()> Action) {
  return Then(std::move(What), [Action = std::move(Action)] {
    Action();
    return true;
  });
}

TPlayer& TPlayer::Await(std::string What, std::function<bool()> Ready, int Limit) {
  return Then(std::move(What), std::move(Ready), Limit);
}

TPlayer& TPlayer::Click(const TTarget& T) {
  return Do(std::string("click ") + T.Name, [T] { PushClickOn(T); });
}

TPlayer& TPlayer::DoubleClick(const TTarget& T) {
  return Do(std::string("double click ") + T.Name, [T] {
    PushClickOn(T);
    PushClickOn(T);
  });
}

TPlayer& TPlayer::ClickInPlace() {
  return Do("click in place", [] {
    // No motion event is sent first, so the press lands where the last click or motion left the
    // pointer.
    PushButton(EngineWindow(), SDL_MOUSEBUTTONDOWN, PointerAt.x, PointerAt.y);
    PushButton(EngineWindow(), SDL_MOUSEBUTTONUP, PointerAt.x, PointerAt.y);
  });
}

TPlayer& TPlayer::Tap(SDL_Scancode Key) {
  // The engine polls the keys once a frame: down for one poll, and the game reads it the frame after.
  Steps.push_back(KeyStep(Key, true));
  Steps.push_back(KeyStep(Key, false));
  return *this;
}

// Each call taps at most one arrow key and then inserts itself again after that tap, so the cursor
// is read again once the key has been handled. Arrows are relative to the side to move: with White
// to move and the target's Y lower than the cursor's, UP is tapped; for Black the same case taps
// DOWN.
TPlayer::TEntry TPlayer::WalkStep(TCell Cell, int Taps) {
  return {"walk the cursor", [this, Cell, Taps] {
            const TSelectSquare& S = *Game().SquareCursor;
            if (S.CursorX == Cell.X && S.CursorY == Cell.Y) return true;
            // Returns true after the failure so the script goes on instead of waiting for the
            // step's limit.
            if (Taps >= 16) {
              ADD_FAILURE() << "the cursor does not follow the arrow keys";
              return true;
            }
            const bool White = Board().WhiteToMove();
            SDL_Scancode Key;
            if (S.CursorY != Cell.Y)
              Key = (Cell.Y < S.CursorY) == White ? SDL_SCANCODE_UP : SDL_SCANCODE_DOWN;
            else
              Key = (Cell.X > S.CursorX) == White ? SDL_SCANCODE_LEFT : SDL_SCANCODE_RIGHT;
            Insert({KeyStep(Key, true), KeyStep(Key, false), WalkStep(Cell, Taps + 1)});
            return true;
          },
          1};
}

TPlayer::TEntry TPlayer::KeyStep(SDL_Scancode Key, bool Down) {
  return {Down ? "key down" : "key up", [Key, Down] {
            PushKey(Key, Down);
            return true;
          },
          1};
}

TPlayer& TPlayer::PlayByKeys(const std::string& Move) {
  return PlayByKeys([Move] { return Move; });
}

TPlayer& TPlayer::PlayByKeys(std::function<std::string()> Choose) {
  Steps.push_back(PlayStep(std::move(Choose)));
  return *this;
}

TPlayer& TPlayer::PlayWhiteUntilTheEnd(int Moves, std::function<std::string()> Choose) {
  Steps.push_back(WhiteTurnStep(Moves, std::move(Choose)));
  return *this;
}

TPlayer::TEntry TPlayer::WhiteTurnStep(int Moves, std::function<std::string()> Choose) {
  // Waits up to 600 frames for White to move while the board is not thinking, then inserts one
  // move and another of these steps. The loop ends at the game's end or once MovesSeen reaches
  // Moves.
  return {"White's turn", [this, Moves, Choose] {
            if (Game().GameEnd != TGameEnd::None || MovesSeen >= Moves) return true;
            if (!Board().WhiteToMove() || Board().Thinking()) return false;
            Insert({PlayStep(Choose), WhiteTurnStep(Moves, Choose)});
            return true;
          },
          600};
}

TPlayer::TEntry TPlayer::PlayStep(std::function<std::string()> Choose) {
  // Choose is called here, so the move is picked from the position at this frame. For a move that
  // is not four characters, a failure is recorded and nothing is inserted.
  return {"choose a move", [this, Choose = std::move(Choose)] {
    const std::string Move = Choose();
    EXPECT_EQ(Move.size(), 4u) << "no move to play";
    if (Move.size() != 4) return true;
    const bool White = Board().WhiteToMove();
    std::vector<TEntry> Play;
    for (const std::string& Square : {Move.substr(0, 2), Move.substr(2, 2)}) {
      Play.push_back(WalkStep(SquareToCell(Sq(Square)), 0));
      Play.push_back(KeyStep(SDL_SCANCODE_SPACE, true));
      Play.push_back(KeyStep(SDL_SCANCODE_SPACE, false));
    }
    // White is captured before the move; the move counts as played once the side to move changes,
    // within 10 frames.
    Play.push_back({"play " + Move, [White] { return Board().WhiteToMove() != White; }, 10});
    Insert(std::move(Play));
    return true;
  }, 1};
}

void TPlayer::Insert(std::vector<TEntry> Next) {
  // Inserts at begin()+1 because the running step is still at the front; Tick pops it after the
  // step returns true.
  Steps.insert(Steps.begin() + 1, std::make_move_iterator(Next.begin()), std::make_move_iterator(Next.end()));
}

void TPlayer::WatchTheBoard() {
  // Outside a game the watch resets, so the first position of the next game is only recorded and
  // not counted as a move.
  if (!MainForm || MainForm->QuitRequested || !MainForm->ChessGame || !Game().InGame) {
    LastPosition.clear();
    CheckPending = false;
    return;
  }
  if (CheckPending) {
    CheckPending = false;
    ExpectSceneIsTheBoard("after move " + std::to_string(MovesSeen));
  }
  const std::string Now = PositionNow();
  if (LastPosition.empty()) {
    LastPosition = Now;
    return;
  }
  if (Now == LastPosition) return;
  // The computer's move came before this frame's update, which showed it; the player's came within
  // that update, whose next one finishes showing it.
  const bool WhiteMoved = LastPosition.back() == 'w';
  const bool Computer = WhiteMoved ? Board().ComputerPlaysWhite() : Board().ComputerPlaysBlack();
  LastPosition = Now;
  ++MovesSeen;
  if (Computer)
    ExpectSceneIsTheBoard("after move " + std::to_string(MovesSeen));
  else
    CheckPending = true;
}

void TPlayer::Tick() {
  if (RendersDone == Frames) return;
  Frames = RendersDone;
  WatchTheBoard();
  // WatchTheBoard has still run for this frame; after a failure or a quit request, no further step
  // is taken.
  if (Failed || MainForm->QuitRequested) return;
  if (Steps.empty()) {
    ADD_FAILURE() << "the script ended and the program runs on";
    Failed = true;
    MainForm->RequestQuit();
    return;
  }
  // The step stays in front while it runs; what it inserts comes right after it.
  const bool Done = Steps.front().Step();
  ++StepFrames;
  if (::testing::Test::HasFatalFailure()) {
    Failed = true;
    MainForm->RequestQuit();
    return;
  }
  if (Done) {
    Steps.pop_front();
    StepFrames = 0;
  } else if (StepFrames >= Steps.front().Limit) {
    ADD_FAILURE() << "step \"" << Steps.front().What << "\" did not finish in " << StepFrames << " frames";
    Failed = true;
    MainForm->RequestQuit();
  }
}

int TPlayer::Run(const std::string& Folder, double LimitMs) {
  ReadTheEngineLog();
  ProgramRun Program([this] { Tick(); }, LimitMs);
  const int Code = Program.Run(Folder);
  // The streamed message is evaluated only when the expectation fails, which is when Steps is
  // non-empty; the same holds for Boxes on the next line.
  EXPECT_TRUE(Steps.empty() || Failed) << "the program ended at step \"" << Steps.front().What << "\"";
  EXPECT_TRUE(Program.Boxes.empty()) << Program.Boxes.front().Text;
  EXPECT_FALSE(EngineLog().empty()) << "the engine's log did not reach the player";
  // A line that starts with "ERROR> " fails the run.
  for (const std::string& Line : EngineLog()) EXPECT_NE(Line.rfind("ERROR> ", 0), 0u) << Line;
  return Code;
}

}  // namespace zelvo::test
