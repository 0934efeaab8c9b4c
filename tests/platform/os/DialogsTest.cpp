/*
 * Tests the message-box path. With the SdlTest fixture's seam in place, boxes are recorded in its
 * Boxes list, so the error and fatal helpers are checked without a window. With the seam cleared,
 * a box that cannot be shown is written to the error stream and, when a file is set, appended to
 * that file after a timestamp. In that case the call answers mrOK.
 */
#include "platform/os/Dialogs.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/SdlFixture.h"
#include "tests/support/TempFolder.h"

namespace zelvo {
namespace {

using Dialogs = SdlTest;

// Thrown by the exit seam so that the exit in FatalErrorExit can be caught instead of ending the
// test process.
struct TExited {
  int Code;
};

TEST_F(Dialogs, TheErrorDialogGoesThroughTheSeam) {
  ShowErrorDialog("Critical error: x");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "Critical error: x");
  EXPECT_EQ(Boxes[0].Caption, "Error");
  EXPECT_EQ(Boxes[0].Buttons, TMsgButtons::mbOK);
  EXPECT_EQ(Boxes[0].Icon, TMsgIcon::miError);
}

TEST_F(Dialogs, TheFatalPairShowsTwoBoxesThenEndsWithCodeOne) {
  SetExitSeam([](int Code) { throw TExited{Code}; });
  try {
    FatalErrorExit("Generic application error.");
    ADD_FAILURE() << "returned";
  } catch (const TExited& Exit) {
    EXPECT_EQ(Exit.Code, 1);
  }
  // The seam is cleared before the assertions, because a failing ASSERT returns from the test and
  // would otherwise leave the throwing seam in place.
  SetExitSeam({});
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].Text, "Generic application error.");
  EXPECT_EQ(Boxes[1].Text, "This application will now exit.");
  for (const TMessageBox& Box : Boxes) {
    EXPECT_EQ(Box.Caption, "Error");
    // Both boxes use mbOKCancel, unlike the mbOK of ShowErrorDialog.
    EXPECT_EQ(Box.Buttons, TMsgButtons::mbOKCancel);
  }
}

// Sets an environment variable, or unsets it for nullptr, until the end of the scope.
class TEnvironment {
public:
  // Kept stays empty when the variable was unset, so the destructor unsets it again rather than
  // giving it a value.
  TEnvironment(const char* AName, const char* Value) : Name(AName) {
    if (const char* Old = std::getenv(Name)) Kept = Old;
    if (Value) setenv(Name, Value, 1);
    else unsetenv(Name);
  }
  ~TEnvironment() {
    if (Kept) setenv(Name, Kept->c_str(), 1);
    else unsetenv(Name);
  }

private:
  // The name is held as a pointer, not copied, so it must outlive the object; the string literals
  // used here do.
  const char* Name;
  std::optional<std::string> Kept;
};

TEST_F(Dialogs, ABoxThatCannotBeShownIsWrittenOutAndAnsweredOk) {
  // With the seam cleared, MessageBox takes its own path, which in this test run cannot show a
  // box.
  SetMessageBoxSeam({});
  {
    SCOPED_TRACE("headless");
    ::testing::internal::CaptureStderr();
    const TModalResult Answer = MessageBox("Not enough memory.", "Error", TMsgButtons::mbOKCancel);
    const std::string Written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Answer, TModalResult::mrOK);
    EXPECT_NE(Written.find("[Error] Not enough memory."), std::string::npos) << Written;
  }
  {
    // A desktop's driver, but no display and no helper to show the box with.
    SCOPED_TRACE("a desktop that cannot show it");
    // The three objects restore the variables in reverse order when the block ends.
    const TEnvironment Driver("SDL_VIDEODRIVER", "x11"), X("DISPLAY", nullptr), Wayland("WAYLAND_DISPLAY", nullptr);
    ::testing::internal::CaptureStderr();
    // The default buttons are used here, and the answer is still mrOK.
    const TModalResult Answer = MessageBox("Critical error: Incomplete file!", "Error");
    const std::string Written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Answer, TModalResult::mrOK);
    EXPECT_NE(Written.find("[Error] Critical error: Incomplete file!"), std::string::npos) << Written;
  }
}

TEST_F(Dialogs, ABoxThatCannotBeShownIsAppendedToTheFileForIt) {
  SetMessageBoxSeam({});
  TTempFolder Folder;
  const std::string File = Folder.Path + "/Boxes.log";
  SetUnshownBoxFile(File);
  ::testing::internal::CaptureStderr();
  MessageBox("Critical error: Incomplete file! (Maps\\Menu.map)", "Error");
  MessageBox("This application will now exit.", "Error");
  // A folder that is not there is passed over; the error stream still has the box.
  SetUnshownBoxFile(Folder.Path + "/Gone/Boxes.log");
  MessageBox("Not enough memory.", "Error");
  SetUnshownBoxFile("");
  const std::string Written = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(Written.find("[Error] Not enough memory."), std::string::npos) << Written;
  std::ifstream In(File, std::ios::binary);
  std::vector<std::string> Lines;
  for (std::string Line; std::getline(In, Line);) Lines.push_back(Line);
  // Only the first two boxes reach the file; the third was meant for a missing folder and went
  // only to the error stream.
  ASSERT_EQ(Lines.size(), 2u);
  const char* const Ends[] = {" [Error] Critical error: Incomplete file! (Maps\\Menu.map)",
                              " [Error] This application will now exit."};
  for (size_t I = 0; I < 2; ++I) {
    // Each after its local time, "YYYY-MM-DD HH:MM:SS".
    ASSERT_GT(Lines[I].size(), 19u);
    EXPECT_EQ(Lines[I][4], '-');
    EXPECT_EQ(Lines[I][13], ':');
    EXPECT_EQ(Lines[I].substr(19), Ends[I]);
  }
}

}  // namespace
}  // namespace zelvo
