/*
 * Tests how the engine's input object maps named actions to key, mouse and joystick codes. A
 * fixture builds the object on the hidden window and points the engine's log at its own form. It
 * also drives frames by pumping window events before each Update. The tests cover the Down,
 * Pressed and Value answers across frames and the record list behind Bind, IndexOf and the delete
 * calls. They also check the names KeyName gives codes and the log lines DumpBindings writes.
 */
#include "engine/services/Zelvo3DInput.h"

#include <climits>

#include "tests/support/InputFixture.h"
#include "engine/core/Zelvo3DLog.h"
#include "engine/ostrel/OstrelInput.h"

namespace zelvo {
namespace {

using Lines = std::vector<std::string>;

// The engine's input object on the hidden window, with the log form the engine writes to.
class BindingTest : public InputFixture {
protected:
  // The log form is set before the input object exists, so anything the object logs lands in Log.
  // TearDown undoes the steps in reverse order.
  void SetUp() override {
    InputFixture::SetUp();
    Zelvo3DLogForm = &Log;
    Input = std::make_unique<TZelvo3D_Input>(Form.get());
  }
  void TearDown() override {
    Input.reset();
    Zelvo3DLogForm = nullptr;
    InputFixture::TearDown();
  }
  // Events are pumped first, so the Update that follows sees this frame's key and button changes.
  void Frame() {
    Pump();
    Input->Update();
  }
  // GetInput's answer, with outputs that start as markers.
  struct TAnswer {
    bool Down;
    int32_t Value;
    bool Pressed;
  };
  TAnswer Get(const std::string& Action) {
    // The -99 and true markers show whether GetInput wrote its outputs; an unbound action leaves
    // them as they were.
    TAnswer A{false, -99, true};
    A.Down = Input->GetInput(Action, A.Value, A.Pressed);
    return A;
  }

  TZelvo3DLogForm Log;
  std::unique_ptr<TZelvo3D_Input> Input;
};

TEST_F(BindingTest, ABoundKeyIsHeldPressedForOneFrameAndReleased) {
  Log.DebugEnabled = true;
  Input->Initialize();
  EXPECT_EQ(Log.Lines(), (Lines{"DEBUG> Input: You have 1 joystick(s) plugged in"}));
  EXPECT_TRUE(Input->Input->Mouse()->Enabled());
  EXPECT_TRUE(Input->Input->Joystick()->Enabled());
  Focus(true);
  // Select takes space's ASCII code through ASCIIToKey. Click takes 2057, which the KeyName cases
  // below name "Mouse button 1".
  Input->Bind("Select", TZelvo3D_Input::ASCIIToKey(32));
  Input->Bind("Click", 2057);
  Key(true, SDL_SCANCODE_SPACE);
  Button(true, SDL_BUTTON_LEFT);
  // With the key and button held, Pressed is true only in the first of three frames, while Down
  // stays true in all of them.
  const bool Pressed[] = {true, false, false};
  for (bool P : Pressed) {
    Frame();
    for (const char* Action : {"Select", "Click"}) {
      const TAnswer A = Get(Action);
      EXPECT_TRUE(A.Down) << Action;
      EXPECT_EQ(A.Pressed, P) << Action;
      EXPECT_EQ(A.Value, 0) << Action;
    }
  }
  // Releasing space clears only Select; Click's button is still held, so it stays down.
  Key(false, SDL_SCANCODE_SPACE);
  Frame();
  EXPECT_FALSE(Get("Select").Down);
  EXPECT_FALSE(Get("Select").Pressed);
  EXPECT_TRUE(Get("Click").Down);
}

TEST_F(BindingTest, AFrameThatDoesNotPollLeavesNoPressBehind) {
  Input->Initialize();
  Focus(true);
  Input->Bind("Select", 57);
  Key(true, SDL_SCANCODE_SPACE);
  Frame();
  ASSERT_TRUE(Get("Select").Pressed);
  Input->ClearPressed();  // the engine skipped its frame
  EXPECT_TRUE(Get("Select").Down);
  EXPECT_FALSE(Get("Select").Pressed);
}

TEST_F(BindingTest, BindingAgainReusesTheRecordAndKeepsDown) {
  EXPECT_EQ(Input->Bind("A", 30), 0);
  EXPECT_EQ(Input->Bind("Fire", 57), 1);
  // Sets the record's state directly in the shared InputBindings list, to show what a rebind
  // keeps.
  InputBindings[1].Down = true;
  InputBindings[1].Pressed = true;
  InputBindings[1].Value = 5;
  // Rebinding an existing name returns its index and changes only the code, with Down kept. The
  // later Get shows Pressed false and Value 0 on the reused record.
  EXPECT_EQ(Input->Bind("Fire", 28), 1);
  EXPECT_EQ(Input->Count(), 2);
  EXPECT_EQ(InputBindings[1].Code, 28);
  const TAnswer A = Get("Fire");
  EXPECT_TRUE(A.Down);
  EXPECT_FALSE(A.Pressed);
  EXPECT_EQ(A.Value, 0);
  EXPECT_EQ(Input->Bind("fire", 29), 2);  // names are compared exactly
  EXPECT_EQ(Input->IndexOf("fire"), 2);
  EXPECT_EQ(Input->IndexOf("FIRE"), -1);
  // Even INT32_MIN is taken as a code and given the next index.
  EXPECT_EQ(Input->Bind("Any", INT32_MIN), 3);
}

TEST_F(BindingTest, AnActionWithoutABindingLeavesTheOutputsAlone) {
  Input->Bind("Fire", 57);
  const TAnswer A = Get("Jump");
  EXPECT_FALSE(A.Down);
  EXPECT_EQ(A.Value, -99);
  EXPECT_TRUE(A.Pressed);
  // Deleting a name that has no binding changes nothing.
  Input->DeleteBinding("Jump");
  EXPECT_EQ(Input->Count(), 1);
}

TEST_F(BindingTest, DeletingMovesTheLaterBindingsDown) {
  for (const char* Name : {"A", "Fire", "B"}) Input->Bind(Name, 1);
  Input->DeleteBinding("Fire");
  EXPECT_EQ(Input->IndexOf("B"), 1);
  EXPECT_EQ(Input->Count(), 2);
  // Indexes past the end or below zero are ignored.
  Input->DeleteAt(5);
  Input->DeleteAt(-1);
  EXPECT_EQ(Input->Count(), 2);
  Input->DeleteAt(0);
  EXPECT_EQ(Input->IndexOf("B"), 0);
  Input->ClearAll();
  EXPECT_EQ(Input->Count(), 0);
  EXPECT_TRUE(InputBindings.empty());
}

TEST(KeyName, CoversKeysMouseAndTenJoysticks) {
  const struct {
    int32_t Code;
    const char* Name;
  } Cases[] = {
      {200, "Up Arrow"},         {57, "Space"},           {69, ""},              {2057, "Mouse button 1"},
      {2999, ""},                {3000, "Joy 0 btn 0"},   {3032, "Joy 0 btn 32"}, {3033, ""},
      {4005, "Joy 1 btn 5"},     {3103, "Joy 0 POV 3"},   {3104, ""},            {3205, "Joy 0 Axis 5"},
      {3206, ""},                {3300, ""},              {3301, ""},            {12205, "Joy 9 Axis 5"},
      {12100, "Joy 9 POV 0"},    {13000, ""},             {-5, ""},              {INT32_MAX, ""},
  };
  for (const auto& C : Cases) EXPECT_EQ(TZelvo3D_Input::KeyName(C.Code), C.Name) << C.Code;
}

TEST_F(BindingTest, TheDumpListsEveryBindingByName) {
  Input->DumpBindings();
  EXPECT_EQ(Log.Lines(), (Lines{"LOG> --- Key bindings ---", "LOG> Total of 0 bindings!", "LOG> --- End bindings ---"}));
  Log.Clear();
  Input->Bind("Fire", 57);
  Input->Bind("Strafe", 3200);
  // Code 2000 has no name, so the dump quotes an empty string for it.
  Input->Bind("Nothing", 2000);
  Input->DumpBindings();
  EXPECT_EQ(Log.Lines(), (Lines{"LOG> --- Key bindings ---", "LOG> Action \"Fire\" binded to \"Space\"",
                                "LOG> Action \"Strafe\" binded to \"Joy 0 Axis 0\"",
                                "LOG> Action \"Nothing\" binded to \"\"", "LOG> Total of 3 bindings!",
                                "LOG> --- End bindings ---"}));
}

}  // namespace
}  // namespace zelvo
