#include "engine/api/EngineForm.h"

#include <SDL2/SDL.h>

#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "engine/api/ResourceMap.h"
#include "engine/core/Zelvo3DEngine.h"
#include "engine/core/Zelvo3DLog.h"
#include "engine/core/Zelvo3DUtils.h"
#include "engine/ostrel/OstrelScreen.h"
#include "engine/services/Zelvo3DGUI.h"
#include "engine/services/Zelvo3DInput.h"
#include "platform/effect/Effect.h"
#include "platform/net/Net.h"
#include "platform/os/Clock.h"
#include "platform/os/Dialogs.h"

namespace zelvo {

TGameEngineForm* GameEngineForm = nullptr;
bool EngineInitialised = false;
bool TerminateOnClose = false;
bool IntroRunning = false;

namespace {

constexpr std::string_view DLLVersion = "Aplha 4";
constexpr int64_t IntroMilliseconds = 4000;
// In the data folder: the text of the boxes that could not be shown.
constexpr const char* UnshownBoxFileName = "Zelvo3D.log";

// The system's close command (SDL_QUIT) closes the engine window as its close box would.
void CloseEngineWindow() {
  if (EngineInitialised && GameEngineForm) GameEngineForm->Close();
}

// Frees what Zelvo3DInit made but the engine object: the scene is cleared and the effect compiler's
// process ended, then the engine window goes with every component it owns (the device included),
// then the log window. Inside the handling of the window's events or of a console command both go
// from the next pump instead, once that handling has returned.
void FreeLibrary(bool Later) {
  if (Zelvo3D_Engine) {
    Zelvo3D_Engine->SetState(esScreenTexture, 0);
    Zelvo3D_Engine->SetState(esGlow, 0);
    Zelvo3D_Engine->Clear();
  }
  effect::EndEffectCompiler();
  SetSystemQuitHandler({});
  TGameEngineForm* Form = std::exchange(GameEngineForm, nullptr);
  TZelvo3DLogForm* Log = std::exchange(Zelvo3DLogForm, nullptr);
  if (!Later && !(Form && Form->Handling())) {
    delete Form;
    delete Log;
    return;
  }
  if (Form) Form->Release();
  std::shared_ptr<TZelvo3DLogForm> Owned(Log);
  PostCall([Owned] {});
}

// Stops the library: every export refuses from now on. The freeing waits while a map loads or a
// frame runs (their nested pumps may have brought the request), then Then runs.
void StopLibrary(bool Later, std::function<void()> Then) {
  EngineInitialised = false;
  auto Stop = [Later, Then = std::move(Then)] {
    FreeLibrary(Later);
    if (Then) Then();
  };
  if (Zelvo3D_Engine) Zelvo3D_Engine->AfterLoading(std::move(Stop));
  else Stop();
}

// The end of the start-up time, checked after every frame.
void EndIntroWhenElapsed() {
  if (!EngineInitialised || !IntroRunning || !GameEngineForm->IntroElapsed()) return;
  IntroRunning = false;
  Zelvo3D_Engine->Clear();
  if (!EngineInitialised) return;
  if (TZelvo3DIntroEndCallback Callback = GameEngineForm->OnIntroEnd) Callback();
}

void RunFrame(float FrameTime) {
  TZelvo3D_Engine* Engine = Zelvo3D_Engine;
  // Served in every frame asked for, drawn or not.
  net::ProcessEvents();
  if (!GameEngineForm->ShowsFrames()) {
    // No poll runs, so no press may be seen again in a later frame.
    Engine->Input->ClearPressed();
    return;
  }
  if (!Engine->BeginFrame()) return;
  // The scene must end even when the frame's work raises, or no later frame could begin.
  try {
    Engine->Update(FrameTime);
  } catch (...) {
    Engine->EndFrame();
    throw;
  }
  Engine->EndFrame();
}

}  // namespace

// --- The engine window ---

TGameEngineForm::TGameEngineForm(TComponent* AOwner) : TForm(AOwner) {
  // The device's OpenGL context needs a window made for it, before the screen component exists.
  CreateHandle("Zelvo3D Game Engine", 0, 0, 426, 286, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
}

void TGameEngineForm::StartIntroTimer(int64_t Length) {
  IntroLength = Length;
  IntroStart = TickCount64();
}

bool TGameEngineForm::IntroElapsed() const { return TickCount64() - IntroStart > IntroLength; }

void TGameEngineForm::ConsoleDispatch(const std::string& Command, const std::string& Params) {
  if (!OnConsole) return;
  const TDepthScope Scope(FHandling);  // a console command counts as the handling of an event
  uint8_t CommandText[256];
  uint8_t ParamsText[256];
  WriteShortResult(CommandText, Command);
  WriteShortResult(ParamsText, Params);
  OnConsole(CommandText, ParamsText);
}

void TGameEngineForm::FormResize(TObject*) {
  if (!ResizeEnabled || !EngineInitialised || !Zelvo3D_Engine) return;
  TOstrelScreen* Screen = Zelvo3D_Engine->Screen;
  if (Screen->FullScreen()) return;
  const int Width = ClientWidth(), Height = ClientHeight();
  // Showing and sizing the window at start-up report sizes the device already has.
  if (Width == Screen->Width() && Height == Screen->Height()) return;
  Screen->SetWidth(Width);
  Screen->SetHeight(Height);
  Zelvo3D_Engine->ResetDevice();
}

void TGameEngineForm::FormClose(TObject*, TCloseAction&) {
  if (!EngineInitialised) return;
  const TZelvo3DExitCallback Exit = OnExit;
  StopLibrary(true, [Exit] {
    uint8_t CanTerminate = 1;
    if (Exit) Exit(&CanTerminate);
    if (TerminateOnClose && CanTerminate != 0) Application().Terminate();
  });
}

void TGameEngineForm::MouseToInterface(uint8_t Kind, int X, int Y) {
  if (!EngineInitialised || !Zelvo3D_Engine) return;
  Zelvo3D_Engine->GUI->MouseEvent(static_cast<TZelvo3D_GUIMouseEvent>(Kind), static_cast<float>(X),
                                  static_cast<float>(Y), static_cast<float>(ClientWidth()),
                                  static_cast<float>(ClientHeight()));
}

void TGameEngineForm::FormMouseDown(TObject*, int X, int Y) { MouseToInterface(gmDown, X, Y); }

void TGameEngineForm::FormMouseUp(TObject*, int X, int Y) { MouseToInterface(gmUp, X, Y); }

void TGameEngineForm::FormMouseMove(TObject*, int X, int Y) { MouseToInterface(gmMove, X, Y); }

bool TGameEngineForm::InClientArea(int X, int Y) const {
  return X >= 0 && Y >= 0 && X < ClientWidth() && Y < ClientHeight();
}

void TGameEngineForm::FormClick(TObject*) { MouseToInterface(gmClick, FMouseX, FMouseY); }

void TGameEngineForm::WndProc(const SDL_Event& Event) {
  const TDepthScope Scope(FHandling);  // the handling of one of the window's events
  switch (Event.type) {
    case SDL_MOUSEMOTION:
      FMouseX = Event.motion.x;
      FMouseY = Event.motion.y;
      FormMouseMove(this, FMouseX, FMouseY);
      break;
    case SDL_MOUSEBUTTONDOWN:
      FMouseX = Event.button.x;
      FMouseY = Event.button.y;
      FClickStarted = true;
      FormMouseDown(this, FMouseX, FMouseY);
      break;
    case SDL_MOUSEBUTTONUP:
      FMouseX = Event.button.x;
      FMouseY = Event.button.y;
      // The click comes ahead of the release, as the toolkit's controls report it, and only when
      // the button is let go inside the client area (not after a drag out of the window).
      if (std::exchange(FClickStarted, false) && InClientArea(FMouseX, FMouseY)) FormClick(this);
      FormMouseUp(this, FMouseX, FMouseY);
      break;
    case SDL_WINDOWEVENT:
      switch (Event.window.event) {
        case SDL_WINDOWEVENT_SHOWN: FHiddenBySystem = false; break;
        case SDL_WINDOWEVENT_HIDDEN: FHiddenBySystem = true; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: FormResize(this); break;
        default: break;
      }
      break;
    default: break;
  }
  TForm::WndProc(Event);
}

// --- Exports ---

void Zelvo3DInit(TZelvo3DShortText DataPath, TZelvo3DShortText Title, int32_t Width, int32_t Height, int32_t Bpp) {
  const std::string APath = ShortToString(DataPath);
  const std::string ATitle = ShortToString(Title);
  // The engine object outlives the library's stop, so it tells whether the library ever started.
  if (Zelvo3D_Engine || GameEngineForm) return;
  // A critical error that no box can show stays beside the data, once the window has gone.
  SetUnshownBoxFile(APath + UnshownBoxFileName);
  Application().Initialize();
  EngineInitialised = TerminateOnClose = IntroRunning = true;
  GameEngineForm = new TGameEngineForm(nullptr);
  Zelvo3DLogForm = new TZelvo3DLogForm();
  Zelvo3DLogForm->CreateWindowHandle();
  GameEngineForm->StartIntroTimer(IntroMilliseconds);
  GameEngineForm->SetCaption(ATitle + " - Zelvo3D Game Engine");
  GameEngineForm->SetClientSize(Width, Height);
  GameEngineForm->Show();
  Zelvo3DLogForm->KeyboardOwner = GameEngineForm->WindowID();
  Zelvo3D_Engine = new TZelvo3D_Engine(GameEngineForm, APath);
  Zelvo3D_Engine->InitDevice(GameEngineForm->WindowID(), Width, Height, Bpp);
  WriteLog("DLL version: " + std::string(DLLVersion));
  Zelvo3D_Engine->SetState(esStartScripts, 1);
  Zelvo3D_Engine->SetState(esLightmaps, 0);
  Zelvo3D_Engine->SetState(esState13, 1);
  Zelvo3D_Engine->SetState(esMapMusic, 1);
  Zelvo3D_Engine->SetState(esBuildPhysics, 1);
  Zelvo3D_Engine->SetState(esPhysics, 1);
  Zelvo3D_Engine->SetState(esSkyPass, 1);
  GameEngineForm->EnableResize();
  BuildIntro();
  // The start-up time counts from the end of the build.
  GameEngineForm->StartIntroTimer(IntroMilliseconds);
  SetSystemQuitHandler(&CloseEngineWindow);
}

void Zelvo3DSetIntroEndCallback(TZelvo3DIntroEndCallback Callback) {
  if (LibraryRunning()) GameEngineForm->OnIntroEnd = Callback;
}

void Zelvo3DSetExitCallback(TZelvo3DExitCallback Callback) {
  if (LibraryRunning()) GameEngineForm->OnExit = Callback;
}

void Zelvo3DRender(float FrameTime) {
  if (!EngineInitialised) return;
  RunFrame(FrameTime);
  // The frame may have let the engine window close.
  EndIntroWhenElapsed();
}

void Zelvo3DUnInit() {
  if (!EngineInitialised) return;
  StopLibrary(false, nullptr);
}

void Zelvo3DShowLog() {
  if (LibraryRunning()) Zelvo3DLogForm->Show();
}

void Zelvo3DLog(TZelvo3DShortText Text) {
  const std::string AText = ShortToString(Text);
  if (LibraryRunning()) WriteLog(AText);
}

void Zelvo3DGetDLLVersion(uint8_t* Result) {
  if (LibraryRunning()) WriteShortResult(Result, DLLVersion);
}

}  // namespace zelvo
