#pragma once
// The window that draws the log form: a second SDL window with its own OpenGL context, drawn with
// Dear ImGui. It redraws after each of its events and, through a posted call, after the form
// changes, so it shows new lines wherever the queue is pumped.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/os/Forms.h"

struct ImGuiContext;

namespace zelvo {

class TZelvo3DLogForm;

// Memo, "Last log: " label, command line and Close button of a log form.
class TZelvo3DLogWindow : public TForm {
public:
  explicit TZelvo3DLogWindow(TZelvo3DLogForm& AModel);
  ~TZelvo3DLogWindow() override;

  // Makes the hidden window, its OpenGL context and the drawing; false with the reason.
  bool Open(std::string& Reason);
  // Shows the window and draws it.
  void ShowWindow();
  // Hides the window.
  void HideWindow();
  // Draws again from the next pump (once, however often it is asked).
  void Invalidate();
  // Draws one frame now; nothing while hidden or already drawing.
  void Draw();

protected:
  void WndProc(const SDL_Event& Event) override;

private:
  void BuildFrame();
  void RunRequests();

  TZelvo3DLogForm& Model;
  void* FGl = nullptr;  // the SDL OpenGL context
  ImGuiContext* FGui = nullptr;
  bool FPlatformReady = false;
  bool FRendererReady = false;
  bool FDrawing = false;
  bool FRedrawPending = false;
  bool FFocusCommandLine = true;
  bool FEnterPressed = false;
  bool FClosePressed = false;
  bool FAnotherFrame = false;
  uint64_t FShownLines = 0;
  bool FMouseKnown = false;
  float FMouseX = 0;
  float FMouseY = 0;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace zelvo
