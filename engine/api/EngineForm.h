#pragma once
// Starting and stopping the library, the engine window the device draws on, the host's intro-end
// and exit callbacks, the log exports and the start-up gate.
#include <cstdint>
#include <string>

#include "engine/api/EngineTypes.h"
#include "platform/os/Forms.h"

namespace zelvo {

// Starts the library: the engine window, the log window, the engine object and its device, the
// default engine states; the start-up time then runs for 4000 ms. Once per process.
ZELVO3D_EXPORT void Zelvo3DInit(TZelvo3DShortText DataPath, TZelvo3DShortText Title, int32_t Width,
                                int32_t Height, int32_t Bpp);
ZELVO3D_EXPORT void Zelvo3DSetIntroEndCallback(TZelvo3DIntroEndCallback Callback);
ZELVO3D_EXPORT void Zelvo3DSetExitCallback(TZelvo3DExitCallback Callback);
// One frame while the engine window is shown; the first call after the start-up time clears the
// scene and calls the intro-end callback.
ZELVO3D_EXPORT void Zelvo3DRender(float FrameTime);
// Stops the library; afterwards only Zelvo3DRender and Zelvo3DUnInit may be called (they do nothing).
ZELVO3D_EXPORT void Zelvo3DUnInit();
ZELVO3D_EXPORT void Zelvo3DShowLog();
ZELVO3D_EXPORT void Zelvo3DLog(TZelvo3DShortText Text);
// Writes "Aplha 4" into the caller's 256-byte buffer.
ZELVO3D_EXPORT void Zelvo3DGetDLLVersion(uint8_t* Result);

// The engine window. Its mouse feeds the user interface; closing it stops the library and asks
// the host, through the exit callback, whether the application ends.
class TGameEngineForm : public TForm {
public:
  // Makes the window, hidden, for OpenGL and resizable, with the caption "Zelvo3D Game Engine" at
  // (0, 0) and a client area of 426 x 286.
  explicit TGameEngineForm(TComponent* AOwner);

  void EnableResize() { ResizeEnabled = true; }
  // The start-up time begins now and lasts Length milliseconds.
  void StartIntroTimer(int64_t Length);
  // More than IntroLength milliseconds have passed since StartIntroTimer.
  bool IntroElapsed() const;
  // A host command typed on the console: both texts, each cut to 255 characters, to OnConsole.
  void ConsoleDispatch(const std::string& Command, const std::string& Params);
  // Shown, and not hidden by the system since: frames draw only then.
  bool ShowsFrames() const { return Visible() && !FHiddenBySystem; }
  // Inside the handling of one of the window's events or of a console command: the window may not
  // be freed now.
  bool Handling() const { return FHandling > 0; }

  // The window's size changed: a windowed screen takes the client size and the device is reset.
  void FormResize(TObject* Sender);
  // The window is closing: the library stops, the exit callback may keep the application running.
  void FormClose(TObject* Sender, TCloseAction& Action);
  // Mouse handlers: client pixels to the user interface (any button).
  void FormMouseDown(TObject* Sender, int X, int Y);
  void FormMouseUp(TObject* Sender, int X, int Y);
  void FormMouseMove(TObject* Sender, int X, int Y);
  // A button went down on the window and up inside its client area: a click at the pointer's last
  // position.
  void FormClick(TObject* Sender);

  bool ResizeEnabled = false;
  int64_t IntroStart = 0;   // milliseconds of the 64-bit steady clock
  int64_t IntroLength = 0;  // milliseconds
  TZelvo3DIntroEndCallback OnIntroEnd = nullptr;
  TZelvo3DConsoleCallback OnConsole = nullptr;
  TZelvo3DExitCallback OnExit = nullptr;

protected:
  void WndProc(const SDL_Event& Event) override;

private:
  void MouseToInterface(uint8_t Kind, int X, int Y);
  bool InClientArea(int X, int Y) const;

  bool FHiddenBySystem = false;
  bool FClickStarted = false;
  int FMouseX = 0;
  int FMouseY = 0;
  int FHandling = 0;
};

// The one engine window, nullptr before Zelvo3DInit and after the library stopped.
extern TGameEngineForm* GameEngineForm;
// Set by Zelvo3DInit; cleared when the library stops (Zelvo3DUnInit or the window's close).
extern bool EngineInitialised;
// Closing the engine window ends the application (unless the exit callback says otherwise).
extern bool TerminateOnClose;
// The start-up gate: while set, the gated exports return at once.
extern bool IntroRunning;

// Every export but Zelvo3DRender and Zelvo3DUnInit refuses unless this holds.
inline bool LibraryRunning() { return EngineInitialised; }
// The gated exports refuse unless this holds.
inline bool GateOpen() { return EngineInitialised && !IntroRunning; }
// The same for an export given a handle: a nil handle is refused too, and nothing is touched.
inline bool LibraryRunning(const void* Handle) { return LibraryRunning() && Handle; }
inline bool GateOpen(const void* Handle) { return GateOpen() && Handle; }

// The ForEach walk: Callback with the object at each index from the list's last to its first, the
// count taken once and each object read when its turn comes. A callback may delete objects or
// clear the scene (indices past the list's end are skipped), and one that stops the library ends
// the walk.
template <class TCount, class TItem>
void ForEachBackwards(TZelvo3DForEachCallback Callback, TCount Count, TItem Item) {
  if (!Callback) return;
  for (int I = Count() - 1; I >= 0; --I) {
    if (!LibraryRunning()) return;
    if (I < Count()) Callback(Item(I));
  }
}

}  // namespace zelvo
