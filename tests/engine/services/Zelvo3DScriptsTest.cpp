// The engine's script list: scripts from files and from map blocks, run once and then every frame,
// their failures, starting and stopping, and deleting scripts, also from inside their own code.
#include "engine/services/Zelvo3DScripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "engine/core/Zelvo3DLog.h"

namespace zelvo {
namespace {

using Lines = std::vector<std::string>;

// A map's "{?SCRIPT" block of the source lines, with the empty line its end line follows.
std::string Block(const std::string& Name, const std::string& Kind, const Lines& Source) {
  std::string Text = "{?SCRIPT\r\n" + Name + "\r\n" + Kind + "\r\n";
  for (const std::string& Line : Source) Text += Line + "\r\n";
  return Text + "\r\nEND}\r\n";
}

// A RUN that notes its name and frame time and keeps running for Frames frames.
Lines Counter(const std::string& Name, int Frames) {
  return {"var Frames: Integer;",
          "function Run(LagCount : single): Longint;",
          "begin",
          "  Frames := Frames + 1;",
          "  Note('" + Name + " ' + FloatToStr(LagCount));",
          "  if Frames < " + std::to_string(Frames) + " then Result := 1 else Result := 0;",
          "end;",
          "begin",
          "  Note('" + Name + " main');",
          "end."};
}

class ScriptListTest : public ::testing::Test {
protected:
  void SetUp() override { Zelvo3DLogForm = &Log; }
  void TearDown() override { Zelvo3DLogForm = nullptr; }

  // Gives every script of the list, when it compiles, the test's functions besides the engine's:
  // Note(s) records s, ClearMap deletes the map scripts as a scene clear does, DeleteScript(s)
  // deletes the last script named s, LoadMap(s) loads a map of one level script named s.
  void Instrument() {
    for (const auto& Script : List.Scripts) Instrument(*Script);
  }
  void Instrument(TZelvo3D_Script& Script) {
    auto Engine = Script.Component->OnCompile;
    Script.Component->OnCompile = [this, Engine](TScriptComponent* Sender) {
      Engine(Sender);
      Sender->AddFunction("procedure Note(s: string);", [this](TScriptCall& C) { Notes.push_back(C.String(0)); });
      Sender->AddFunction("procedure ClearMap;", [this](TScriptCall&) { List.DeleteMapScripts(false); });
      Sender->AddFunction("procedure DeleteScript(s: string);",
                          [this](TScriptCall& C) { List.Delete(List.IndexOfName(C.String(0))); });
      Sender->AddFunction("procedure LoadMap(s: string);", [this](TScriptCall& C) {
        List.LoadMapBlock(Block(C.String(0), "levelscript", Counter(C.String(0), 100)));
        Instrument();
        List.StartMapScripts();
      });
    };
  }
  // A new script of the list, instrumented, loaded from a file of the data folder.
  TZelvo3D_Script& FromFile(const std::string& Name, const std::string& FileName, bool Main, bool* Loaded = nullptr) {
    TZelvo3D_Script& Script = *List.Items(List.Add(Name));
    Instrument(Script);
    const bool Result = Script.LoadFromFile(FileName, Main);
    if (Loaded) *Loaded = Result;
    return Script;
  }
  std::string Write(const std::string& Relative, const Lines& Source) {
    std::string Text;
    for (const std::string& Line : Source) Text += Line + "\r\n";
    return Folder.Write(Relative, Text);
  }
  Lines Names() const {
    Lines Result;
    for (const auto& Script : List.Scripts) Result.push_back(Script->Name);
    return Result;
  }

  TTempFolder Folder;
  TZelvo3DLogForm Log;
  TZelvo3D_ScriptList List{nullptr, Folder.Path + "/"};
  Lines Notes;
};

TEST_F(ScriptListTest, AScriptFileOverTheBoundIsNotReadAndSaysItsSize) {
  Folder.Sparse("Scripts/Huge.pas", kMaxScriptFileBytes + 1);
  bool Loaded = true;
  FromFile("Huge", "Scripts\\Huge.pas", false, &Loaded);
  EXPECT_FALSE(Loaded);
  EXPECT_EQ(Log.Lines(), (Lines{"ERROR> Cannot read script file \"Scripts\\Huge.pas\": the file is 16777217 bytes, more "
                                "than the 16777216 such a file may have"}));
}

TEST_F(ScriptListTest, AScriptFromAFileRunsOnceThenEveryFrameWithTheFrameTime) {
  Write("Scripts/Count.pas", Counter("Count", 3));
  bool Loaded = false;
  TZelvo3D_Script& Script = FromFile("Counter", "scripts\\count.pas", false, &Loaded);
  EXPECT_TRUE(Loaded);
  EXPECT_EQ(Log.Lines(), (Lines{"LOG> Script loaded: scripts\\count.pas"}));
  EXPECT_EQ(Notes, (Lines{"Count main"}));
  EXPECT_EQ(Script.Kind, skLevel);
  EXPECT_EQ(Script.Status, ssRunning);
  EXPECT_TRUE(Script.HasRun);

  for (float T : {0.25f, 0.5f, 0.125f, 1.0f}) List.Update(T);
  // The third call returned 0: the fourth frame called nothing.
  EXPECT_EQ(Notes, (Lines{"Count main", "Count 0.25", "Count 0.5", "Count 0.125"}));
  EXPECT_EQ(Script.Status, ssStopped);
  // Started again, it runs from the next frame on, without its main block.
  Script.Start();
  List.Update(2.0f);
  EXPECT_EQ(Notes.back(), "Count 2");
  EXPECT_EQ(Notes.size(), 5u);
}

TEST_F(ScriptListTest, AMissingFileLoadsNothingAndAScriptWithoutRunStaysRunning) {
  bool Loaded = true;
  TZelvo3D_Script& Missing = FromFile("Missing", "Scripts\\None.pas", true, &Loaded);
  EXPECT_FALSE(Loaded);
  EXPECT_TRUE(Log.Lines().empty());
  EXPECT_EQ(Missing.Status, ssLoaded);
  EXPECT_EQ(Missing.Kind, skMap);
  EXPECT_TRUE(Missing.Execute());  // not compiled: nothing runs
  EXPECT_TRUE(Notes.empty());

  Write("Once.pas", {"begin", "  Note('once');", "end."});
  TZelvo3D_Script& Once = FromFile("Once", "Once.pas", true, &Loaded);
  EXPECT_TRUE(Loaded);
  EXPECT_EQ(Once.Kind, skMain);
  EXPECT_FALSE(Once.HasRun);
  List.Update(0.1f);
  List.Update(0.1f);
  EXPECT_EQ(Notes, (Lines{"once"}));
  EXPECT_EQ(Once.Status, ssRunning);
}

TEST_F(ScriptListTest, MapBlocksGiveScriptsThatStartAfterTheLoadByTheirKind) {
  struct TCase {
    std::string Kind;
    TZelvo3D_ScriptKind Expected;
  };
  const TCase Kinds[] = {{"LevelScript", skLevel}, {"levelscript", skLevel}, {"level script", skMap}, {"Trigger", skMap}};
  for (const TCase& Case : Kinds) List.LoadMapBlock(Block(Case.Kind, Case.Kind, Counter(Case.Kind, 100)));
  // Too short for a script: three or four lines.
  List.LoadMapBlock("{?SCRIPT\r\nShort\r\nEND}\r\n");
  List.LoadMapBlock("{?SCRIPT\r\nShort\r\nlevelscript\r\nEND}\r\n");
  // Five lines give an empty source: the line before the end line is not source, whatever it holds.
  List.LoadMapBlock("{?SCRIPT\r\nEmpty\r\nmap\r\nbegin end.\r\nEND}\r\n");
  ASSERT_EQ(Names(), (Lines{"LevelScript", "levelscript", "level script", "Trigger", "Empty"}));
  for (size_t I = 0; I < std::size(Kinds); ++I) {
    EXPECT_EQ(List.Items(static_cast<int>(I))->Kind, Kinds[I].Expected) << Kinds[I].Kind;
    EXPECT_EQ(List.Items(static_cast<int>(I))->Component->Script(), Counter(Kinds[I].Kind, 100));
  }
  EXPECT_TRUE(List.Items(4)->Component->Script().empty());

  Instrument();
  List.StartMapScripts();
  const TZelvo3D_ScriptStatus After[] = {ssRunning, ssRunning, ssCompiled, ssCompiled, ssLoaded};
  for (int I = 0; I < List.Count(); ++I) EXPECT_EQ(List.Items(I)->Status, After[I]) << List.Items(I)->Name;
  List.Update(0.5f);
  EXPECT_EQ(Notes, (Lines{"LevelScript main", "levelscript main", "LevelScript 0.5", "levelscript 0.5"}));
  // The empty source does not compile, and says why.
  ASSERT_EQ(Log.Lines().size(), 1u);
  EXPECT_EQ(Log.Lines()[0].rfind("LOG> Error in script: ", 0), 0u) << Log.Lines()[0];
}

TEST_F(ScriptListTest, AFailingScriptIsLoggedWithItsMessageAndTheOthersRunOn) {
  Lines FailsInRun = Counter("Late", 100);
  FailsInRun[5] = "  if Frames = 2 then Result := 1 div (Frames - 2) else Result := 1;";
  List.LoadMapBlock(Block("Syntax", "levelscript", {"begin", "  Note('x')", "  Note('y');", "end."}));
  List.LoadMapBlock(Block("Main", "levelscript", {"var Z: Integer;", "begin", "  Note('before');", "  Z := 1 div Z;", "end."}));
  List.LoadMapBlock(Block("Late", "levelscript", FailsInRun));
  List.LoadMapBlock(Block("Good", "levelscript", Counter("Good", 100)));
  Instrument();
  List.StartMapScripts();

  const Lines Start = Log.Lines();
  ASSERT_EQ(Start.size(), 3u);
  EXPECT_EQ(Start[0], "LOG> Error in script: line 3, column 3: ';' expected but identifier 'Note' found") << Start[0];
  EXPECT_EQ(Start[1], "ERROR> Runtime error in script \"Main\"");
  EXPECT_EQ(Start[2], "ERROR> line 4, column 10: division by zero") << Start[2];
  EXPECT_EQ(List.Items(0)->Status, ssLoaded);
  EXPECT_EQ(List.Items(1)->Status, ssRuntimeError);
  List.Items(1)->Start();  // not until compiled anew
  EXPECT_EQ(List.Items(1)->Status, ssRuntimeError);

  for (int Frame = 0; Frame < 3; ++Frame) List.Update(1);
  EXPECT_EQ(Notes, (Lines{"before", "Late main", "Good main", "Late 1", "Good 1", "Late 1", "Good 1", "Good 1"}));
  ASSERT_EQ(Log.Lines().size(), 5u);
  EXPECT_EQ(Log.Lines()[3], "ERROR> Runtime error in script \"Late\"");
  EXPECT_NE(Log.Lines()[4].find("division by zero"), std::string::npos) << Log.Lines()[4];
  EXPECT_EQ(List.Items(2)->Status, ssRuntimeError);
  EXPECT_EQ(List.Items(3)->Status, ssRunning);
}

TEST_F(ScriptListTest, NamesIdentitiesAndDeletingKeepTheOrderOfTheRest) {
  Write("Main.pas", {"begin end."});
  for (const char* Name : {"A", "Twin", "B"}) List.LoadMapBlock(Block(Name, "map", {"begin end."}));
  FromFile("M1", "Main.pas", true);
  FromFile("M2", "Main.pas", true);
  for (const char* Name : {"Twin", "C"}) List.LoadMapBlock(Block(Name, "levelscript", {"begin end."}));
  FromFile("Level", "Main.pas", false);
  FromFile("M3", "Main.pas", true);
  EXPECT_EQ(List.IndexOfName("Twin"), 5);
  EXPECT_EQ(List.IndexOfName("twin"), -1);
  for (int I = 0; I < List.Count(); ++I) {
    const int32_t ID = List.Items(I)->GetID();
    EXPECT_TRUE(ID >= 0 && ID < 999999) << ID;
    for (int J = 0; J < I; ++J) EXPECT_NE(List.Items(J)->GetID(), ID);
  }
  List.Delete(1);
  EXPECT_EQ(Names(), (Lines{"A", "B", "M1", "M2", "Twin", "C", "Level", "M3"}));
  // A scene clear keeps the main scripts, also side by side, and deletes every other one.
  List.DeleteMapScripts(false);
  EXPECT_EQ(Names(), (Lines{"M1", "M2", "M3"}));
  List.DeleteMapScripts(true);
  EXPECT_EQ(List.Count(), 0);
}

TEST_F(ScriptListTest, AClearedScriptRunsToTheEndOfItsCodeAndADeletedOneEndsThere) {
  struct TCase {
    std::string Call;  // what the script calls in its second frame, or in its main block
    Lines Notes;       // from the second frame on
    Lines Names;       // after it
    Lines EarlyNotes;  // from the main block that calls it
  };
  const TCase Cases[] = {
      {"ClearMap", {"after", "Keeper 1"}, {"Keeper"}, {"early after"}},
      {"DeleteScript('Self')", {"Next 1", "Keeper 1"}, {"Next", "Keeper"}, {}},
  };
  Write("Keeper.pas", Counter("Keeper", 100));
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Call);
    List.DeleteMapScripts(true);
    Notes.clear();
    List.LoadMapBlock(Block("Self", "levelscript",
                            {"var Frames: Integer;",
                             "function Run(LagCount : single): Longint;",
                             "begin",
                             "  Frames := Frames + 1;",
                             "  if Frames = 2 then begin " + Case.Call + "; Note('after'); end;",
                             "  Result := 1;",
                             "end;",
                             "begin end."}));
    List.LoadMapBlock(Block("Next", "levelscript", Counter("Next", 100)));
    Instrument();
    FromFile("Keeper", "Keeper.pas", true);
    List.StartMapScripts();
    List.Update(1);
    Notes.clear();
    List.Update(1);
    EXPECT_EQ(Notes, Case.Notes);
    EXPECT_EQ(Names(), Case.Names);
    // Out of the list, it is called no more.
    Notes.clear();
    List.Update(1);
    EXPECT_EQ(Notes, Case.Names.size() == 1 ? Lines({"Keeper 1"}) : Lines({"Next 1", "Keeper 1"}));

    // From inside a main block too.
    Notes.clear();
    List.LoadMapBlock(Block("Self", "levelscript", {"begin", "  " + Case.Call + ";", "  Note('early after');", "end."}));
    Instrument();
    List.StartMapScripts();
    EXPECT_EQ(Notes, Case.EarlyNotes);
    EXPECT_EQ(Names(), Case.Names);
  }
}

TEST_F(ScriptListTest, AMainBlockThatLoadsAMapStillRunsEveryFrame) {
  Lines Loader = Counter("Loader", 100);
  Loader[8] = "  LoadMap('Loaded');";
  List.LoadMapBlock(Block("Loader", "levelscript", Loader));
  Instrument();
  List.StartMapScripts();
  EXPECT_TRUE(Log.Lines().empty());
  List.Update(1);
  EXPECT_EQ(Notes, (Lines{"Loaded main", "Loader 1", "Loaded 1"}));
}

}  // namespace
}  // namespace zelvo
