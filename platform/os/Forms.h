#pragma once
// The application loop, windows and posted calls, over SDL's one event queue.
//
// The game and the engine library each carry their own copy of this layer and share only SDL's
// queue, so whoever pumps it dispatches every event the same way (the contract hosts rely on):
// - a window keeps a TWindowHandler in its SDL window data under WindowHandlerKey, called for every
//   event that names the window;
// - a posted call is an SDL_USEREVENT with user.code PostedCallCode, run as
//   ((void (*)(void*))user.data1)(user.data2);
// - the quit message is an SDL_USEREVENT with user.code QuitMessageCode and ends the loop that
//   takes it; SDL_QUIT is not a quit message (the engine turns it into a close of its window);
// - only the program's own loop runs the idle handler; nested pumps never do;
// - an exception that escapes a handler, a posted call or the idle handler is shown in an error
//   box and the loop goes on.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/os/Classes.h"

union SDL_Event;
struct SDL_Window;

namespace zelvo {

// Name of the SDL window data that holds a window's handler.
inline constexpr const char* WindowHandlerKey = "Zelvo3D.Handler";
// user.code of a posted call.
inline constexpr int32_t PostedCallCode = 0x5A33;
// user.code of the quit message.
inline constexpr int32_t QuitMessageCode = 0x5A51;

// What a window keeps in its SDL window data.
struct TWindowHandler {
  void (*Handle)(void* Self, const SDL_Event* Event);
  void* Self;
};

// Posts Proc(Arg) to run on the main thread in whichever module's pump takes it; safe from any
// thread. False when SDL's queue is not running.
bool PostCall(void (*Proc)(void*), void* Arg);
// Posts a function the same way; one still pending when the program ends is dropped.
bool PostCall(std::function<void()> Call);
// Posts the quit message; safe from any thread.
bool PostQuitMessage();
// Wakes a loop that waits for an event; the event does nothing else. Fits the threads' wake hook.
void WakeMainThread();
// True for the quit message.
bool IsQuitMessage(const SDL_Event& Event);
// Handles one event as every pump does: runs a posted call, gives an event that names a window to
// that window's handler, drops the rest (the quit message included: pumps act on it themselves).
// An exception from the call or handler goes to the application's error report.
void DispatchEvent(const SDL_Event& Event);
// SDL's text for the last failure of this layer.
std::string LastError();
// Gives the window with SDL's id WindowID the keyboard, as a click into it would; nothing when it
// is gone. The window system may refuse.
void FocusWindow(uint32_t WindowID);
// Calls Handler on the main thread, through a posted call, whenever the system asks the program to
// end (SDL_QUIT: a signal such as SIGTERM, the desktop's logout), whoever pumps the queue; pumps drop
// that event itself, as it names no window. An empty Handler stops it.
void SetSystemQuitHandler(std::function<void()> Handler);

// The application object of this module: the message loop with its idle handler.
class TApplication : public TObject {
public:
  ~TApplication() override;
  // Starts SDL's events and timers, and its video when it can; false without video (events,
  // posted calls and timers still work). Repeated calls return the first answer.
  bool Initialize();
  // Stops what Initialize started.
  void Finalize();
  // Whether Initialize got video.
  bool VideoAvailable() const { return FVideo; }

  // The message loop: dispatches every pending event, then calls OnIdle once with Done true and
  // runs the threads' synchronized calls of this module; waits for the next event when Done is
  // still true and no such call ran. Ends when it takes the quit message.
  void Run();
  // Nested pump: dispatches every pending event and returns whether it took any; never calls
  // OnIdle. A quit message it takes marks Terminated, which ends this module's Run; outside Run it
  // is posted again on the way out, so that the other module's loop ends too.
  bool ProcessMessages();
  // Asks the loop to end by posting the quit message.
  void Terminate();
  // A quit message has been taken since Run began.
  bool Terminated() const { return FTerminated; }
  // Shows the exception being handled (call only inside a catch block) in an error box.
  void HandleException();
  // Shows Message in an error box captioned with Title.
  void ShowException(const std::string& Message);

  // The idle handler: runs when the queue is empty; Done false keeps the loop from waiting.
  std::function<void(TObject* Sender, bool& Done)> OnIdle;
  // Caption of the error boxes; the program's name unless set.
  std::string Title;

private:
  void Idle();

  bool FInitialized = false;
  bool FVideo = false;
  uint32_t FSubsystems = 0;
  bool FTerminated = false;
  int FRunDepth = 0;
  int64_t FPumpedTick = -1;  // the coarse clock's reading at the last pump of the window system
  // Set by an event watch at every push into SDL's queue, so that a nested pump looks into the
  // queue (under its lock) only when something came; while no watch is set, it always looks.
  std::atomic<bool> FPushed{true};
  bool FWatching = false;
  static int NotePush(void* Self, SDL_Event* Event);
};

// This module's application object.
TApplication& Application();

// A window procedure: what is done with an event that names a form's window.
using TWndMethod = std::function<void(const SDL_Event& Message)>;

// What a form does when asked to close.
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

// A top-level window: an SDL window whose handler is this form.
class TForm : public TComponent {
public:
  explicit TForm(TComponent* AOwner);
  // Frees the owned components (they may hang on the window), then destroys the window.
  ~TForm() override;

  // Makes the window, hidden, with the given client area and extra SDL window flags; false when
  // no window can be made (see LastError). The form works on without one.
  bool CreateHandle(const std::string& ACaption, int Left, int Top, int AClientWidth, int AClientHeight,
                    uint32_t Flags);
  // The SDL window, nullptr before CreateHandle or after it failed.
  SDL_Window* Handle() const { return FHandle; }
  // SDL's id of the window, 0 without one.
  uint32_t WindowID() const;

  // Shows the window.
  void Show();
  // Hides the window.
  void Hide();
  // Shown or hidden (kept also without a window).
  bool Visible() const { return FVisible; }
  // The title.
  const std::string& Caption() const { return FCaption; }
  // Sets the title.
  void SetCaption(const std::string& Value);
  // Client area width in pixels.
  int ClientWidth() const;
  // Client area height in pixels.
  int ClientHeight() const;
  // Sets the client area.
  void SetClientSize(int Width, int Height);
  // Asks OnClose (action caHide), then hides, frees later or does nothing.
  void Close();
  // Frees the form from the next pump, after the handling of the current event has returned;
  // only for forms that are not freed otherwise (their owner, if any, lets them go).
  void Release();

  // Called by Close with the action to take.
  std::function<void(TObject* Sender, TCloseAction& Action)> OnClose;
  // Where the window's events go: WndProc unless a hook replaced it. A hook keeps the procedure it
  // replaced, passes the events on to it and puts it back when it goes.
  TWndMethod WindowProc;

protected:
  // Every event that names the window; the default turns a close request into Close.
  virtual void WndProc(const SDL_Event& Event);

private:
  static void HandleEvent(void* Self, const SDL_Event* Event);

  SDL_Window* FHandle = nullptr;
  TWindowHandler FHandler{};
  std::string FCaption;
  int FClientWidth = 0;
  int FClientHeight = 0;
  bool FVisible = false;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace zelvo
