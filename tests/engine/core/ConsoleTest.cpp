/*
 * Tests the console's built-in help, cd, dir and pwd commands and the commands a host registers,
 * by running lines through Execute and comparing the log lines the global log form gained. The
 * fixture makes a windowless form the global one, creates its console, and works inside a
 * temporary folder holding Maps/Levels/Castle.map and readme.txt. The saved working directory is
 * put back after each test.
 */
#include "engine/core/Zelvo3DConsole.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TempFolder.h"
#include "engine/core/Zelvo3DLog.h"

namespace zelvo {
namespace {

using Lines = std::vector<std::string>;

// A log form without a window, as the global form, and a console run from a temporary folder.
class ConsoleTest : public ::testing::Test {
protected:
  // The working directory moves only after the files are written, so cd and dir see the temporary
  // folder as their root.
  void SetUp() override {
    Zelvo3DLogForm = &Form;
    Form.CreateConsole();
    Saved = std::filesystem::current_path();
    Temp.Write("Maps/Levels/Castle.map");
    Temp.Write("readme.txt");
    std::filesystem::current_path(Temp.Path);
  }
  void TearDown() override { std::filesystem::current_path(Saved); }

  // Runs a line and returns the log lines it wrote.
  Lines Run(const std::string& Line) {
    const size_t Before = Form.Lines().size();
    Console().Execute(Line);
    return Lines(Form.Lines().begin() + static_cast<long>(Before), Form.Lines().end());
  }
  TZelvo3D_Console& Console() { return *Form.GetConsole(); }

  TZelvo3DLogForm Form;
  TTempFolder Temp;
  std::filesystem::path Saved;
};

// Three header lines and a separator come first, then each command name in order of registration.
const Lines GeneralHelp{"LOG> -- Zelvo3D Console help --", "LOG> help - this help screen",
                        "LOG> help <command> - help for a command", "LOG> --------------------------",
                        "LOG> help", "LOG> cd", "LOG> dir", "LOG> pwd"};

TEST_F(ConsoleTest, HelpFindsTheCommandInAnyCase) {
  EXPECT_EQ(Run("  HELP  "), GeneralHelp);
  EXPECT_EQ(Run("help nothing"), GeneralHelp);
  EXPECT_EQ(Run("HELP cd"), (Lines{"LOG> Help for cd", "LOG> cd <path> - Change directory to a path"}));
  // The echoed parameter keeps its leading space but loses the trailing one.
  EXPECT_EQ(Run("help  PWD "), (Lines{"LOG> Help for  PWD", "LOG> pwd - Shows current path"}));
}

TEST_F(ConsoleTest, UnknownAndEmptyLinesAreNotRecognized) {
  const std::string Tail =
      "\" is not recognized as an internal or external command. Please type \"help\" for a list of commands.";
  EXPECT_EQ(Run("Frobnicate"), (Lines{"LOG> \"Frobnicate" + Tail}));
  // Only the first word is echoed, lowercased.
  EXPECT_EQ(Run("FROB nicate"), (Lines{"LOG> \"frob" + Tail}));
  EXPECT_EQ(Run(""), (Lines{"LOG> \"" + Tail}));
}

TEST_F(ConsoleTest, CdAndPwdWalkTheFolders) {
  // At the root the path is empty, so only the prefix is printed.
  EXPECT_EQ(Run("pwd"), (Lines{"LOG> "}));
  EXPECT_EQ(Run("PWD"), Lines{});  // found, but the file handler compares exactly
  EXPECT_EQ(Run("cd .."), Lines{});
  EXPECT_EQ(Console().CurrentPath, "");
  EXPECT_EQ(Run("cd maps"), Lines{});
  EXPECT_EQ(Console().CurrentPath, "maps\\");
  Run("cd Levels");
  EXPECT_EQ(Run("pwd"), (Lines{"LOG> maps\\Levels\\"}));
  Run("cd nowhere");
  EXPECT_EQ(Console().CurrentPath, "maps\\Levels\\");
  Run("cd ..");
  EXPECT_EQ(Console().CurrentPath, "maps\\");
  // A trailing backslash is accepted, and a lone backslash returns to the root.
  Run("cd Levels\\");
  EXPECT_EQ(Console().CurrentPath, "maps\\Levels\\");
  Run("cd \\");
  EXPECT_EQ(Console().CurrentPath, "");
  Run("cd readme.txt");  // a file is no folder
  EXPECT_EQ(Console().CurrentPath, "");
}

TEST_F(ConsoleTest, DirListsFoldersInBracketsAndFilesIndented) {
  // Even the root lists [..]. Folders show their on-disk case, and each file follows a single
  // space.
  EXPECT_EQ(Run("dir"), (Lines{"LOG> Directory listing of \"Root:\\\"", "LOG> [..]", "LOG> [Maps]", "LOG>  readme.txt"}));
  Run("cd MAPS");
  EXPECT_EQ(Run("dir"), (Lines{"LOG> Directory listing of \"Root:\\MAPS\\\"", "LOG> [..]", "LOG> [Levels]"}));
  Console().CurrentPath = "gone\\";
  // A folder that no longer exists lists only the header.
  EXPECT_EQ(Run("dir"), (Lines{"LOG> Directory listing of \"Root:\\gone\\\""}));
}

TEST_F(ConsoleTest, HostCommandsGetTheTextAsTyped) {
  std::vector<std::pair<std::string, std::string>> Calls;
  auto Handler = [&](const std::string& Command, const std::string& Params) { Calls.emplace_back(Command, Params); };
  // False means a new name. A name already present in any case returns true, adds nothing and
  // keeps the count at five.
  EXPECT_FALSE(Console().RegisterCommand("NetStat", "netstat - Show network status", Handler));
  EXPECT_TRUE(Console().RegisterCommand("netstat", "other", Handler));
  EXPECT_TRUE(Console().RegisterCommand("HELP", "other", Handler));
  ASSERT_EQ(Console().Commands.size(), 5u);
  EXPECT_EQ(Console().Commands[4]->Name, "netstat");
  EXPECT_EQ(Console().IndexOf("NETSTAT"), 4);
  EXPECT_EQ(Console().IndexOf("none"), -1);
  Run("NetStat");
  Run("NETSTAT  All  Ports ");
  // Of the two spaces after the command, only one is dropped, and the trailing space is trimmed.
  EXPECT_EQ(Calls, (std::vector<std::pair<std::string, std::string>>{{"NetStat", ""}, {"netstat", " All  Ports"}}));
  // A null handler still registers and is listed last by help.
  EXPECT_FALSE(Console().RegisterCommand("quiet", "", nullptr));
  EXPECT_EQ(Run("quiet"), Lines{});  // a command without a handler does nothing
  EXPECT_EQ(Run("help").back(), "LOG> quiet");
}

}  // namespace
}  // namespace zelvo
