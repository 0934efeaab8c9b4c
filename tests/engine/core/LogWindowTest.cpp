/*
 * Drives the log form through a real SDL window by pushing synthetic text, key, mouse and window
 * events and pumping the application's message loop. Before each test the fixture starts the
 * application, makes the form the global log target and gives it a console; teardown undoes this
 * in reverse. The tests cover typing and running console commands and hiding the window by its
 * close box and its Close button. They also cover the dummy video driver, where no window can be
 * made: the failure is logged and the form's model keeps working.
 */
#include "engine/core/Zelvo3DLogWindow.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tests/support/KeepLibrariesLoaded.h"
#include "engine/core/Zelvo3DLog.h"
#include "platform/os/Forms.h"

namespace zelvo {
namespace {

// Drains the queue a few times over: each redraw may ask for one more.
void Pump() {
  // Eight rounds with a 1 ms pause give SDL time to deliver events pushed between rounds.
  for (int I = 0; I < 8; ++I) {
    Application().ProcessMessages();
    SDL_Delay(1);
  }
}

// The event is taken by value; SDL_PushEvent copies it into the queue.
void Push(SDL_Event Event) { SDL_PushEvent(&Event); }

SDL_Event Typed(uint32_t Window, const char* Text) {
  // The event is zeroed and strncpy stops one byte short, so the text stays null-terminated
  // however long Text is.
  SDL_Event Event{};
  Event.type = SDL_TEXTINPUT;
  Event.text.windowID = Window;
  std::strncpy(Event.text.text, Text, sizeof Event.text.text - 1);
  return Event;
}

SDL_Event Key(uint32_t Window, uint32_t Type, SDL_Scancode Code, SDL_Keycode Sym) {
  SDL_Event Event{};
  Event.type = Type;
  Event.key.windowID = Window;
  // The state must agree with the event type: pressed for key down, released for key up.
  Event.key.state = Type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  Event.key.keysym.scancode = Code;
  Event.key.keysym.sym = Sym;
  return Event;
}

SDL_Event Mouse(uint32_t Window, uint32_t Type, int X, int Y) {
  SDL_Event Event{};
  Event.type = Type;
  // Motion and button events use different union members, so the window and position are written
  // into the one matching Type.
  if (Type == SDL_MOUSEMOTION) {
    Event.motion.windowID = Window;
    Event.motion.x = X;
    Event.motion.y = Y;
  } else {
    Event.button.windowID = Window;
    // Always a single click of the left button.
    Event.button.button = SDL_BUTTON_LEFT;
    Event.button.state = Type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    Event.button.clicks = 1;
    Event.button.x = X;
    Event.button.y = Y;
  }
  return Event;
}

bool Hidden(const TZelvo3DLogForm& Form) {
  // Reads the real SDL window flag rather than the form's Visible, so tests can check that the
  // window followed the model.
  return (SDL_GetWindowFlags(Form.Window()->Handle()) & SDL_WINDOW_HIDDEN) != 0;
}

class LogWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Application().Initialize()) << LastError();
    // Drop events queued by earlier tests so each test sees only its own.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    Form = std::make_unique<TZelvo3DLogForm>();
    Zelvo3DLogForm = Form.get();
    // A console is needed before Enter on the command line runs anything.
    Form->CreateConsole();
  }
  void TearDown() override {
    // KeepLibrariesLoaded is called before the form is destroyed; the queue is then pumped so
    // pending events drain before Finalize.
    KeepLibrariesLoaded();
    Form.reset();
    Pump();
    Application().Finalize();
  }
  std::unique_ptr<TZelvo3DLogForm> Form;
};

TEST_F(LogWindowTest, ACommandTypedIntoTheWindowRunsAndTheWindowCloses) {
  std::string Heard;
  // The handler receives the text after the command name; WriteLog reaches this form through the
  // global set in SetUp.
  Form->GetConsole()->RegisterCommand("greet", "greet <name>", [&](const std::string&, const std::string& Params) {
    Heard = Params;
    WriteLog("hello " + Params);
  });
  Form->CreateWindowHandle();
  // On failure the message shows the last log line, where a window failure is reported.
  ASSERT_NE(Form->Window(), nullptr) << (Form->Lines().empty() ? "" : Form->Lines().back());
  EXPECT_TRUE(Hidden(*Form));  // made hidden, shown only on request
  EXPECT_EQ(Form->Window()->Caption(), "Zelvo3D Log");

  Form->Show();
  Pump();
  EXPECT_FALSE(Hidden(*Form));
  const uint32_t ID = Form->Window()->WindowID();
  // Typed text goes into the command line, Edit1, while the window has focus.
  Push(Typed(ID, "greet world"));
  Pump();
  EXPECT_EQ(Form->Edit1, "greet world");
  // A key down and up of Return run the line and clear it.
  Push(Key(ID, SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN));
  Push(Key(ID, SDL_KEYUP, SDL_SCANCODE_RETURN, SDLK_RETURN));
  Pump();
  EXPECT_EQ(Heard, "world");
  EXPECT_EQ(Form->Lines().back(), "LOG> hello world");
  EXPECT_EQ(Form->LastLogCaption(), "Last log: LOG> hello world");
  EXPECT_EQ(Form->Edit1, "");

  // The command line keeps the focus for the next command.
  Push(Typed(ID, "help"));
  Push(Key(ID, SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN));
  Push(Key(ID, SDL_KEYUP, SDL_SCANCODE_RETURN, SDLK_RETURN));
  Pump();
  const auto& Lines = Form->Lines();
  // The help output includes its header line, and the test expects it to end with the registered
  // greet command.
  EXPECT_NE(std::find(Lines.begin(), Lines.end(), "LOG> -- Zelvo3D Console help --"), Lines.end());
  EXPECT_EQ(Lines.back(), "LOG> greet");

  // The close box hides the window.
  SDL_Event Close{};
  // A synthetic close request addressed to this window.
  Close.type = SDL_WINDOWEVENT;
  Close.window.windowID = ID;
  Close.window.event = SDL_WINDOWEVENT_CLOSE;
  Push(Close);
  Pump();
  EXPECT_FALSE(Form->Visible());
  EXPECT_TRUE(Hidden(*Form));
}

TEST_F(LogWindowTest, TheCloseButtonHidesTheWindow) {
  Form->CreateWindowHandle();
  ASSERT_NE(Form->Window(), nullptr);
  Form->Log("a line");
  Form->Show();
  Pump();
  const uint32_t ID = Form->Window()->WindowID();
  // The button sits at the bottom right: 75 x 25, 19 pixels from the right, 21 from the bottom.
  const int X = Form->Window()->ClientWidth() - 19 - 37, Y = Form->Window()->ClientHeight() - 21 - 12;
  // A move, a press and a release, each pumped in turn, make one full click.
  Push(Mouse(ID, SDL_MOUSEMOTION, X, Y));
  Pump();
  Push(Mouse(ID, SDL_MOUSEBUTTONDOWN, X, Y));
  Pump();
  Push(Mouse(ID, SDL_MOUSEBUTTONUP, X, Y));
  Pump();
  EXPECT_FALSE(Form->Visible());
  EXPECT_TRUE(Hidden(*Form));
  // Showing again makes the real window reappear.
  Form->Show();
  Pump();
  EXPECT_FALSE(Hidden(*Form));
}

TEST_F(LogWindowTest, WithoutOpenGlTheFailureIsLoggedAndTheModelWorksOn) {
  // The application is finalized first so Initialize reads the new SDL_VIDEODRIVER.
  Application().Finalize();
  const char* Was = std::getenv("SDL_VIDEODRIVER");
  const std::string Saved = Was ? Was : "";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  Application().Initialize();
  Form->CreateWindowHandle();
  // The variable is put back as soon as the window attempt is over, so later tests get the usual
  // driver.
  if (Was) setenv("SDL_VIDEODRIVER", Saved.c_str(), 1);
  else unsetenv("SDL_VIDEODRIVER");
  EXPECT_EQ(Form->Window(), nullptr);
  ASSERT_EQ(Form->Lines().size(), 1u);
  // rfind with position 0 only matches at the start, so this checks the prefix of the single ERROR
  // line.
  EXPECT_EQ(Form->Lines()[0].rfind("ERROR> The log window cannot be shown: ", 0), 0u) << Form->Lines()[0];
  Form->Show();
  Form->Edit1 = "pwd";
  char Enter = 13;
  // Without a window the command line still runs on the console.
  Form->Edit1KeyPress(Enter);
  EXPECT_EQ(Form->Lines().back(), "LOG> ");
}

}  // namespace
}  // namespace zelvo
