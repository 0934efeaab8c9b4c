// The program in process, headless: the start-up time passes, the game is set up with its board,
// the loop serves the search thread, and a close of the engine window ends the program through
// the exit callback and the quit message.
#include "tests/chess/ProgramHost.h"

namespace zelvo::test {
namespace {

void ExpectTheGameSetUp(const TMainForm& Form) {
  const TChessBrd& Board = *Form.ChessBoard;
  EXPECT_EQ(Board.Owner(), &Form);
  EXPECT_EQ(Board.SearchDepth(), 1);
  EXPECT_FALSE(Board.ComputerPlaysWhite());
  EXPECT_FALSE(Board.ComputerPlaysBlack());
  EXPECT_EQ(Board.ThinkingPriority(), TThreadPriority::tpLowest);
  EXPECT_FALSE(Board.AnimateMoves);
  EXPECT_TRUE(Board.PaintDisabled);
  EXPECT_EQ(Board.Width(), 400);
  EXPECT_EQ(Board.Height(), 400);
  float FOV = 0;
  Zelvo3DCameraGetFOV(&FOV);
  EXPECT_FLOAT_EQ(FOV, 80.0f);
  EXPECT_EQ(Zelvo3DGetEngineState(17), 2);
  EXPECT_EQ(Zelvo3DGetEngineState(18), 16);
  EXPECT_EQ(Zelvo3DGetEngineState(19), 1) << "glow";
}

TEST(ChessProgram, PassesTheStartUpTimeSetsTheBoardUpAndEndsOnACloseOfTheEngineWindow) {
  enum class Step { StartUp, BoardPlays, Closing };
  Step At = Step::StartUp;
  TMainForm* Form = nullptr;
  double BoardAt = 0;
  ProgramRun Program([&] {
    if (!Form) {
      Form = MainForm;
      ASSERT_NE(Form, nullptr);
      EXPECT_TRUE(Form->FrameTimer->Enabled());
      EXPECT_EQ(Zelvo3DGetEngineState(20), 1) << "full screen";
    }
    if (At == Step::StartUp && Form->ChessBoard) {
      EXPECT_GT(Program.ElapsedMs(), 3500) << "the game was set up before the start-up time was over";
      ExpectTheGameSetUp(*Form);
      // The computer's move reaches the board only through the loop's synchronized calls.
      Form->ChessBoard->SetComputerPlaysWhite(true);
      Form->ChessBoard->StartNewGame();
      BoardAt = Program.ElapsedMs();
      At = Step::BoardPlays;
    } else if (At == Step::BoardPlays && !Form->ChessBoard->WhiteToMove() && Program.ElapsedMs() - BoardAt > 1100) {
      // More than a second of frames with the search thread served: the rate has been counted.
      Form->ChessBoard->SetComputerPlaysWhite(false);
      EXPECT_GT(Form->FrameTimer->FramesPerSecond, 0);
      SDL_Window* Engine = FindWindow(EngineWindowTitle);
      ASSERT_NE(Engine, nullptr);
      PushClose(Engine);
      At = Step::Closing;
    } else if (At == Step::Closing) {
      // Frames go on until the close is handled; the quit flag plays no part.
      EXPECT_FALSE(Form->QuitRequested);
    }
  });
  EXPECT_EQ(Program.Run(ZELVO_BIN_DIR), 0);
  EXPECT_EQ(At, Step::Closing);
  EXPECT_EQ(MainForm, nullptr);
  // The engine stopped itself: it refuses its exports, and its window is gone.
  EXPECT_EQ(Zelvo3DGetEngineState(16), 0);
  EXPECT_EQ(FindWindow(EngineWindowTitle), nullptr);
  EXPECT_TRUE(Program.Boxes.empty()) << Program.Boxes.front().Text;
}

}  // namespace
}  // namespace zelvo::test
