#include "platform/os/Dialogs.h"

#include "tests/support/SdlFixture.h"

namespace zelvo {
namespace {

using Dialogs = SdlTest;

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
  SetExitSeam({});
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].Text, "Generic application error.");
  EXPECT_EQ(Boxes[1].Text, "This application will now exit.");
  for (const TMessageBox& Box : Boxes) {
    EXPECT_EQ(Box.Caption, "Error");
    EXPECT_EQ(Box.Buttons, TMsgButtons::mbOKCancel);
  }
}

TEST_F(Dialogs, WithoutADisplayABoxIsWrittenOutAndAnsweredOk) {
  SetMessageBoxSeam({});
  ::testing::internal::CaptureStderr();
  const TModalResult Answer = MessageBox("Not enough memory.", "Error", TMsgButtons::mbOKCancel);
  const std::string Written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Answer, TModalResult::mrOK);
  EXPECT_NE(Written.find("Not enough memory."), std::string::npos);
}

}  // namespace
}  // namespace zelvo
