// Trigger spheres: their line, the sphere test and the scripts a point starts by entering and
// leaving them.
#include "engine/services/Zelvo3DTrigger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Zelvo3DLog.h"
#include "engine/services/Zelvo3DScripts.h"
#include "platform/os/SysUtils.h"

namespace zelvo {
namespace {

using Lines = std::vector<std::string>;

TEST(Trigger, TheLineReadsBackWhatItWrites) {
  TZelvo3D_Trigger Written("T1");
  Written.Position = {1, 0, 2.5f};
  Written.Radius = 2;
  Written.ScriptEnter = "Open";
  Written.ScriptLeave = "Close";
  std::string Line;
  Written.SaveToString(Line);
  // Pos, Radius and Scale are stored in units of 1/100000, so 2.5 is written as 250000 and the
  // default scale of 1 as 100000.
  EXPECT_EQ(Line,
            "Trigger=T1;Pos=(100000,0,250000);Rot=(0,0,0);Scale=(100000,100000,100000);ScriptEnter=Open;"
            "ScriptLeave=Close;TriggerOnce=0;Radius=200000;");
  TZelvo3D_Trigger Read("");
  // The pairs of Line come after the extra ones and overwrite them, so the result writes back
  // exactly Line.
  Read.LoadFromString("Rot=(0,100000,0);TriggerOnce=-1;" + Line);
  std::string Again;
  Read.SaveToString(Again);
  EXPECT_EQ(Again, Line);
  // Without its final ";" the last pair is lost.
  Read.LoadFromString("Radius=50000;TriggerOnce=-1");
  // The Radius pair before it is still read: 50000 gives 0.5.
  EXPECT_EQ(Read.Radius, 0.5f);
  // The trailing -1 is lost, so TriggerOnce keeps the 0 read from Line before.
  EXPECT_FALSE(Read.TriggerOnce);
}

TEST(Trigger, OnlyPointsStrictlyInsideTheRadiusAreContained) {
  struct Case {
    float Radius;
    TZelvo3D_Vector Point;
    bool Inside;
  };
  // The centre is (1,0,2.5) with radius 2. A point 1.9 away is inside, a point exactly 2 away is
  // outside, and with radius 0 even the centre is outside.
  const Case Cases[] = {{2, {1, 0, 2.5f}, true},  {2, {2.9f, 0, 2.5f}, true}, {2, {3, 0, 2.5f}, false},
                        {2, {1, -1, 2.5f}, true}, {0, {1, 0, 2.5f}, false}};
  for (const Case& C : Cases) {
    TZelvo3D_Trigger Trigger("T");
    Trigger.Position = {1, 0, 2.5f};
    Trigger.Radius = C.Radius;
    EXPECT_EQ(Trigger.Contains(C.Point), C.Inside) << C.Radius << " " << C.Point.x << " " << C.Point.y;
  }
}

TEST(TriggerList, NamesAreUniqueAndABlockWithoutItsEndReadsWhatItHas) {
  TZelvo3D_TriggerList List;
  EXPECT_EQ(List.Add("Gate"), 0);
  EXPECT_EQ(List.Add("Gate"), -1);
  // Gate plus two triggers read from the block; the blank line before END} adds nothing.
  EXPECT_TRUE(List.LoadMapBlock("{?TRIGGERS\r\nTrigger=Door;Radius=100000;\r\nRadius=1;\r\n\r\nEND}\r\n"));
  ASSERT_EQ(List.Count(), 3);
  EXPECT_EQ(List.Items(1)->Name, "Door");
  // The line without a Trigger pair still makes a trigger, with a generated name of this prefix.
  EXPECT_EQ(List.Items(2)->Name.rfind("$TriggerCreateFromFile", 0), 0u);
  EXPECT_EQ(List.IndexOfName("Door"), 1);
  // A block without END} returns false, but the line it did read still adds Hall.
  EXPECT_FALSE(List.LoadMapBlock("{?TRIGGERS\r\nTrigger=Hall;\r\n"));
  EXPECT_EQ(List.IndexOfName("Hall"), 3);
  TZelvo3D_Trigger* Kept = List.Items(1);
  List.Delete(1);
  EXPECT_EQ(List.IndexOfName("Door"), -1);
  EXPECT_EQ(Kept->Name, "Door");  // taken out, not freed
  List.Clear();
  EXPECT_EQ(List.Count(), 0);
}

TEST(TriggerList, ANameIsTakenWhileATriggerOfTheListHoldsIt) {
  TZelvo3D_TriggerList List;
  ASSERT_TRUE(List.LoadMapBlock("{?TRIGGERS\r\nTrigger=Door;\r\nTrigger=Hall;\r\nEND}\r\n"));
  // The names their lines gave them are taken.
  EXPECT_EQ(List.Add("Door"), -1);
  EXPECT_EQ(List.Add("Hall"), -1);
  // A line that fails after its name still names the trigger.
  EXPECT_THROW(List.LoadMapBlock("{?TRIGGERS\r\nTrigger=Cellar;Radius=deep;\r\nEND}\r\n"), EConvertError);
  // Door, Hall, and Cellar from the line that threw.
  ASSERT_EQ(List.Count(), 3);
  EXPECT_EQ(List.Add("Cellar"), -1);
  List.Delete(0);
  // Deleting Door frees its name and drops the count to 2, so the new Door goes to index 2.
  EXPECT_EQ(List.Add("Door"), 2);
  EXPECT_EQ(List.Add("Hall"), -1);
  List.Clear();
  // Clear frees every name, and the first Add goes to index 0 again.
  EXPECT_EQ(List.Add("Hall"), 0);
}

// A level script whose RUN notes its name and stops after one frame.
std::string OneFrameScript(const std::string& Name) {
  const Lines Source = {"function Run(LagCount : single): Longint;", "begin", "  Note('" + Name + "');",
                        "  Result := 0;", "end;", "begin", "end."};
  // The block holds the name, then the script kind, then the source, and a blank line before END}.
  std::string Text = "{?SCRIPT\r\n" + Name + "\r\nlevelscript\r\n";
  for (const std::string& Line : Source) Text += Line + "\r\n";
  return Text + "\r\nEND}\r\n";
}

class TriggerScripts : public ::testing::Test {
protected:
  void SetUp() override {
    // The global points at this fixture's Log until TearDown clears it, before Log is destroyed.
    Zelvo3DLogForm = &Log;
    for (const char* Name : {"Open", "Close"}) {
      Scripts.LoadMapBlock(OneFrameScript(Name));
      // The script just loaded is the last one in the list.
      TZelvo3D_Script& Script = *Scripts.Items(Scripts.Count() - 1);
      auto Engine = Script.Component->OnCompile;
      // The engine's own compile handler runs first; then Note is added, which appends its string
      // argument to Notes.
      Script.Component->OnCompile = [this, Engine](TScriptComponent* Sender) {
        Engine(Sender);
        Sender->AddFunction("procedure Note(s: string);", [this](TScriptCall& C) { Notes.push_back(C.String(0)); });
      };
    }
    Scripts.StartMapScripts();
    Frame();  // each runs its one frame and stops
    // That first frame noted "Open" and "Close", which would otherwise show up in the first Visit.
    Notes.clear();
    // Execute finds scripts by name in this list.
    Triggers.SetScriptList(&Scripts);
    TZelvo3D_Trigger& Gate = *Triggers.Items(Triggers.Add("Gate"));
    Gate.Position = {1, 0, 2.5f};
    Gate.Radius = 2;
    Gate.ScriptEnter = "Open";
    Gate.ScriptLeave = "Close";
    TZelvo3D_Trigger& Silent = *Triggers.Items(Triggers.Add("Silent"));
    Silent.Radius = 100;
    // No loaded script has this name, and no expected notes include anything from Silent.
    Silent.ScriptEnter = "Missing";
  }
  void TearDown() override { Zelvo3DLogForm = nullptr; }
  // Moves the point, then lets the started scripts run one frame.
  Lines Visit(const TZelvo3D_Vector& Point, bool Enabled = true) {
    Notes.clear();
    Triggers.Execute(Point, Enabled);
    Frame();
    return Notes;
  }
  // Each frame steps the scripts by 0.1 seconds.
  void Frame() { Scripts.Update(0.1f); }

  TZelvo3DLogForm Log;
  TZelvo3D_ScriptList Scripts{nullptr, "/"};
  TZelvo3D_TriggerList Triggers;
  Lines Notes;
};

TEST_F(TriggerScripts, EnteringStartsTheEnterScriptEveryCallAndLeavingTheLeaveScriptOnce) {
  const TZelvo3D_Vector In{1, 1, 2.5f}, Out{5, 0, 2.5f};
  EXPECT_EQ(Visit(Out), Lines{});
  // With Enabled false nothing starts, and the trigger is not marked as entered.
  EXPECT_EQ(Visit(In, false), Lines{});
  EXPECT_FALSE(Triggers.Items(0)->Inside);
  // Every call inside starts the enter script again, not only the first.
  for (int Call = 0; Call < 3; ++Call) EXPECT_EQ(Visit(In), Lines{"Open"}) << Call;
  EXPECT_TRUE(Triggers.Items(0)->Inside);
  EXPECT_EQ(Visit(Out), Lines{"Close"});
  EXPECT_FALSE(Triggers.Items(0)->Inside);
  // The leave script runs only on the call that crosses out.
  EXPECT_EQ(Visit(Out), Lines{});
}

TEST_F(TriggerScripts, ATriggerMeantOnceActsUntilItHasFired) {
  TZelvo3D_Trigger& Gate = *Triggers.Items(0);
  EXPECT_EQ(Visit({1, 0, 2.5f}), Lines{"Open"});
  // Triggered is set on entering even when TriggerOnce is off, and the trigger keeps acting.
  EXPECT_TRUE(Gate.Triggered);
  EXPECT_EQ(Visit({1, 0, 2.5f}), Lines{"Open"});  // not meant once: it goes on acting
  EXPECT_EQ(Visit({5, 0, 2.5f}), Lines{"Close"});
  // Meant once: one visit, its enter and its leave, then nothing.
  Gate.TriggerOnce = true;
  // Triggered is reset by hand so the once-only trigger can act this visit.
  Gate.Triggered = false;
  EXPECT_EQ(Visit({1, 0, 2.5f}), Lines{"Open"});
  EXPECT_EQ(Visit({1, 0, 2.5f}), Lines{"Open"});
  // While the point stays inside, a once-only trigger keeps starting its enter script and is not
  // yet Triggered.
  EXPECT_FALSE(Gate.Triggered);
  EXPECT_EQ(Visit({5, 0, 2.5f}), Lines{"Close"});
  // Leaving marks it Triggered, so later visits start nothing.
  EXPECT_TRUE(Gate.Triggered);
  EXPECT_FALSE(Gate.Inside);
  EXPECT_EQ(Visit({1, 0, 2.5f}), Lines{});
  EXPECT_EQ(Visit({5, 0, 2.5f}), Lines{});
}

}  // namespace
}  // namespace zelvo
