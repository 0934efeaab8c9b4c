/*
 * Checks the log form's model without a window. Log and Error add prefixed lines, and Debug lines
 * are dropped while DebugEnabled is false. The caption echoes the last line added and survives
 * Clear. The memo stays within its line and byte bounds. WriteLog reaches the form only through
 * the global pointer. The command line handles Enter, and a critical error shows a dialog from
 * inside the application loop.
 */
#include "engine/core/Zelvo3DLog.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <string>
#include <gtest/gtest.h>

#include "platform/os/Dialogs.h"
#include "platform/os/Forms.h"

namespace zelvo {
namespace {

using Lines = std::vector<std::string>;

TEST(Log, LinesCarryTheirPrefixesAndTheLabelTheLastLine) {
  TZelvo3DLogForm Form;
  EXPECT_TRUE(Form.Lines().empty());
  EXPECT_FALSE(Form.DebugEnabled);
  Form.Log("DLL version: Aplha 4");
  Form.Error("Unable to make font Arial with height 24");
  // Debug is off by default, so this line is never stored and Lines holds only the two prefixed
  // ones.
  Form.Debug("never shown");
  EXPECT_EQ(Form.Lines(), (Lines{"LOG> DLL version: Aplha 4", "ERROR> Unable to make font Arial with height 24"}));
  EXPECT_EQ(Form.LastLogCaption(), "Last log: ERROR> Unable to make font Arial with height 24");
  Form.AddLine("plain");
  EXPECT_EQ(Form.Lines().back(), "plain");
  EXPECT_EQ(Form.LastLogCaption(), "Last log: plain");
  // Clear empties the lines but leaves the caption showing the last line added.
  Form.Clear();
  EXPECT_TRUE(Form.Lines().empty());
  EXPECT_EQ(Form.LastLogCaption(), "Last log: plain");
}

TEST(Log, TheMemoKeepsTheNewestLinesWithinItsBounds) {
  TZelvo3DLogForm Form;
  // Three times the bound plus seven forces several trims and ends off a multiple of the bound.
  const size_t Lots = 3 * TZelvo3DLogForm::MaxLines + 7;
  for (size_t I = 0; I < Lots; ++I) {
    Form.Log(std::to_string(I));
    ASSERT_LE(Form.Lines().size(), TZelvo3DLogForm::MaxLines) << I;
  }
  // At least nine tenths of MaxLines remain, so a trim may drop a batch of lines but never most of
  // them.
  EXPECT_GE(Form.Lines().size(), TZelvo3DLogForm::MaxLines * 9 / 10);
  EXPECT_EQ(Form.Lines().back(), "LOG> " + std::to_string(Lots - 1));
  // What stays is the newest lines, in order, without a gap.
  const size_t First = Lots - Form.Lines().size();
  for (size_t I = 0; I < Form.Lines().size(); ++I) ASSERT_EQ(Form.Lines()[I], "LOG> " + std::to_string(First + I));
  // LinesAdded counts every line ever added, trimmed ones included.
  EXPECT_EQ(Form.LinesAdded(), Lots);

  // Long lines are bounded by their bytes.
  const std::string Long(4096, 'x');
  size_t Most = 0;
  // Each line is over 4 KB, so the byte bound rather than the line count decides what stays; Most
  // records the largest total seen after any add.
  for (int I = 0; I < 5000; ++I) {
    Form.AddLine(std::to_string(I) + Long);
    size_t Bytes = 0;
    for (const std::string& Line : Form.Lines()) Bytes += Line.size();
    Most = std::max(Most, Bytes);
  }
  EXPECT_LE(Most, TZelvo3DLogForm::MaxBytes);
  EXPECT_EQ(Form.Lines().back(), "4999" + Long);
  Form.Clear();
  Form.AddLine(std::string(TZelvo3DLogForm::MaxBytes + 1, 'y'));
  EXPECT_EQ(Form.Lines().size(), 1u) << "the newest line stays, however long";
}

TEST(Log, WriteLogGoesThroughTheGlobalFormAndNowhereWithoutOne) {
  // With Zelvo3DLogForm null, WriteLog drops the text without failing.
  WriteLog("lost");
  {
    TZelvo3DLogForm Form;
    Zelvo3DLogForm = &Form;
    WriteLog("kept");
    EXPECT_EQ(Form.Lines(), (Lines{"LOG> kept"}));
  }
  EXPECT_EQ(Zelvo3DLogForm, nullptr);  // the form cleared the variable as it went
  WriteLog("lost again");
}

TEST(Log, EnterOnTheCommandLineRunsItOnTheConsole) {
  TZelvo3DLogForm Form;
  Zelvo3DLogForm = &Form;
  // 13 is the carriage return, the Enter key as a character.
  char Key = 13;
  Form.Edit1 = "pwd";
  Form.Edit1KeyPress(Key);  // no console yet: nothing happens
  EXPECT_EQ(Key, 13);
  EXPECT_EQ(Form.Edit1, "pwd");
  Form.CreateConsole();
  Key = 'x';
  // Keys other than Enter pass through unchanged.
  Form.Edit1KeyPress(Key);
  EXPECT_EQ(Key, 'x');
  Key = 13;
  // Enter is swallowed by setting Key to 0, the command line is emptied, and running pwd on the
  // console logs one empty LOG line.
  Form.Edit1KeyPress(Key);
  EXPECT_EQ(Key, 0);
  EXPECT_EQ(Form.Edit1, "");
  EXPECT_EQ(Form.Lines(), (Lines{"LOG> "}));
  // Reset so later tests do not reach this form after it is destroyed.
  Zelvo3DLogForm = nullptr;
}

TEST(Log, ShownAndHiddenWithoutAWindow) {
  TZelvo3DLogForm Form;
  // Show and Button1Click change only the Visible flag; no window handle is needed.
  EXPECT_FALSE(Form.Visible());
  Form.Show();
  EXPECT_TRUE(Form.Visible());
  Form.Button1Click();
  EXPECT_FALSE(Form.Visible());
}

TEST(Log, ACriticalErrorShowsTheDialogThenEndsTheLoopAfterTheOperation) {
  Application().Initialize();
  // Discard events left by earlier tests so Run sees only this test's work.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  std::vector<TMessageBox> Boxes;
  // The seam records each box instead of showing it and answers OK.
  SetMessageBoxSeam([&](const TMessageBox& Box) {
    Boxes.push_back(Box);
    return TModalResult::mrOK;
  });
  TZelvo3DLogForm Form;
  std::string Steps;
  Application().OnIdle = [&](TObject*, bool& Done) {
    Done = false;
    Steps += "load;";
    Form.Critical("Error in map file!");
    Steps += "rest of load;";  // the operation runs on to its end
  };
  // Steps holds a single pass, so Run returned after the first idle call that raised the critical
  // error.
  Application().Run();
  EXPECT_EQ(Steps, "load;rest of load;");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "Critical error: Error in map file!");
  EXPECT_EQ(Boxes[0].Caption, "Error");
  EXPECT_EQ(Boxes[0].Buttons, TMsgButtons::mbOK);
  EXPECT_EQ(Boxes[0].Icon, TMsgIcon::miError);
  EXPECT_TRUE(Form.Lines().empty());  // no log line
  // Undo the idle handler and the seam before Finalize so no later test inherits them.
  Application().OnIdle = nullptr;
  SetMessageBoxSeam({});
  Application().Finalize();
}

}  // namespace
}  // namespace zelvo
