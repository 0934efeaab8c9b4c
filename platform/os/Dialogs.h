#pragma once
// Message boxes, all through one wrapper with a seam that lets tests record them instead.
#include <functional>
#include <string>

namespace zelvo {

// The buttons of a box.
enum class TMsgButtons { mbOK, mbOKCancel };
// The icon of a box.
enum class TMsgIcon { miNone, miError, miWarning, miInformation };
// The button that closed a box.
enum class TModalResult { mrOK, mrCancel };

// One box as it would be shown.
struct TMessageBox {
  std::string Text;
  std::string Caption;
  TMsgButtons Buttons = TMsgButtons::mbOK;
  TMsgIcon Icon = TMsgIcon::miNone;
};

// Shows a modal box and returns the button pressed. A box that cannot be shown (no display, or
// none the desktop can show it on) is written to the standard error stream and to the file of
// SetUnshownBoxFile, and counts as answered with its first button.
TModalResult MessageBox(const std::string& Text, const std::string& Caption,
                        TMsgButtons Buttons = TMsgButtons::mbOK, TMsgIcon Icon = TMsgIcon::miNone);
// The error dialog: Text, caption "Error", the error icon and one OK button.
void ShowErrorDialog(const std::string& Text);
// The fatal-error pair: Text and then "This application will now exit.", both captioned "Error"
// with OK and Cancel (the answers are not used); then the process ends with exit code 1.
[[noreturn]] void FatalErrorExit(const std::string& Text);

// The file a box that cannot be shown is appended to, a line with the time, caption and text;
// empty: the standard error stream only. A file that cannot be written is passed over.
void SetUnshownBoxFile(const std::string& Path);
// Replaces the showing of boxes (tests record them); an empty function shows them again.
void SetMessageBoxSeam(std::function<TModalResult(const TMessageBox&)> Seam);
// Replaces the ending of the process by FatalErrorExit; the seam must not return (tests throw).
void SetExitSeam(std::function<void(int Code)> Seam);

}  // namespace zelvo
