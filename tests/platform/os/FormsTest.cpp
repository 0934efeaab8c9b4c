/*
 * Tests the application loop and forms over SDL. PostCall puts a function and its argument on the
 * event queue. ProcessMessages runs what is queued without idling, while Run alternates queued
 * work with OnIdle until terminated or a quit message arrives. Exceptions from idle handlers,
 * posted calls and window handlers become message boxes, and the loop goes on. Windows find their
 * handler in window data under a fixed key, and forms hide or free themselves on close. The
 * SdlTest fixture records the boxes in Boxes.
 */
#include "platform/os/Forms.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/SdlFixture.h"

namespace zelvo {
namespace {

using ApplicationLoop = SdlTest;
using Window = SdlTest;

// Both helpers have the function-and-void* form that PostCall takes besides lambdas.
void Increment(void* Counter) { ++*static_cast<int*>(Counter); }

void TerminateApplication(void*) { Application().Terminate(); }

TEST_F(ApplicationLoop, PostedCallsRunInANestedPumpWhichNeverIdles) {
  int Calls = 0, Idles = 0;
  std::string Order;
  Application().OnIdle = [&](TObject*, bool&) { ++Idles; };
  ASSERT_TRUE(PostCall(&Increment, &Calls));
  ASSERT_TRUE(PostCall([&] { Order += "f"; }));
  Application().ProcessMessages();
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(Order, "f");
  // ProcessMessages ran both posted calls but never called OnIdle.
  EXPECT_EQ(Idles, 0);
}

TEST_F(ApplicationLoop, PostedEventFollowsTheContract) {
  // A host that knows only the contract can post a call by hand.
  int Calls = 0;
  SDL_Event Event{};
  Event.type = SDL_USEREVENT;
  // The event carries this code, with the function in data1 and its argument in data2.
  Event.user.code = 0x5A33;
  Event.user.data1 = reinterpret_cast<void*>(&Increment);
  Event.user.data2 = &Calls;
  SDL_PushEvent(&Event);
  Application().ProcessMessages();
  EXPECT_EQ(Calls, 1);
}

TEST_F(ApplicationLoop, RunServesMessagesBeforeEachIdleAndEndsOnTheQuitMessage) {
  std::string Order;
  Application().OnIdle = [&](TObject* Sender, bool& Done) {
    EXPECT_EQ(Sender, &Application());
    Order += "i";
    Done = false;  // spin: the next idle comes without waiting
    if (Order.size() == 1) {
      PostCall([&] { Order += "a"; });
      PostCall([&] { Order += "b"; });
    }
    if (Order.size() == 5) PostQuitMessage();
  };
  Application().Run();
  // Trace: the first idle writes "i" and posts a and b; the next pass serves both ("iab"), then
  // two idles give "iabii". The second of those posts the quit message, and Run ends before
  // another idle.
  EXPECT_EQ(Order, "iabii");
  // The quit message also leaves Terminated set.
  EXPECT_TRUE(Application().Terminated());
}

TEST_F(ApplicationLoop, QuitTakenByANestedPumpStillEndsTheOuterLoop) {
  int Calls = 0, Idles = 0;
  Application().OnIdle = [&](TObject*, bool& Done) {
    Done = false;
    // Only the first idle does any work; later idles return at once.
    if (++Idles > 1) return;
    Application().Terminate();
    PostCall(&Increment, &Calls);
    Application().ProcessMessages();  // as a map load does
    EXPECT_TRUE(Application().Terminated());
  };
  Application().Run();
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(Idles, 1);
  // Run ended after one idle, and no user event is left on the queue, unlike the pump outside Run
  // in the next test.
  EXPECT_EQ(SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT), 0);
}

TEST_F(ApplicationLoop, QuitTakenByANestedPumpOutsideTheLoopIsPostedAgain) {
  // The engine library pumps inside the host's loop, which only the message itself can end.
  int Calls = 0;
  Application().Terminate();
  PostCall(&Increment, &Calls);
  Application().ProcessMessages();
  EXPECT_EQ(Calls, 1);
  EXPECT_TRUE(Application().Terminated());
  SDL_Event Left;
  ASSERT_EQ(SDL_PeepEvents(&Left, 1, SDL_GETEVENT, SDL_USEREVENT, SDL_USEREVENT), 1);
  // Outside Run, the quit the nested pump took is queued again, so the caller's loop can still see
  // it.
  EXPECT_TRUE(IsQuitMessage(Left));
}

TEST_F(ApplicationLoop, SdlQuitIsNoQuitMessage) {
  int Calls = 0;
  SDL_Event Quit{};
  Quit.type = SDL_QUIT;
  SDL_PushEvent(&Quit);
  PostCall(&Increment, &Calls);
  PostCall(&TerminateApplication, nullptr);
  Application().OnIdle = [&](TObject*, bool& Done) { Done = false; };
  Application().Run();
  // SDL_QUIT came first, yet Increment still ran; Run ended only through TerminateApplication.
  EXPECT_EQ(Calls, 1);
}

TEST_F(ApplicationLoop, ACallPostedFromAnotherThreadWakesTheWaitingLoop) {
  int Idles = 0;
  Application().OnIdle = [&](TObject*, bool&) { ++Idles; };  // Done stays true: the loop waits
  // The call posted by the worker must wake Run from its wait; otherwise Run would not return and
  // join would never be reached.
  std::thread Worker([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PostCall(&TerminateApplication, nullptr);
  });
  Application().Run();
  Worker.join();
  EXPECT_GE(Idles, 1);
}

TEST_F(ApplicationLoop, AnExceptionFromTheIdleHandlerIsShownAndTheLoopGoesOn) {
  int Idles = 0;
  Application().Title = "Chess";
  Application().OnIdle = [&](TObject*, bool& Done) {
    Done = false;
    if (++Idles == 1) throw std::runtime_error("idle failed");
    Application().Terminate();
  };
  Application().Run();
  // The first idle throws and is shown as a box captioned with Title; the loop goes on, and the
  // second idle terminates, so Idles is 2.
  EXPECT_EQ(Idles, 2);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "idle failed");
  EXPECT_EQ(Boxes[0].Caption, "Chess");
  EXPECT_EQ(Boxes[0].Icon, TMsgIcon::miError);
}

TEST_F(ApplicationLoop, AnExceptionFromAPostedCallIsShownAndTheRestRuns) {
  int Calls = 0;
  PostCall([] { throw std::runtime_error("posted failed"); });
  PostCall(&Increment, &Calls);
  Application().ProcessMessages();
  // The throwing call did not keep the call queued after it from running.
  EXPECT_EQ(Calls, 1);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "posted failed");
}

// A form that writes down its events and throws on a key.
class TRecordingForm : public TForm {
public:
  using TForm::TForm;
  // The type of each event, in the order received.
  std::vector<uint32_t> Events;
  // Points at a caller's flag, which the destructor sets so a test can see a heap form freed.
  bool* Freed = nullptr;
  ~TRecordingForm() override {
    if (Freed) *Freed = true;
  }

protected:
  // The event is recorded before the throw, which skips TForm::WndProc.
  void WndProc(const SDL_Event& Event) override {
    Events.push_back(Event.type);
    if (Event.type == SDL_KEYDOWN) throw std::runtime_error("handler failed");
    TForm::WndProc(Event);
  }
};

SDL_Event WindowEvent(uint32_t WindowID, uint8_t What) {
  SDL_Event Event{};
  Event.type = SDL_WINDOWEVENT;
  Event.window.windowID = WindowID;
  Event.window.event = What;
  return Event;
}

SDL_Event KeyEvent(uint32_t WindowID) {
  SDL_Event Event{};
  Event.type = SDL_KEYDOWN;
  Event.key.windowID = WindowID;
  Event.key.keysym.scancode = SDL_SCANCODE_A;
  return Event;
}

TEST_F(Window, EventsReachTheHandlerKeptInTheWindowData) {
  ASSERT_TRUE(Application().VideoAvailable()) << LastError();
  TRecordingForm Form(nullptr);
  ASSERT_TRUE(Form.CreateHandle("Form", 0, 0, 64, 48, 0)) << LastError();
  auto* Handler = static_cast<TWindowHandler*>(SDL_GetWindowData(Form.Handle(), "Zelvo3D.Handler"));
  ASSERT_NE(Handler, nullptr);
  EXPECT_EQ(Handler->Self, &Form);
  TRecordingForm Other(nullptr);
  ASSERT_TRUE(Other.CreateHandle("Other", 0, 0, 64, 48, 0));
  SDL_Event Motion{};
  Motion.type = SDL_MOUSEMOTION;
  Motion.motion.windowID = Form.WindowID();
  SDL_PushEvent(&Motion);
  SDL_Event Text{};
  Text.type = SDL_TEXTINPUT;
  Text.text.windowID = Other.WindowID();
  SDL_PushEvent(&Text);
  Application().ProcessMessages();
  EXPECT_EQ(std::count(Form.Events.begin(), Form.Events.end(), SDL_MOUSEMOTION), 1);
  EXPECT_EQ(std::count(Form.Events.begin(), Form.Events.end(), SDL_TEXTINPUT), 0);
  // Each event reaches only the form whose window ID it carries.
  EXPECT_EQ(std::count(Other.Events.begin(), Other.Events.end(), SDL_TEXTINPUT), 1);
}

TEST_F(Window, AForeignHandlerIsCalledThroughTheContract) {
  ASSERT_TRUE(Application().VideoAvailable()) << LastError();
  SDL_Window* Raw = SDL_CreateWindow("host", 0, 0, 32, 32, SDL_WINDOW_HIDDEN);
  ASSERT_NE(Raw, nullptr) << SDL_GetError();
  struct THost {
    int Keys = 0;
  } Host;
  struct {
    void (*Handle)(void*, const SDL_Event*);
    void* Self;
  } Handler{[](void* Self, const SDL_Event* Event) {
              if (Event->type == SDL_KEYDOWN) ++static_cast<THost*>(Self)->Keys;
            },
            &Host};
  SDL_SetWindowData(Raw, "Zelvo3D.Handler", &Handler);
  SDL_Event Key = KeyEvent(SDL_GetWindowID(Raw));
  SDL_PushEvent(&Key);
  Application().ProcessMessages();
  EXPECT_EQ(Host.Keys, 1);
  // Destroyed by hand, since no form owns this window.
  SDL_DestroyWindow(Raw);
}

TEST_F(Window, AnExceptionFromAHandlerIsShownAndTheLoopGoesOn) {
  ASSERT_TRUE(Application().VideoAvailable()) << LastError();
  TRecordingForm Form(nullptr);
  ASSERT_TRUE(Form.CreateHandle("Form", 0, 0, 64, 48, 0));
  int Calls = 0;
  SDL_Event Key = KeyEvent(Form.WindowID());
  SDL_PushEvent(&Key);
  PostCall(&Increment, &Calls);
  PostCall(&TerminateApplication, nullptr);
  // Done = false keeps the loop serving the queue instead of waiting.
  Application().OnIdle = [](TObject*, bool& Done) { Done = false; };
  Application().Run();
  // The throwing key handler did not stop the posted calls after it.
  EXPECT_EQ(Calls, 1);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "handler failed");
}

TEST_F(Window, CloseHidesOrFreesAsOnCloseSays) {
  ASSERT_TRUE(Application().VideoAvailable()) << LastError();
  bool Freed = false;
  auto* Form = new TRecordingForm(nullptr);
  Form->Freed = &Freed;
  ASSERT_TRUE(Form->CreateHandle("Form", 0, 0, 64, 48, 0));
  Form->Show();
  EXPECT_TRUE(Form->Visible());
  SDL_Event Close = WindowEvent(Form->WindowID(), SDL_WINDOWEVENT_CLOSE);
  SDL_PushEvent(&Close);
  Application().ProcessMessages();
  // By default a close event from the window hides the form without freeing it.
  EXPECT_FALSE(Form->Visible());

  Form->Show();
  Form->OnClose = [](TObject*, TCloseAction& Action) { Action = TCloseAction::caNone; };
  Form->Close();
  // caNone keeps the form shown.
  EXPECT_TRUE(Form->Visible());

  Form->OnClose = [](TObject*, TCloseAction& Action) { Action = TCloseAction::caFree; };
  Form->Close();
  EXPECT_FALSE(Freed);  // not while its own handling runs
  Application().ProcessMessages();
  // The form is freed by the next pump, not inside Close.
  EXPECT_TRUE(Freed);
}

TEST_F(Window, AReleasedFormLeavesItsOwner) {
  TComponent Owner(nullptr);
  auto* Form = NewComponent<TForm>(&Owner);
  Form->Release();
  // Release defers the freeing; the owner still lists the form until the pump runs.
  EXPECT_EQ(Owner.ComponentCount(), 1);
  Application().ProcessMessages();
  EXPECT_EQ(Owner.ComponentCount(), 0);
}

TEST_F(Window, AFormWithoutAWindowKeepsItsState) {
  TForm Form(nullptr);
  Form.SetCaption("No window");
  Form.SetClientSize(320, 200);
  Form.Show();
  // Without CreateHandle there is no window, yet caption, client size and visibility are still
  // kept.
  EXPECT_EQ(Form.Handle(), nullptr);
  EXPECT_EQ(Form.WindowID(), 0u);
  EXPECT_TRUE(Form.Visible());
  EXPECT_EQ(Form.ClientWidth(), 320);
  EXPECT_EQ(Form.Caption(), "No window");
}

}  // namespace
}  // namespace zelvo
