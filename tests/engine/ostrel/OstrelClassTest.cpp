/*
 * Checks TWndProcControlClass, which hooks a form's window procedure. Each hook's callback
 * receives the event and the procedure it replaced, decides when to call that procedure, and puts
 * it back when the hook is destroyed, even when hooks are removed out of order. Events travel
 * through the SDL queue and the application's message loop, and a shared string log records the
 * order in which callbacks and the form's own procedure ran. The last test checks that
 * TOstrelInput hooks the window and lets it go in the same way.
 */
#include "engine/ostrel/OstrelClass.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/ostrel/OstrelInput.h"
#include "platform/os/Forms.h"

namespace zelvo {
namespace {

// A form that writes down every event its own procedure sees.
class TRecordingForm : public TForm {
public:
  explicit TRecordingForm(std::string& ALog) : TForm(nullptr), Log(ALog) {}

protected:
  void WndProc(const SDL_Event& Event) override {
    Log += "form ";
    TForm::WndProc(Event);
  }

private:
  std::string& Log;
};

class HookTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application().Initialize();
    // Flushing the queue keeps events left by earlier tests out of the log.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    Form = std::make_unique<TRecordingForm>(Log);
    ASSERT_TRUE(Form->CreateHandle("Hooked", 0, 0, 32, 32, 0)) << LastError();
  }
  void TearDown() override {
    Form.reset();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    Application().Finalize();
  }
  // Sends one event through the queue and returns what was written down.
  std::string Send() {
    Log.clear();
    SDL_Event E{};
    E.type = SDL_KEYDOWN;
    // The window ID routes the pushed event to this form's procedure.
    E.key.windowID = Form->WindowID();
    SDL_PushEvent(&E);
    Application().ProcessMessages();
    return Log;
  }
  std::unique_ptr<TWndProcControlClass> Hook(const std::string& Name) {
    // The callback writes its mark on each side of the saved procedure, so stacked hooks show as
    // nested pairs, e.g. "b< a< form a> b> ".
    return std::make_unique<TWndProcControlClass>(Form.get(), [this, Name](const SDL_Event& E, const TWndMethod& Saved) {
      Log += Name + "< ";
      Saved(E);
      Log += Name + "> ";
    });
  }

  std::string Log;
  std::unique_ptr<TRecordingForm> Form;
};

TEST_F(HookTest, TheCallbackDecidesWhenTheSavedProcedureRunsAndTheHookPutsItBack) {
  auto A = Hook("a");
  EXPECT_EQ(Send(), "a< form a> ");
  auto B = Hook("b");
  EXPECT_EQ(Send(), "b< a< form a> b> ");
  B.reset();
  EXPECT_EQ(Send(), "a< form a> ");
  A.reset();
  EXPECT_EQ(Send(), "form ");
}

TEST_F(HookTest, AHookRemovedOutOfOrderStillPassesEventsOn) {
  auto A = Hook("a");
  auto B = Hook("b");
  A.reset();
  EXPECT_EQ(Send(), "b< form b> ");
  B.reset();
  EXPECT_EQ(Send(), "form ");
}

TEST_F(HookTest, TheInputComponentLetsGoOfTheWindowWhenFreed) {
  auto* Input = NewComponent<TOstrelInput>(Form.get());
  EXPECT_EQ(Send(), "form ");
  delete Input;
  // Deleting the component also removes it from the form's list of components.
  EXPECT_EQ(Form->ComponentCount(), 0);
  EXPECT_EQ(Send(), "form ");
  NewComponent<TOstrelInput>(Form.get())->Initialize();
  Form.reset();  // frees the component with the window still there
}

}  // namespace
}  // namespace zelvo
