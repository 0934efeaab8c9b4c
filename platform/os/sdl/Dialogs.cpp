/*
 * Shows message boxes through SDL, behind function seams that can replace both the box and the
 * program's exit. MessageBox hands a box to the installed seam or to ShowBox. ShowBox writes a box
 * it cannot show to the error stream and, once SetUnshownBoxFile names a file, appends it there
 * with a timestamp. FatalErrorExit shows two boxes and then ends the program with code 1.
 */
#include "platform/os/Dialogs.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

namespace zelvo {

namespace {

std::function<TModalResult(const TMessageBox&)>& BoxSeam() {
  static std::function<TModalResult(const TMessageBox&)> Seam;
  return Seam;
}

std::function<void(int)>& ExitSeam() {
  static std::function<void(int)> Seam;
  return Seam;
}

std::string& UnshownBoxFile() {
  static std::string Path;
  return Path;
}

// A box nobody saw: the error stream goes with the terminal, so the file keeps it once the
// window has vanished.
void WriteUnshown(const TMessageBox& Box) {
  std::fprintf(stderr, "[%s] %s\n", Box.Caption.c_str(), Box.Text.c_str());
  // The file line is the stamp, the caption in brackets and the text; the stamp stays empty if
  // local time fails.
  if (UnshownBoxFile().empty()) return;
  std::ofstream File(UnshownBoxFile(), std::ios::binary | std::ios::app);
  const std::time_t Now = std::time(nullptr);
  std::tm Local{};
  char Stamp[32] = "";
  if (localtime_r(&Now, &Local)) std::strftime(Stamp, sizeof Stamp, "%Y-%m-%d %H:%M:%S", &Local);
  File << Stamp << " [" << Box.Caption << "] " << Box.Text << "\n";
}

// No box can be shown on a headless video driver; asking SDL would try the desktop's instead.
bool Headless() {
  const char* Driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (!Driver) Driver = std::getenv("SDL_VIDEODRIVER");
  // A hint takes precedence over the environment variable; only these two driver names count as
  // headless.
  return Driver && (std::strcmp(Driver, "offscreen") == 0 || std::strcmp(Driver, "dummy") == 0);
}

uint32_t IconFlags(TMsgIcon Icon) {
  switch (Icon) {
    case TMsgIcon::miError: return SDL_MESSAGEBOX_ERROR;
    case TMsgIcon::miWarning: return SDL_MESSAGEBOX_WARNING;
    case TMsgIcon::miInformation: return SDL_MESSAGEBOX_INFORMATION;
    case TMsgIcon::miNone: break;
  }
  return 0;
}

TModalResult ShowBox(const TMessageBox& Box) {
  // Button id 0 is OK and 1 is Cancel; with numbuttons 1 only OK appears.
  const SDL_MessageBoxButtonData OkCancel[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, "OK"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "Cancel"},
  };
  SDL_MessageBoxData Data{};
  Data.flags = IconFlags(Box.Icon);
  Data.title = Box.Caption.c_str();
  Data.message = Box.Text.c_str();
  Data.numbuttons = Box.Buttons == TMsgButtons::mbOKCancel ? 2 : 1;
  Data.buttons = OkCancel;
  int Pressed = 0;
  // An unshown box answers OK, so callers carry on.
  if (Headless() || SDL_ShowMessageBox(&Data, &Pressed) != 0) {
    WriteUnshown(Box);
    return TModalResult::mrOK;
  }
  return Pressed == 1 ? TModalResult::mrCancel : TModalResult::mrOK;
}

}  // namespace

TModalResult MessageBox(const std::string& Text, const std::string& Caption, TMsgButtons Buttons, TMsgIcon Icon) {
  const TMessageBox Box{Text, Caption, Buttons, Icon};
  // An installed seam replaces the box fully; there is no fallback to SDL.
  if (BoxSeam()) return BoxSeam()(Box);
  return ShowBox(Box);
}

void ShowErrorDialog(const std::string& Text) { MessageBox(Text, "Error", TMsgButtons::mbOK, TMsgIcon::miError); }

void FatalErrorExit(const std::string& Text) {
  MessageBox(Text, "Error", TMsgButtons::mbOKCancel);
  // Both boxes show whatever their answers were.
  MessageBox("This application will now exit.", "Error", TMsgButtons::mbOKCancel);
  // If the seam returns, std::exit still ends the program.
  if (ExitSeam()) ExitSeam()(1);
  std::exit(1);
}

void SetUnshownBoxFile(const std::string& Path) { UnshownBoxFile() = Path; }

// An empty function brings back the real boxes.
void SetMessageBoxSeam(std::function<TModalResult(const TMessageBox&)> Seam) { BoxSeam() = std::move(Seam); }

void SetExitSeam(std::function<void(int Code)> Seam) { ExitSeam() = std::move(Seam); }

}  // namespace zelvo
