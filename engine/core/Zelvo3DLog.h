#pragma once
// The engine log: the log form's model (lines, last line, command line, console) and the global
// form variable through which every engine unit logs. The window that draws it is
// TZelvo3DLogWindow; the model works without it.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Zelvo3DConsole.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TZelvo3DLogWindow;

// The log form: the memo's lines, the label, the command line and the console.
class TZelvo3DLogForm : public TObject {
public:
  // The memo keeps the newest lines up to these bounds: a peer on the network can make the engine
  // log without end. Past either bound the oldest lines go, a tenth of the bound at once, so that
  // trimming costs little per line.
  static constexpr size_t MaxLines = 10000;
  static constexpr size_t MaxBytes = 8 * 1024 * 1024;

  // Empty memo, debug lines off, no window yet.
  TZelvo3DLogForm();
  // Clears the global form variable when it names this form.
  ~TZelvo3DLogForm() override;

  // Makes the (hidden) window that shows the form; when none can be made this is logged and the
  // form goes on without one.
  void CreateWindowHandle();
  // The window, nullptr without one.
  TZelvo3DLogWindow* Window() const { return FWindow.get(); }

  // Adds "LOG> " + Text.
  void Log(const std::string& Text);
  // Adds "ERROR> " + Text.
  void Error(const std::string& Text);
  // Adds "DEBUG> " + Text while DebugEnabled is set (it never is).
  void Debug(const std::string& Text);
  // Shows "Critical error: " + Text in the error dialog, then posts the quit message; the caller
  // runs on to its end. Writes no log line.
  void Critical(const std::string& Text);
  // Empties the memo.
  void Clear();
  // Sets the label to "Last log: " + Line and appends Line to the memo and to SDL's log (first custom
  // category, verbose).
  void AddLine(std::string Line);
  // AddLine of Prefix and the parts joined, made as one string.
  void AddParts(std::string_view Prefix, std::initializer_list<std::string_view> Parts);

  // Makes the console (the engine constructor calls it).
  void CreateConsole();
  // The console, nullptr before CreateConsole.
  TZelvo3D_Console* GetConsole() const { return Console.get(); }

  // Shows the window.
  void Show();
  // Hides the window and gives the keyboard to KeyboardOwner.
  void Hide();
  // Whether the window is shown.
  bool Visible() const { return FVisible; }

  // The Close button: hides the window.
  void Button1Click();
  // A key typed on the command line: Enter (13) runs the line on the console, empties it and
  // swallows the key (Key := 0); other keys are left to the edit control.
  void Edit1KeyPress(char& Key);

  // The memo's lines, the newest last.
  const std::vector<std::string>& Lines() const { return Memo1; }
  // Lines added since the form was made, those trimmed or cleared away included.
  uint64_t LinesAdded() const { return FLinesAdded; }
  // The label's caption.
  const std::string& LastLogCaption() const { return Label1; }

  std::unique_ptr<TZelvo3D_Console> Console;
  bool DebugEnabled = false;
  std::string Edit1;  // the command line's text
  // SDL's id of the window that gets the keyboard back when the shown log is hidden; 0: none.
  uint32_t KeyboardOwner = 0;

private:
  void Changed();
  void Trim();

  std::vector<std::string> Memo1;
  size_t FMemoBytes = 0;
  uint64_t FLinesAdded = 0;
  std::string Label1 = "Label1";
  bool FVisible = false;
  std::unique_ptr<TZelvo3DLogWindow> FWindow;
};

// The log form of the library, nullptr while there is none.
extern TZelvo3DLogForm* Zelvo3DLogForm;

// Zelvo3DLogForm->Log(Text), the common call of every engine unit; nothing while there is no form.
void WriteLog(const std::string& Text);
// An error line in the log window; nothing without one.
void LogError(const std::string& Text);
// WriteLog and LogError of the parts joined, built as the line itself: a map load can log a line
// for each of thousands of broken references, and each "+" would make a string of its own.
template <class... TParts>
void WriteLogParts(const TParts&... Parts) {
  if (Zelvo3DLogForm) Zelvo3DLogForm->AddParts("LOG> ", {std::string_view(Parts)...});
}
template <class... TParts>
void LogErrorParts(const TParts&... Parts) {
  if (Zelvo3DLogForm) Zelvo3DLogForm->AddParts("ERROR> ", {std::string_view(Parts)...});
}
// The log window's critical error (the dialog, then the quit message once the operation ends);
// without a log window the dialog and the end of the application at once.
void CriticalError(const std::string& Text);
// CriticalError of Text followed by the file it is about, in brackets (none for an empty name).
void CriticalFileError(const std::string& Text, const std::string& FileName);

}  // namespace zelvo
