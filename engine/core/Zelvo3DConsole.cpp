/*
 * Keeps a table of console commands. Execute trims a typed line, splits it at the first space,
 * looks the command up without regard to case and calls its handler. The help command lists names
 * or shows one command's help text. The cd, dir and pwd commands share one handler that picks its
 * action by the command text. That handler keeps CurrentPath, a relative path with backslashes
 * below Root.
 */
#include "engine/core/Zelvo3DConsole.h"

#include "engine/core/Zelvo3DLog.h"
#include "platform/os/Files.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

TZelvo3D_Console::TZelvo3D_Console() {
  auto Help = [this](const std::string& C, const std::string& P) { HelpHandler(C, P); };
  auto File = [this](const std::string& C, const std::string& P) { FileHandler(C, P); };
  RegisterCommand("help", "help <command> - help for a command", Help);
  RegisterCommand("cd", "cd <path> - Change directory to a path", File);
  RegisterCommand("dir", "dir - List directory contents", File);
  RegisterCommand("pwd", "pwd - Shows current path", File);
}

bool TZelvo3D_Console::RegisterCommand(const std::string& Name, const std::string& HelpText,
                                       TZelvo3D_ConsoleEvent Handler) {
  // A duplicate name keeps the first handler and adds nothing.
  if (IndexOf(Name) >= 0) return true;
  auto Cmd = std::make_unique<TZelvo3D_ConsoleUserCmd>();
  Cmd->Name = LowerCase(Name);
  Cmd->HelpText = HelpText;
  Cmd->Handler = std::move(Handler);
  Commands.push_back(std::move(Cmd));
  return false;
}

int TZelvo3D_Console::IndexOf(const std::string& Name) const {
  const std::string Wanted = LowerCase(Name);
  // Names are stored lower case and duplicates are refused, so at most one entry can match.
  for (int I = static_cast<int>(Commands.size()) - 1; I >= 0; --I)
    if (Commands[static_cast<size_t>(I)]->Name == Wanted) return I;
  return -1;
}

void TZelvo3D_Console::Execute(const std::string& Line) {
  const std::string Typed = Trim(Line);
  const size_t Blank = Typed.find(' ');
  // With parameters the command word is lower-cased; alone it goes on as typed.
  const std::string Command = Blank == std::string::npos ? Typed : LowerCase(Typed.substr(0, Blank));
  // Params keep everything after the first space, inner spaces included: "cd  Maps" gives " Maps".
  const std::string Params = Blank == std::string::npos ? std::string() : Typed.substr(Blank + 1);
  const int Index = IndexOf(Command);
  if (Index < 0) {
    WriteLog("\"" + Command +
             "\" is not recognized as an internal or external command. Please type \"help\" for a list of commands.");
    return;
  }
  // A copy: the handler may register commands and so move the table.
  const TZelvo3D_ConsoleEvent Handler = Commands[static_cast<size_t>(Index)]->Handler;
  // A command registered with an empty handler is found but does nothing.
  if (Handler) Handler(Command, Params);
}

void TZelvo3D_Console::HelpHandler(const std::string&, const std::string& Params) {
  // Empty or unknown parameters fall back to the full list of commands.
  const int Index = Params.empty() ? -1 : IndexOf(Trim(Params));
  if (Index < 0) {
    WriteLog("-- Zelvo3D Console help --");
    WriteLog("help - this help screen");
    WriteLog("help <command> - help for a command");
    WriteLog("--------------------------");
    // The names come out in registration order, built-ins first.
    for (const auto& Cmd : Commands) WriteLog(Cmd->Name);
    return;
  }
  // The heading shows the parameters untrimmed, as typed.
  WriteLog("Help for " + Params);
  WriteLog(Commands[static_cast<size_t>(Index)]->HelpText);
}

void TZelvo3D_Console::FileHandler(const std::string& Command, const std::string& Params) {
  // The three checks are independent, and each matches only its lower-case command text.
  if (Command == "pwd") WriteLog(CurrentPath);
  if (Command == "cd") ChangeDirectory(Params);
  if (Command == "dir") ListDirectory();
}

void TZelvo3D_Console::ChangeDirectory(const std::string& Params) {
  if (Params == "\\") {
    CurrentPath.clear();
  } else if (Params == "..") {
    // Keep up to the last "\" before the final character.
    const size_t Slash = CurrentPath.size() < 2 ? std::string::npos : CurrentPath.rfind('\\', CurrentPath.size() - 2);
    CurrentPath = Slash == std::string::npos ? std::string() : CurrentPath.substr(0, Slash + 1);
  } else if (DirectoryExists(Root + CurrentPath + Params)) {
    CurrentPath += Params;
    // "maps" becomes "maps\", which keeps the trailing separator that ".." relies on.
    if (CurrentPath.empty() || CurrentPath.back() != '\\') CurrentPath += '\\';
  }
}

void TZelvo3D_Console::ListDirectory() {
  WriteLog("Directory listing of \"Root:\\" + CurrentPath + "\"");
  for (const TSearchRec& Entry : FindFiles(Root + CurrentPath + "*.*", faAnyFile)) {
    // Only an exact directory attribute counts, so a directory with further attribute bits is
    // printed like a file.
    if (Entry.Attr == faDirectory) {
      // "." is hidden, but ".." is listed.
      if (Entry.Name != ".") WriteLog("[" + Entry.Name + "]");
    } else {
      WriteLog(" " + Entry.Name);
    }
  }
}

}  // namespace zelvo
