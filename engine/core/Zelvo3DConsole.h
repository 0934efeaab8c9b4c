#pragma once
// The engine console: a table of named commands that the log window's command line runs.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/Classes.h"

namespace zelvo {

// A console command's handler: the command text and the parameter text as typed.
using TZelvo3D_ConsoleEvent = std::function<void(const std::string& Command, const std::string& Params)>;

// One registered command.
class TZelvo3D_ConsoleUserCmd : public TObject {
public:
  std::string Name;  // lower case
  std::string HelpText;
  TZelvo3D_ConsoleEvent Handler;
};

// The command table with the built-ins "help", "cd", "dir" and "pwd"; output goes to the log.
class TZelvo3D_Console : public TObject {
public:
  // Empty path; registers the built-ins.
  TZelvo3D_Console();
  // Adds a command under its lower-cased name; true when the name was taken (nothing is added).
  bool RegisterCommand(const std::string& Name, const std::string& HelpText, TZelvo3D_ConsoleEvent Handler);
  // Index of the command with Name lower-cased (the last match), -1 when none.
  int IndexOf(const std::string& Name) const;
  // Runs one typed line.
  void Execute(const std::string& Line);

  std::string CurrentPath;  // ends in "\" unless empty
  std::string Root;         // stays empty: paths resolve against the current directory
  std::vector<std::unique_ptr<TZelvo3D_ConsoleUserCmd>> Commands;

private:
  void HelpHandler(const std::string& Command, const std::string& Params);
  void FileHandler(const std::string& Command, const std::string& Params);
  void ChangeDirectory(const std::string& Params);
  void ListDirectory();
};

}  // namespace zelvo
