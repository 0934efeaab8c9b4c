#include "engine/core/Zelvo3DLog.h"

#include <SDL2/SDL.h>

#include "engine/core/Zelvo3DLogWindow.h"
#include "platform/os/Dialogs.h"
#include "platform/os/Forms.h"

namespace zelvo {

TZelvo3DLogForm* Zelvo3DLogForm = nullptr;

void WriteLog(const std::string& Text) {
  // Units may log while the library starts or after it stopped; those lines have nowhere to go.
  if (Zelvo3DLogForm) Zelvo3DLogForm->Log(Text);
}

void LogError(const std::string& Text) {
  if (Zelvo3DLogForm) Zelvo3DLogForm->Error(Text);
}

void CriticalError(const std::string& Text) {
  if (Zelvo3DLogForm) {
    Zelvo3DLogForm->Critical(Text);
    return;
  }
  ShowErrorDialog("Critical error: " + Text);
  Application().Terminate();
}

void CriticalFileError(const std::string& Text, const std::string& FileName) {
  CriticalError(FileName.empty() ? Text : Text + " (" + FileName + ")");
}

TZelvo3DLogForm::TZelvo3DLogForm() {
  // What the form's creation does: the design-time memo line goes, debug lines stay off.
  Memo1.clear();
  DebugEnabled = false;
}

TZelvo3DLogForm::~TZelvo3DLogForm() {
  FWindow.reset();
  if (Zelvo3DLogForm == this) Zelvo3DLogForm = nullptr;
}

void TZelvo3DLogForm::CreateWindowHandle() {
  if (FWindow) return;
  auto Window = std::make_unique<TZelvo3DLogWindow>(*this);
  std::string Reason;
  if (!Window->Open(Reason)) {
    Error("The log window cannot be shown: " + Reason);
    return;
  }
  FWindow = std::move(Window);
  if (FVisible) FWindow->ShowWindow();
}

void TZelvo3DLogForm::Log(const std::string& Text) { AddLine("LOG> " + Text); }

void TZelvo3DLogForm::Error(const std::string& Text) { AddLine("ERROR> " + Text); }

void TZelvo3DLogForm::Debug(const std::string& Text) {
  if (DebugEnabled) AddLine("DEBUG> " + Text);
}

void TZelvo3DLogForm::Critical(const std::string& Text) {
  ShowErrorDialog("Critical error: " + Text);
  Application().Terminate();
}

void TZelvo3DLogForm::Clear() {
  Memo1.clear();
  FMemoBytes = 0;
  Changed();
}

void TZelvo3DLogForm::AddLine(std::string Line) {
  // The label keeps its buffer and the memo takes the line itself: a map load can log a line for
  // each of thousands of missing files.
  Label1.assign("Last log: ").append(Line);
  // SDL prints no verbose line unless asked to; a host in the same process reads the log there.
  SDL_LogVerbose(SDL_LOG_CATEGORY_CUSTOM, "%s", Line.c_str());
  FMemoBytes += Line.size();
  Memo1.push_back(std::move(Line));
  ++FLinesAdded;
  Trim();
  Changed();
}

void TZelvo3DLogForm::Trim() {
  if (Memo1.size() <= MaxLines && FMemoBytes <= MaxBytes) return;
  size_t Drop = 0;
  // The newest line stays, however long.
  while (Drop + 1 < Memo1.size() && (Memo1.size() - Drop > MaxLines - MaxLines / 10 || FMemoBytes > MaxBytes - MaxBytes / 10))
    FMemoBytes -= Memo1[Drop++].size();
  Memo1.erase(Memo1.begin(), Memo1.begin() + static_cast<std::ptrdiff_t>(Drop));
}

void TZelvo3DLogForm::AddParts(std::string_view Prefix, std::initializer_list<std::string_view> Parts) {
  size_t Size = Prefix.size();
  for (const std::string_view Part : Parts) Size += Part.size();
  std::string Line;
  Line.reserve(Size);
  Line.append(Prefix);
  for (const std::string_view Part : Parts) Line.append(Part);
  AddLine(std::move(Line));
}

void TZelvo3DLogForm::CreateConsole() { Console = std::make_unique<TZelvo3D_Console>(); }

void TZelvo3DLogForm::Show() {
  FVisible = true;
  if (FWindow) FWindow->ShowWindow();
}

void TZelvo3DLogForm::Hide() {
  const bool Shown = FVisible;
  FVisible = false;
  if (!FWindow) return;
  FWindow->HideWindow();
  // The shown log had taken the keyboard; without a window manager nothing would hand it back.
  if (Shown) FocusWindow(KeyboardOwner);
}

void TZelvo3DLogForm::Button1Click() { Hide(); }

void TZelvo3DLogForm::Edit1KeyPress(char& Key) {
  if (Key != 13 || !Console) return;
  Console->Execute(Edit1);
  Key = 0;
  Edit1.clear();
}

void TZelvo3DLogForm::Changed() {
  if (FWindow) FWindow->Invalidate();
}

}  // namespace zelvo
