#include "engine/core/Zelvo3DLogWindow.h"

#include <SDL2/SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_stdlib.h>

// The font and rectangle packers the ImGui archive calls, built here from the headers it was made
// with, so that the system's stb library (and its image decoders) stays out of the engine.
#define STB_RECT_PACK_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include "engine/core/Zelvo3DLog.h"

namespace zelvo {

namespace {

constexpr int CommandHeight = 24;  // the command line's panel
constexpr int ButtonPanelHeight = 41;

// The three OpenGL calls made outside the drawing back end.
struct TGlCalls {
  void (*Viewport)(int, int, int, int) = nullptr;
  void (*ClearColor)(float, float, float, float) = nullptr;
  void (*Clear)(unsigned) = nullptr;
};
TGlCalls Gl;
constexpr unsigned GlColorBufferBit = 0x4000;

// Context attributes SDL keeps for the next context; kept as they were for the engine's own.
struct TGlAttributes {
  int Major = 0, Minor = 0, Profile = 0, Flags = 0;
  void Save() {
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &Major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &Minor);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &Profile);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_FLAGS, &Flags);
  }
  void Restore() const {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, Major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, Minor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, Profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, Flags);
  }
};

// Makes this window's contexts current and puts back whatever was current before, so that the
// engine's device never notices the log being drawn in between.
class TCurrentContext {
public:
  TCurrentContext(SDL_Window* Window, void* Gl, ImGuiContext* Gui)
      : FPrevWindow(SDL_GL_GetCurrentWindow()), FPrevGl(SDL_GL_GetCurrentContext()), FPrevGui(ImGui::GetCurrentContext()),
        FGl(Gl), FGui(Gui) {
    if (Gl) SDL_GL_MakeCurrent(Window, Gl);
    if (Gui) ImGui::SetCurrentContext(Gui);
  }
  ~TCurrentContext() {
    if (FGui) ImGui::SetCurrentContext(FPrevGui == FGui ? nullptr : FPrevGui);
    if (FGl && FPrevGl != FGl) SDL_GL_MakeCurrent(FPrevWindow, FPrevGl);
  }
  TCurrentContext(const TCurrentContext&) = delete;
  TCurrentContext& operator=(const TCurrentContext&) = delete;

private:
  SDL_Window* FPrevWindow;
  SDL_GLContext FPrevGl;
  ImGuiContext* FPrevGui;
  void* FGl;
  ImGuiContext* FGui;
};

}  // namespace

TZelvo3DLogWindow::TZelvo3DLogWindow(TZelvo3DLogForm& AModel) : TForm(nullptr), Model(AModel) {}

TZelvo3DLogWindow::~TZelvo3DLogWindow() {
  {
    TCurrentContext Current(Handle(), FGl, FGui);
    if (FRendererReady) ImGui_ImplOpenGL3_Shutdown();
    if (FPlatformReady) ImGui_ImplSDL2_Shutdown();
  }
  if (FGui) ImGui::DestroyContext(FGui);
  if (FGl) {
    SDL_GLContext Prev = SDL_GL_GetCurrentContext();
    SDL_Window* PrevWindow = SDL_GL_GetCurrentWindow();
    SDL_GL_DeleteContext(FGl);
    if (Prev && Prev != FGl) SDL_GL_MakeCurrent(PrevWindow, Prev);
  }
}

bool TZelvo3DLogWindow::Open(std::string& Reason) {
  if (!Application().Initialize()) {
    Reason = LastError();
    return false;
  }
  TGlAttributes Saved;
  Saved.Save();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
  SDL_Window* PrevWindow = SDL_GL_GetCurrentWindow();
  SDL_GLContext PrevGl = SDL_GL_GetCurrentContext();
  const bool Made = CreateHandle("Zelvo3D Log", 192, 110, 552, 403, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
  if (Made) FGl = SDL_GL_CreateContext(Handle());
  Saved.Restore();
  if (!Made || !FGl) {
    Reason = LastError();
    if (PrevGl) SDL_GL_MakeCurrent(PrevWindow, PrevGl);
    return false;
  }
  // A log redraw must never wait for the display's refresh.
  SDL_GL_SetSwapInterval(0);
  Gl.Viewport = reinterpret_cast<decltype(Gl.Viewport)>(SDL_GL_GetProcAddress("glViewport"));
  Gl.ClearColor = reinterpret_cast<decltype(Gl.ClearColor)>(SDL_GL_GetProcAddress("glClearColor"));
  Gl.Clear = reinterpret_cast<decltype(Gl.Clear)>(SDL_GL_GetProcAddress("glClear"));
  if (PrevGl) SDL_GL_MakeCurrent(PrevWindow, PrevGl);
  else SDL_GL_MakeCurrent(Handle(), nullptr);

  ImGuiContext* PrevGui = ImGui::GetCurrentContext();
  FGui = ImGui::CreateContext();
  ImGui::SetCurrentContext(PrevGui);
  TCurrentContext Current(Handle(), FGl, FGui);
  ImGuiIO& IO = ImGui::GetIO();
  IO.IniFilename = nullptr;
  IO.LogFilename = nullptr;
  // The mouse cursor belongs to the engine window, which may hide it.
  IO.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  ImGui::StyleColorsDark();
  FPlatformReady = ImGui_ImplSDL2_InitForOpenGL(Handle(), FGl);
  FRendererReady = FPlatformReady && ImGui_ImplOpenGL3_Init("#version 330 core");
  if (!FRendererReady || !Gl.Viewport || !Gl.ClearColor || !Gl.Clear) {
    Reason = "no OpenGL 3.3 drawing";
    return false;
  }
  return true;
}

void TZelvo3DLogWindow::ShowWindow() {
  Show();
  FFocusCommandLine = true;
  Invalidate();
}

void TZelvo3DLogWindow::HideWindow() { Hide(); }

void TZelvo3DLogWindow::Invalidate() {
  if (FRedrawPending || !Visible()) return;
  std::weak_ptr<bool> Alive = FAlive;
  FRedrawPending = PostCall([this, Alive] {
    if (!Alive.lock()) return;
    FRedrawPending = false;
    Draw();
  });
}

void TZelvo3DLogWindow::WndProc(const SDL_Event& Event) {
  if (Event.type == SDL_WINDOWEVENT) {
    if (Event.window.event == SDL_WINDOWEVENT_CLOSE) {
      // The close box hides the log, as the Close button does.
      Model.Hide();
      return;
    }
    if (Event.window.event == SDL_WINDOWEVENT_LEAVE) FMouseKnown = false;
  }
  if (Event.type == SDL_MOUSEMOTION) {
    FMouseKnown = true;
    FMouseX = static_cast<float>(Event.motion.x);
    FMouseY = static_cast<float>(Event.motion.y);
  } else if (Event.type == SDL_MOUSEBUTTONDOWN || Event.type == SDL_MOUSEBUTTONUP) {
    FMouseKnown = true;
    FMouseX = static_cast<float>(Event.button.x);
    FMouseY = static_cast<float>(Event.button.y);
  }
  if (FPlatformReady) {
    TCurrentContext Current(Handle(), nullptr, FGui);
    ImGui_ImplSDL2_ProcessEvent(&Event);
  }
  // A frame per event, so that a key's press and release never fall into the same frame.
  if (FDrawing) Invalidate();
  else Draw();
}

void TZelvo3DLogWindow::Draw() {
  if (FDrawing || !Visible() || !FRendererReady) return;
  FDrawing = true;
  {
    TCurrentContext Current(Handle(), FGl, FGui);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& IO = ImGui::GetIO();
    // The pointer as this window's own events place it: the back end asks SDL's global state,
    // which knows nothing where the window has no pointer focus (headless drivers).
    if (FMouseKnown) IO.MousePos = ImVec2(FMouseX, FMouseY);
    if (IO.DeltaTime <= 0) IO.DeltaTime = 1e-6f;
    ImGui::NewFrame();
    BuildFrame();
    ImGui::Render();
    const ImVec2 Size = IO.DisplaySize;
    Gl.Viewport(0, 0, static_cast<int>(Size.x * IO.DisplayFramebufferScale.x),
                static_cast<int>(Size.y * IO.DisplayFramebufferScale.y));
    Gl.ClearColor(0, 0, 0, 1);
    Gl.Clear(GlColorBufferBit);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(Handle());
  }
  FDrawing = false;
  RunRequests();
}

void TZelvo3DLogWindow::BuildFrame() {
  const ImGuiIO& IO = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(IO.DisplaySize);
  ImGui::Begin("Zelvo3D Log", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);
  ImGui::TextUnformatted(Model.LastLogCaption().c_str());

  const float MemoHeight = ImGui::GetContentRegionAvail().y - CommandHeight - ButtonPanelHeight;
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 1));
  ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
  ImGui::BeginChild("Memo1", ImVec2(0, MemoHeight > 20 ? MemoHeight : 20), true, ImGuiWindowFlags_HorizontalScrollbar);
  const std::vector<std::string>& Lines = Model.Lines();
  ImGuiListClipper Clipper;
  Clipper.Begin(static_cast<int>(Lines.size()));
  while (Clipper.Step())
    for (int I = Clipper.DisplayStart; I < Clipper.DisplayEnd; ++I) ImGui::TextUnformatted(Lines[static_cast<size_t>(I)].c_str());
  // By the count added: a trimmed memo can hold as many lines as before with new ones among them.
  if (Model.LinesAdded() != FShownLines) {
    ImGui::SetScrollHereY(1.0f);
    FShownLines = Model.LinesAdded();
  }
  ImGui::EndChild();
  ImGui::PopStyleColor(2);

  ImGui::SetNextItemWidth(-1);
  if (FFocusCommandLine) {
    ImGui::SetKeyboardFocusHere();
    FFocusCommandLine = false;
    FAnotherFrame = true;  // the focus arrives in the next frame
  }
  if (ImGui::InputText("##Edit1", &Model.Edit1, ImGuiInputTextFlags_EnterReturnsTrue)) FEnterPressed = true;

  ImGui::SetCursorPosX(ImGui::GetWindowWidth() - 75 - 19);
  if (ImGui::Button("Close", ImVec2(75, 25))) FClosePressed = true;
  ImGui::End();
}

void TZelvo3DLogWindow::RunRequests() {
  // Outside the frame: a command may pump the queue, log, draw the engine or even free this window.
  const bool Enter = FEnterPressed, Close = FClosePressed;
  FEnterPressed = FClosePressed = false;
  if (Enter) FFocusCommandLine = FAnotherFrame = true;
  const std::weak_ptr<bool> Alive = FAlive;
  if (Enter) {
    char Key = 13;
    Model.Edit1KeyPress(Key);
    if (!Alive.lock()) return;
  }
  if (Close) {
    Model.Button1Click();
    if (!Alive.lock()) return;
  }
  if (FAnotherFrame) {
    FAnotherFrame = false;
    Invalidate();
  }
}

}  // namespace zelvo
