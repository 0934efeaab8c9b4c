#include "platform/os/Forms.h"

#include <SDL2/SDL.h>
#include <time.h>

#include <cerrno>
#include <exception>
#include <mutex>
#include <unordered_set>

#include "platform/os/Dialogs.h"
#include "platform/os/Thread.h"

namespace zelvo {

namespace {

// Posted functions of this module that no pump has run yet; what is left when the program ends
// is freed here, since SDL drops its queue without telling anyone.
class TPendingCalls {
public:
  ~TPendingCalls() {
    for (std::function<void()>* Call : FCalls) delete Call;
  }
  void Add(std::function<void()>* Call) {
    std::lock_guard<std::mutex> Lock(FMutex);
    FCalls.insert(Call);
  }
  bool Take(std::function<void()>* Call) {
    std::lock_guard<std::mutex> Lock(FMutex);
    return FCalls.erase(Call) == 1;
  }

private:
  std::mutex FMutex;
  std::unordered_set<std::function<void()>*> FCalls;
};

TPendingCalls& PendingCalls() {
  static TPendingCalls Calls;
  return Calls;
}

void RunPostedFunction(void* Arg) {
  auto* Call = static_cast<std::function<void()>*>(Arg);
  if (!PendingCalls().Take(Call)) return;
  std::unique_ptr<std::function<void()>> Owned(Call);
  (*Owned)();
}

bool PushUserEvent(int32_t Code, void* Data1, void* Data2) {
  SDL_Event Event{};
  Event.type = SDL_USEREVENT;
  Event.user.code = Code;
  Event.user.data1 = Data1;
  Event.user.data2 = Data2;
  return SDL_PushEvent(&Event) == 1;
}

// The window an event names, 0 for events that name none.
uint32_t EventWindowID(const SDL_Event& Event) {
  switch (Event.type) {
    case SDL_WINDOWEVENT: return Event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return Event.key.windowID;
    case SDL_TEXTEDITING: return Event.edit.windowID;
    case SDL_TEXTEDITING_EXT: return Event.editExt.windowID;
    case SDL_TEXTINPUT: return Event.text.windowID;
    case SDL_MOUSEMOTION: return Event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return Event.button.windowID;
    case SDL_MOUSEWHEEL: return Event.wheel.windowID;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: return Event.tfinger.windowID;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPBEGIN:
    case SDL_DROPCOMPLETE: return Event.drop.windowID;
    case SDL_USEREVENT: return Event.user.windowID;
    default: return 0;
  }
}

void Dispatch(const SDL_Event& Event) {
  if (Event.type == SDL_USEREVENT && Event.user.code == PostedCallCode) {
    auto* Proc = reinterpret_cast<void (*)(void*)>(Event.user.data1);
    if (Proc) Proc(Event.user.data2);
    return;
  }
  if (IsQuitMessage(Event)) return;
  const uint32_t ID = EventWindowID(Event);
  SDL_Window* Window = ID ? SDL_GetWindowFromID(ID) : nullptr;
  if (!Window) return;
  auto* Handler = static_cast<TWindowHandler*>(SDL_GetWindowData(Window, WindowHandlerKey));
  if (Handler && Handler->Handle) Handler->Handle(Handler->Self, &Event);
}

std::string ProgramName() {
#ifdef __GLIBC__
  return program_invocation_short_name;
#else
  return "Error";
#endif
}

}  // namespace

bool PostCall(void (*Proc)(void*), void* Arg) {
  return PushUserEvent(PostedCallCode, reinterpret_cast<void*>(Proc), Arg);
}

bool PostCall(std::function<void()> Call) {
  auto* Owned = new std::function<void()>(std::move(Call));
  PendingCalls().Add(Owned);
  if (PostCall(&RunPostedFunction, Owned)) return true;
  if (PendingCalls().Take(Owned)) delete Owned;
  return false;
}

bool PostQuitMessage() { return PushUserEvent(QuitMessageCode, nullptr, nullptr); }

void WakeMainThread() {
  // A real function, not a null one: any pump runs posted calls without looking.
  PostCall([](void*) {}, nullptr);
}

bool IsQuitMessage(const SDL_Event& Event) {
  return Event.type == SDL_USEREVENT && Event.user.code == QuitMessageCode;
}

void DispatchEvent(const SDL_Event& Event) {
  try {
    Dispatch(Event);
  } catch (...) {
    Application().HandleException();
  }
}

std::string LastError() { return SDL_GetError(); }

void FocusWindow(uint32_t WindowID) {
  SDL_Window* Window = WindowID ? SDL_GetWindowFromID(WindowID) : nullptr;
  if (!Window) return;
  // Raising asks a window manager; without one only setting the focus itself moves it.
  SDL_RaiseWindow(Window);
  SDL_SetWindowInputFocus(Window);
}

namespace {

std::function<void()>& SystemQuitHandler() {
  static std::function<void()> Handler;
  return Handler;
}

// Runs inside SDL while the event is queued, maybe on another thread: it only posts the call, and
// nothing may unwind through SDL from here.
int WatchSystemQuit(void*, SDL_Event* Event) {
  if (Event->type != SDL_QUIT) return 1;
  try {
    PostCall([] {
      if (auto Handler = SystemQuitHandler()) Handler();
    });
  } catch (...) {
  }
  return 1;
}

// The kernel's tick, read without asking the time source: a few nanoseconds.
int64_t CoarseTick() {
  timespec Now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &Now);
  return static_cast<int64_t>(Now.tv_sec) * 1000000000 + Now.tv_nsec;
}

}  // namespace

void SetSystemQuitHandler(std::function<void()> Handler) {
  const bool Watching = static_cast<bool>(SystemQuitHandler());
  SystemQuitHandler() = std::move(Handler);
  const bool Watch = static_cast<bool>(SystemQuitHandler());
  if (Watch && !Watching) SDL_AddEventWatch(&WatchSystemQuit, nullptr);
  if (!Watch && Watching) SDL_DelEventWatch(&WatchSystemQuit, nullptr);
}

// --- TApplication ---

TApplication& Application() {
  static TApplication Instance;
  return Instance;
}

TApplication::~TApplication() {
  // The watch is this module's code, which may be unloaded before SDL's queue goes.
  if (FWatching) SDL_DelEventWatch(&TApplication::NotePush, this);
}

int TApplication::NotePush(void* Self, SDL_Event*) {
  static_cast<TApplication*>(Self)->FPushed.store(true, std::memory_order_release);
  return 1;
}

bool TApplication::Initialize() {
  if (FInitialized) return FVideo;
  if (Title.empty()) Title = ProgramName();
  if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return false;
  FInitialized = true;
  FSubsystems = SDL_INIT_EVENTS | SDL_INIT_TIMER;
  SDL_AddEventWatch(&TApplication::NotePush, this);
  FWatching = true;
  FPushed = true;  // whatever was queued before the watch
  FVideo = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (FVideo) FSubsystems |= SDL_INIT_VIDEO;
  return FVideo;
}

void TApplication::Finalize() {
  if (!FInitialized) return;
  SDL_DelEventWatch(&TApplication::NotePush, this);
  FWatching = false;
  SDL_QuitSubSystem(FSubsystems);
  FSubsystems = 0;
  FInitialized = false;
  FVideo = false;
}

void TApplication::Run() {
  FTerminated = false;
  ++FRunDepth;
  SDL_Event Event;
  while (!FTerminated) {
    if (SDL_PollEvent(&Event)) {
      if (IsQuitMessage(Event)) FTerminated = true;
      else DispatchEvent(Event);
    } else {
      Idle();
    }
  }
  --FRunDepth;
}

void TApplication::Idle() {
  bool Done = true;
  try {
    // A copy: the handler may replace itself.
    if (auto Handler = OnIdle) Handler(this, Done);
  } catch (...) {
    HandleException();
    return;
  }
  // A call that ran may have queued the next one: look again before waiting.
  if (CheckSynchronize()) Done = false;
  if (Done && !FTerminated) SDL_WaitEvent(nullptr);
}

bool TApplication::ProcessMessages() {
  // A map load pumps after every line. Asking the window system and the joysticks' device watch
  // costs a system call or two (half a microsecond), so that is done once a clock tick (a few
  // milliseconds, far below a frame); what is queued already, posted calls among it, is served at
  // every call. Looking costs less than a poll, which also posts and takes back a sentinel event.
  // The queue itself is looked into only when something was pushed since the last look (the
  // event watch says so without a lock) or the window system was asked; a call another thread
  // pushes in the instant of a look is seen at the next tick at the latest.
  bool Look = !FWatching || FPushed.exchange(false, std::memory_order_acq_rel);
  if (const int64_t Tick = CoarseTick(); Tick != FPumpedTick) {
    FPumpedTick = Tick;
    SDL_PumpEvents();
    Look = true;
  }
  if (!Look || !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return false;
  bool TookQuit = false;
  SDL_Event Event;
  while (SDL_PollEvent(&Event)) {
    if (IsQuitMessage(Event)) TookQuit = true;
    else DispatchEvent(Event);
  }
  if (!TookQuit) return true;
  FTerminated = true;
  // This module's loop sees Terminated; another module's loop needs the message itself.
  if (FRunDepth == 0) PostQuitMessage();
  return true;
}

void TApplication::Terminate() { PostQuitMessage(); }

void TApplication::HandleException() {
  try {
    throw;
  } catch (const std::exception& E) {
    ShowException(E.what());
  } catch (...) {
    ShowException("Unknown exception");
  }
}

void TApplication::ShowException(const std::string& Message) {
  if (Title.empty()) Title = ProgramName();
  MessageBox(Message, Title, TMsgButtons::mbOK, TMsgIcon::miError);
}

// --- TForm ---

TForm::TForm(TComponent* AOwner) : TComponent(AOwner) {
  FHandler = TWindowHandler{&TForm::HandleEvent, this};
  WindowProc = [this](const SDL_Event& Message) { WndProc(Message); };
}

TForm::~TForm() {
  DestroyComponents();
  if (FHandle) {
    SDL_SetWindowData(FHandle, WindowHandlerKey, nullptr);
    SDL_DestroyWindow(FHandle);
  }
}

bool TForm::CreateHandle(const std::string& ACaption, int Left, int Top, int AClientWidth, int AClientHeight,
                         uint32_t Flags) {
  FCaption = ACaption;
  FClientWidth = AClientWidth;
  FClientHeight = AClientHeight;
  if (FHandle) return true;
  FHandle = SDL_CreateWindow(ACaption.c_str(), Left, Top, AClientWidth, AClientHeight, Flags | SDL_WINDOW_HIDDEN);
  if (!FHandle) return false;
  SDL_SetWindowData(FHandle, WindowHandlerKey, &FHandler);
  if (FVisible) SDL_ShowWindow(FHandle);
  return true;
}

uint32_t TForm::WindowID() const { return FHandle ? SDL_GetWindowID(FHandle) : 0; }

void TForm::Show() {
  FVisible = true;
  if (FHandle) {
    SDL_ShowWindow(FHandle);
    SDL_RaiseWindow(FHandle);
  }
}

void TForm::Hide() {
  FVisible = false;
  if (FHandle) SDL_HideWindow(FHandle);
}

void TForm::SetCaption(const std::string& Value) {
  FCaption = Value;
  if (FHandle) SDL_SetWindowTitle(FHandle, Value.c_str());
}

int TForm::ClientWidth() const {
  if (!FHandle) return FClientWidth;
  int W = 0, H = 0;
  SDL_GetWindowSize(FHandle, &W, &H);
  return W;
}

int TForm::ClientHeight() const {
  if (!FHandle) return FClientHeight;
  int W = 0, H = 0;
  SDL_GetWindowSize(FHandle, &W, &H);
  return H;
}

void TForm::SetClientSize(int Width, int Height) {
  FClientWidth = Width;
  FClientHeight = Height;
  if (FHandle) SDL_SetWindowSize(FHandle, Width, Height);
}

void TForm::Close() {
  TCloseAction Action = TCloseAction::caHide;
  if (OnClose) OnClose(this, Action);
  switch (Action) {
    case TCloseAction::caHide: Hide(); break;
    case TCloseAction::caFree: Release(); break;
    case TCloseAction::caMinimize:
      if (FHandle) SDL_MinimizeWindow(FHandle);
      break;
    case TCloseAction::caNone: break;
  }
}

void TForm::Release() {
  std::weak_ptr<bool> Alive = FAlive;
  PostCall([this, Alive] {
    if (Alive.lock()) delete this;
  });
}

void TForm::WndProc(const SDL_Event& Event) {
  if (Event.type == SDL_WINDOWEVENT && Event.window.event == SDL_WINDOWEVENT_CLOSE) Close();
}

void TForm::HandleEvent(void* Self, const SDL_Event* Event) {
  // A copy, so that a hook may come or go while the event is handled.
  const TWndMethod Proc = static_cast<TForm*>(Self)->WindowProc;
  if (Proc) Proc(*Event);
}

}  // namespace zelvo
