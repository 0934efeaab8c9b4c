// The engine functions of scripts: their declaration texts, and what each does to the engine's
// scene, input, interface and sound when a script calls it, through a real engine on a device.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/EngineFixture.h"
#include "tests/support/TempFolder.h"
#include "engine/core/Zelvo3DCamera.h"
#include "engine/core/Zelvo3DDummyActor.h"
#include "engine/core/Zelvo3DGeometry.h"
#include "engine/core/Zelvo3DLight.h"
#include "engine/core/Zelvo3DMeshList.h"
#include "engine/core/Zelvo3DParticles.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/ostrel/OstrelSound3D2.h"
#include "engine/services/Zelvo3DGUI.h"
#include "engine/services/Zelvo3DInput.h"
#include "engine/services/Zelvo3DScriptDefs.h"
#include "engine/services/Zelvo3DScripts.h"
#include "engine/services/Zelvo3DSound.h"
#include "tests/platform/script/EngineDeclarations.h"

namespace zelvo {
namespace {

using Lines = std::vector<std::string>;

// A map of the blocks Blocks (each line ended by Break) and one level script whose source is Source.
std::string MapWithScript(const std::string& Name, const Lines& Source, const Lines& Blocks = {},
                          const std::string& Break = "\r\n") {
  // The first line must be this exact version line; the bad-map test shows a shorter one makes the
  // load fail as a wrong version.
  std::string Text = "Zelvo3D v0.9 (DX9.2006)" + Break;
  for (const std::string& Line : Blocks) Text += Line + Break;
  Text += "{?SCRIPT" + Break + Name + Break + "LevelScript" + Break;
  for (const std::string& Line : Source) Text += Line + Break;
  // An empty line and END} close the block. Every line, the last one included, ends with Break.
  return Text + Break + "END}" + Break;
}

// The 1-based line of Text, split as maps are, that is exactly Line; 0 when there is none.
size_t LineOf(const std::string& Text, const std::string& Line) {
  // Splitting the way maps are split keeps the line found in step with the loader's count for each
  // of the three kinds of break.
  const std::vector<std::string> All = BlockLines(Text);
  const auto At = std::find(All.begin(), All.end(), Line);
  // The found index is 0-based, so the first line gives 1; a line not found gives 0.
  return At == All.end() ? 0 : static_cast<size_t>(At - All.begin()) + 1;
}

// The comparison is exact, so values a script sets or reads back must come through unchanged.
bool Equal(const TZelvo3D_Vector& A, const TZelvo3D_Vector& B) { return A.x == B.x && A.y == B.y && A.z == B.z; }

class ScriptDefsTest : public EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The sound file is copied into the data folder before the engine is made with that folder.
    // The Bell sound added later is then found there by its bare name.
    std::filesystem::copy_file(ZELVO_FIXTURES "/api/Sounds/Select.wav", Folder.Folder("Data") + "/Bell.wav");
    TZelvo3D_Engine& E = Make(Folder.Path + "/Data/");
    // The device is 160 by 120 at 32 bits; the interface test passes the same size with its mouse
    // events.
    E.InitDevice(Window->WindowID(), 160, 120, 32);
    // This is set before any map loads. The map tests below expect a loaded map's script to have
    // run by the time the load returns.
    E.ScriptsAfterLoad = true;
  }

  // The scene each script meets: two mesh instances, an emitter, a dummy and a sound at (10, 0, 5).
  void BuildScene() {
    // Clearing first gives every case the same scene. Pawn is instance 0, Rook is instance 1 at
    // (1, 2, 3), and the emitter and the dummy are each at index 0.
    Engine->Clear();
    TZelvo3D_MeshList& Meshes = *Engine->Geometry->MeshList;
    Meshes.AddMeshInfo("Pawn", "", "");
    Meshes.MeshInfos[static_cast<size_t>(Meshes.AddMeshInfo("Rook", "", ""))]->Position = {1, 2, 3};
    Engine->Particles->Add("Spark");
    Engine->Dummies->Add("Mark", 0);
    Engine->Sound->AddInfo("Bell", "Bell.wav", "", 100, MakeVector(10, 0, 5));
    // LoadAll runs after AddInfo so Bell exists in the sound list when a script plays it.
    Engine->Sound->LoadAll();
  }

  // Runs the main block Body (locals x, y, z, i, b, s; V(x, y, z) logs a vector) as the script
  // "T"; the lines it logged, without their prefix.
  Lines Run(const Lines& Body) {
    // Each call adds a script named T. The prologue declares the locals and V, Body follows, and
    // "end." closes the main block.
    TZelvo3D_ScriptList& Scripts = *Engine->Scripts;
    TZelvo3D_Script& Script = *Scripts.Items(Scripts.Add("T"));
    Lines Source = {"var x, y, z: single; i: integer; b: boolean; s: string;", "procedure V(x, y, z: single);",
                    "begin Log(FloatToStr(x) + ' ' + FloatToStr(y) + ' ' + FloatToStr(z)); end;", "begin"};
    Source.insert(Source.end(), Body.begin(), Body.end());
    Source.push_back("end.");
    Script.Component->Script() = Source;
    // Only lines logged after this point are collected, which leaves out the scene build and
    // earlier runs.
    const size_t Before = Log.Lines().size();
    // On failure the last log line, which holds the compiler or runtime message, is printed.
    EXPECT_TRUE(Script.Compile()) << Log.Lines().back();
    EXPECT_TRUE(Script.Execute()) << Log.Lines().back();
    Lines Logged;
    const std::string Prefix = "LOG> (Script T): ";
    for (size_t I = Before; I < Log.Lines().size(); ++I)
      if (Log.Lines()[I].rfind(Prefix, 0) == 0) Logged.push_back(Log.Lines()[I].substr(Prefix.size()));
    return Logged;
  }

  // Writes a file of the engine's data folder, which lies in the temporary folder; its full path.
  std::string Write(const std::string& Relative, const std::string& Text = "") {
    return Folder.Write("Data/" + Relative, Text);
  }

  // There is no range check, so Index must lie within the mesh list.
  TZelvo3D_MeshInfo& Instance(int Index) { return *Engine->Geometry->MeshList->MeshInfos[static_cast<size_t>(Index)]; }

  TTempFolder Folder;
};

// Compiling even an empty script registers the engine functions. The host's declaration texts, in
// order, must equal the table, and the empty script must give no compiler messages.
TEST_F(ScriptDefsTest, EveryFunctionRegistersByItsDeclarationTextInTableOrder) {
  TZelvo3D_Script& Script = *Engine->Scripts->Items(Engine->Scripts->Add("T"));
  Script.Component->Script() = {"begin", "end."};
  ASSERT_TRUE(Script.Compile());
  EXPECT_EQ(Script.Component->CompilerMessageCount(), 0);
  EXPECT_EQ(Script.Component->HostDeclarations(),
            Lines(std::begin(testing::EngineDeclarations), std::end(testing::EngineDeclarations)));
}

// In one case, What names the case in failure traces and Body runs through Run. Logged is the
// exact output expected, and Check, when set, inspects the engine afterwards.
struct TCase {
  const char* What;
  Lines Body;
  Lines Logged;
  std::function<void(TZelvo3D_Engine& E)> Check;
};

TEST_F(ScriptDefsTest, EachFunctionHasItsEffectAndResult) {
  const TCase Cases[] = {
      {"Log", {"Log('hello');"}, {"hello"}, {}},
      {"camera position",
       {"CameraSetPosition(1.5, -2, 3);", "CameraGetPosition(x, y, z);", "V(x, y, z);"},
       {"1.5 -2 3"},
       [](TZelvo3D_Engine& E) {
         // The set values must reach the camera's own fields exactly, not only come back through
         // the getter.
         EXPECT_TRUE(Equal(E.Camera->Position, {1.5f, -2, 3}));
       }},
      {"camera rotation",
       {"CameraSetRotation(0.5, 0.25, -1);", "CameraGetRotation(x, y, z);", "V(x, y, z);"},
       {"0.5 0.25 -1"},
       [](TZelvo3D_Engine& E) {
         EXPECT_TRUE(Equal(E.Camera->Rotation, {0.5f, 0.25f, -1}));
       }},
      {"camera field of view",
       {"CameraSetFOV(60);", "x := 0;", "CameraGetFOV(x);", "Log(FloatToStr(x));"},
       {"60"},
       [](TZelvo3D_Engine& E) { EXPECT_EQ(E.Camera->FOV, 60); }},
      {"binding and its state",
       {"InputBind('Jump', InputMakeKey(65));", "i := 7;", "b := InputGetAction('Jump', i);",
        "if b then Log('down') else Log('up');", "Log(IntToStr(i));", "i := 7;",
        "if InputGetAction('None', i) then Log('down') else Log('up');", "Log(IntToStr(i));"},
       {"up", "0", "up", "7"},
       [](TZelvo3D_Engine& E) {
         // Jump is bound to the code InputMakeKey(65) gives. While unpressed, InputGetAction
         // returns false and sets the var to 0; for the unbound 'None' it leaves the 7 untouched.
         // The stored code equals ASCIIToKey(65).
         const int Index = E.Input->IndexOf("Jump");
         ASSERT_NE(Index, -1);
         EXPECT_EQ(InputBindings[static_cast<size_t>(Index)].Code, TZelvo3D_Input::ASCIIToKey(65));
       }},
      {"bindings to the log, one deleted, then all",
       {"InputBind('Jump', 57);", "InputBind('Duck', 30);", "InputToLog;", "InputToDelete('Jump');",
        "Log(IntToStr(InputMakeKey(65)));"},
       {std::to_string(TZelvo3D_Input::ASCIIToKey(65))},
       [this](TZelvo3D_Engine& E) {
         // InputBind also takes the raw codes 57 and 30. InputToLog writes one line for Jump, and
         // after InputToDelete only Duck is left. InputMakeKey(65) logs the same code
         // ASCIIToKey(65) returns.
         EXPECT_EQ(LinesStartingWith("LOG> Action \"Jump\"").size(), 1u);
         EXPECT_EQ(E.Input->IndexOf("Jump"), -1);
         EXPECT_NE(E.Input->IndexOf("Duck"), -1);
       }},
      {"bindings cleared",
       {"InputBind('Duck', 30);", "InputClear;"},
       {},
       [](TZelvo3D_Engine& E) { EXPECT_EQ(E.Input->Count(), 0); }},
      {"mesh instances",
       {"Log(IntToStr(MeshInfoGetIndex('Rook')) + ' ' + IntToStr(MeshInfoGetIndex('None')));",
        "i := MeshInfoGetIndex('Rook');", "MeshInfoGetPos(i, x, y, z);", "V(x, y, z);", "MeshInfoSetPos(i, 4, 5, 6);",
        "MeshInfoSetRot(i, 0.5, 1, 1.5);", "MeshInfoGetRot(i, x, y, z);", "V(x, y, z);"},
       {"1 -1", "1 2 3", "0.5 1 1.5"},
       [this](TZelvo3D_Engine&) {
         // Rook is index 1 and an unknown name gives -1. Setting Rook's position and rotation
         // leaves Pawn at the origin.
         EXPECT_TRUE(Equal(Instance(1).Position, {4, 5, 6}));
         EXPECT_TRUE(Equal(Instance(1).Rotation, {0.5f, 1, 1.5f}));
         EXPECT_TRUE(Equal(Instance(0).Position, {0, 0, 0}));
       }},
      {"emitters",
       {"i := EmitterGetIndex('Spark');", "Log(IntToStr(i) + ' ' + IntToStr(EmitterGetIndex('None')));",
        "EmitterSetPos(i, -1, 2.5, 8);", "EmitterGetPos(i, x, y, z);", "V(x, y, z);"},
       {"0 -1", "-1 2.5 8"},
       [](TZelvo3D_Engine& E) {
         // The emitter is index 0, and an unknown name gives -1 here as it does for meshes and
         // dummies.
         EXPECT_TRUE(Equal(E.Particles->Items(0)->Position, {-1, 2.5f, 8}));
       }},
      {"dummies",
       {"i := DummyGetIndex('Mark');", "Log(IntToStr(i) + ' ' + IntToStr(DummyGetIndex('None')));",
        "DummySetPos(i, 3, 2, 1);", "DummySetRot(i, 0.25, 0, 2);", "DummyGetPos(i, x, y, z);", "V(x, y, z);",
        "DummyGetRot(i, x, y, z);", "V(x, y, z);"},
       {"0 -1", "3 2 1", "0.25 0 2"},
       [](TZelvo3D_Engine& E) {
         EXPECT_TRUE(Equal(E.Dummies->Items(0)->Position, {3, 2, 1}));
         EXPECT_TRUE(Equal(E.Dummies->Items(0)->Rotation, {0.25f, 0, 2}));
       }},
      {"a window with a button",
       {"GUIAddWindow('W', '', 10, 20, 50, 40, true);", "GUIAddButton('W', 'B', '', 5, 6, 20, 10);",
        "Log(GUIGetText('W', 'B'));", "GUISetText('W', 'B', 'Go');", "Log(GUIGetText('W', 'B'));",
        "Log('[' + GUIGetText('None', 'B') + ']');", "GUISetVisible('W', 'B', false);",
        "if GUIGetVisible('W', 'B') then Log('shown') else Log('hidden');",
        "if GUIGetVisible('W', 'W') then Log('shown') else Log('hidden');",
        "if GUIGetVisible('None', 'W') then Log('shown') else Log('hidden');",
        "Log(IntToStr(GUIGetStatus('W', 'B')));"},
       {"B", "Go", "[]", "hidden", "shown", "hidden", "-1"},
       [](TZelvo3D_Engine& E) {
         // A button's text starts as its name. An unknown window gives empty text and reads as
         // hidden, while asking a window for its own name reads the window's visibility. An
         // unclicked button's status is -1, and the button gets font 0 and text size 4.
         TZelvo3D_GUIPanel* Window = E.GUI->FindWindow("W");
         ASSERT_NE(Window, nullptr);
         EXPECT_EQ(Window->X, 10);
         EXPECT_EQ(Window->Height, 40);
         EXPECT_TRUE(Window->Draggable);
         const TZelvo3D_GUIComponent* Button = Window->FindChild("B");
         ASSERT_NE(dynamic_cast<const TZelvo3D_GUIButton*>(Button), nullptr);
         EXPECT_EQ(Button->Font, 0);
         EXPECT_EQ(Button->TextSize, 4.0f);
         EXPECT_EQ(Button->X, 5);
         EXPECT_EQ(Button->Width, 20);
         EXPECT_FALSE(Button->Visible);
       }},
      {"a window deleted",
       {"GUIAddWindow('W', '', 10, 20, 50, 40, false);", "GUIDeleteWindow('W');"},
       {},
       [](TZelvo3D_Engine& E) { EXPECT_EQ(E.GUI->FindWindow("W"), nullptr); }},
      {"a sound played at the origin",
       {"i := SoundGetIndex('Bell');", "Log(IntToStr(i) + ' ' + IntToStr(SoundGetIndex('None')));",
        "SoundPlayIndex(i);"},
       {"0 -1"},
       [](TZelvo3D_Engine& E) {
         // SoundPlayIndex plays the sound at the origin on x and z, while the sound's stored
         // position stays (10, 0, 5).
         ASSERT_TRUE(E.Sound->Enabled);
         const TSoundListItem* Item = E.Sound->Sound3D->SoundList()->GetItem(E.Sound->Items(0)->SoundIndex);
         EXPECT_TRUE(Item->IsPlaying());
         EXPECT_EQ(Item->SoundPositionX, 0.0f);
         EXPECT_EQ(Item->SoundPositionZ, 0.0f);
         EXPECT_TRUE(Equal(E.Sound->Items(0)->Position, {10, 0, 5}));
       }},
      {"the application asked to end",
       {"SystemTerminate;"},
       {},
       [this](TZelvo3D_Engine&) { EXPECT_EQ(TakeQuitMessages(), 1); }},
  };
  // Every case rebuilds the scene, so no case sees another's changes, and SCOPED_TRACE adds the
  // case name to each failure.
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    BuildScene();
    EXPECT_EQ(Run(Case.Body), Case.Logged);
    if (Case.Check) Case.Check(*Engine);
  }
}

TEST_F(ScriptDefsTest, VarParametersWriteBackIntoLocalsAndGlobals) {
  BuildScene();
  // Pawn's rotation is set directly so that var parameters can read it back.
  Instance(0).Rotation = {0.5f, -0.25f, 2};
  TZelvo3D_ScriptList& Scripts = *Engine->Scripts;
  TZelvo3D_Script& Script = *Scripts.Items(Scripts.Add("T"));
  // The same getter fills the locals of a nested procedure and the globals of the main block. Both
  // must log the rotation, so var writes reach both kinds of variable.
  Script.Component->Script() = {"var gx, gy, gz: single;",
                                "procedure Inner;",
                                "var lx, ly, lz: single;",
                                "begin",
                                "  MeshInfoGetRot(0, lx, ly, lz);",
                                "  Log(FloatToStr(lx) + ' ' + FloatToStr(ly) + ' ' + FloatToStr(lz));",
                                "end;",
                                "begin",
                                "  MeshInfoGetRot(0, gx, gy, gz);",
                                "  Inner;",
                                "  Log(FloatToStr(gx) + ' ' + FloatToStr(gy) + ' ' + FloatToStr(gz));",
                                "end."};
  ASSERT_TRUE(Script.Compile());
  ASSERT_TRUE(Script.Execute());
  EXPECT_EQ(LinesStartingWith("LOG> (Script T): "),
            Lines({"LOG> (Script T): 0.5 -0.25 2", "LOG> (Script T): 0.5 -0.25 2"}));
}

TEST_F(ScriptDefsTest, AnIndexOutsideItsListLeavesVariablesAndObjectsAlone) {
  BuildScene();
  // The indices are -1 and one past the end: 2 for the two meshes, 1 for the single emitter and
  // dummy, 5 for the sound. Getters leave 7 8 9 in place, and setters and plays change nothing.
  const Lines Logged = Run({
      "x := 7; y := 8; z := 9;",
      "MeshInfoGetPos(-1, x, y, z); MeshInfoGetRot(2, x, y, z);",
      "EmitterGetPos(1, x, y, z); DummyGetPos(-1, x, y, z); DummyGetRot(1, x, y, z);",
      "V(x, y, z);",
      "MeshInfoSetPos(-1, 1, 2, 3); MeshInfoSetRot(2, 1, 2, 3);",
      "EmitterSetPos(-1, 1, 2, 3); DummySetPos(1, 1, 2, 3); DummySetRot(-1, 1, 2, 3);",
      "SoundPlayIndex(5); SoundPlayIndex(-1);",
  });
  EXPECT_EQ(Logged, Lines({"7 8 9"}));
  EXPECT_TRUE(Equal(Instance(0).Position, {0, 0, 0}));
  EXPECT_TRUE(Equal(Instance(1).Position, {1, 2, 3}));
  EXPECT_TRUE(Equal(Instance(1).Rotation, {0, 0, 0}));
  EXPECT_TRUE(Equal(Engine->Particles->Items(0)->Position, {0, 0, 0}));
  EXPECT_TRUE(Equal(Engine->Dummies->Items(0)->Position, {0, 0, 0}));
  EXPECT_TRUE(Equal(Engine->Dummies->Items(0)->Rotation, {0, 0, 0}));
}

TEST_F(ScriptDefsTest, AClickedButtonGivesThreeInAnyWindowUntilTheNextInterfacePass) {
  BuildScene();
  Run({"GUIAddWindow('W', '', 0, 0, 50, 50, false);", "GUIAddButton('W', 'B', '', 10, 10, 20, 20);"});
  // A move, then a click, at (30, 30); the last two arguments match the device size. The button
  // was placed at (10, 10) with size 20 in a window at the origin.
  Engine->GUI->MouseEvent(gmMove, 30, 30, 160, 120);
  Engine->GUI->MouseEvent(gmClick, 30, 30, 160, 120);
  // The clicked button answers 3 even when asked under another window's name, while an unknown
  // button answers -1.
  EXPECT_EQ(Run({"Log(IntToStr(GUIGetStatus('W', 'B')) + ' ' + IntToStr(GUIGetStatus('Other', 'B')) + ' ' +",
                 "    IntToStr(GUIGetStatus('W', 'None')));"}),
            Lines({"3 3 -1"}));
  // One full frame passes through the interface, after which the same button answers -1 again.
  ASSERT_TRUE(Engine->BeginFrame());
  Engine->Update(0.02f);
  Engine->EndFrame();
  EXPECT_EQ(Run({"Log(IntToStr(GUIGetStatus('W', 'B')));"}), Lines({"-1"}));
}

TEST_F(ScriptDefsTest, ScriptFilesLoadAsLevelOrMainScriptsAndAMissingOneStaysLoaded) {
  // Hello.pas is loaded both as a level script and as a main script. Both copies run at once and
  // log under the file name as given.
  Write("Scripts/Hello.pas", "begin\r\n  Log('hello');\r\nend.\r\n");
  EXPECT_EQ(Run({"if EngineLoadScript('Scripts\\Hello.pas') then Log('level');",
                 "if EngineLoadMainScript('Scripts\\Hello.pas') then Log('main');",
                 "if not EngineLoadMainScript('Missing.pas') then Log('missing');"}),
            Lines({"level", "main", "missing"}));
  EXPECT_EQ(LinesStartingWith("LOG> (Script Scripts\\Hello.pas): hello").size(), 2u);
  TZelvo3D_ScriptList& Scripts = *Engine->Scripts;
  // There are four scripts: T, the level and the main copy of Hello.pas, and Missing.pas.
  // Missing.pas stays in the list with status ssLoaded although its load returned false.
  ASSERT_EQ(Scripts.Count(), 4);
  EXPECT_EQ(Scripts.Items(1)->Kind, skLevel);
  EXPECT_EQ(Scripts.Items(1)->Status, ssRunning);
  EXPECT_EQ(Scripts.Items(2)->Kind, skMain);
  EXPECT_EQ(Scripts.Items(3)->Name, "Missing.pas");
  EXPECT_EQ(Scripts.Items(3)->Status, ssLoaded);
}

TEST_F(ScriptDefsTest, AScriptOrMapThatLoadsItselfStopsAtTheNestingLimit) {
  // Each file loads itself again: the script from its main block, the map from its level script.
  Write("Again.pas", "begin\r\n  EngineLoadScript('Again.pas');\r\nend.\r\n");
  Write("Again.map", MapWithScript("AgainMap", {"begin", "  EngineLoadMap('Again.map');", "end."}));
  // The outermost loads return true. The chain beneath them stops at the nesting limit with one
  // error per file.
  EXPECT_EQ(Run({"if EngineLoadScript('Again.pas') then Log('script loaded');",
                 "if EngineLoadMap('Again.map') then Log('map loaded');"}),
            Lines({"script loaded", "map loaded"}));
  const Lines TooDeep = LinesStartingWith("ERROR> Loads started by scripts nest too deeply: ");
  EXPECT_EQ(TooDeep, Lines({"ERROR> Loads started by scripts nest too deeply: Again.pas is not loaded",
                            "ERROR> Loads started by scripts nest too deeply: Again.map is not loaded"}));
  int Maps = 0;
  for (const auto& Script : Engine->Scripts->Scripts) Maps += Script->Name == "AgainMap";
  // Counted by name, 16 copies of the map's level script are left in the list.
  EXPECT_EQ(Maps, 16);
}

TEST_F(ScriptDefsTest, AScriptThatClearsTheSceneAndLoadsTheNextMapLeavesThatMapAndWhatItMadeAfter) {
  Write("Maps/Next.map", MapWithScript("Next", {"begin", "  Log('next');", "end."}, {"{?LIGHTS", "Light=Next;", "END}"}));
  // The change runs from inside the running script: it clears the scene, loads the next map, fails
  // on a missing one, then adds a window.
  const Lines Change = {"  EngineClear;", "  if EngineLoadMap('Maps\\Next.map') then Log('loaded');",
                        "  if not EngineLoadMap('Maps\\None.map') then Log('missing');",
                        "  GUIAddWindow('After', '', 0, 0, 10, 10, false);"};
  // The change once from RUN, which keeps running; or from the main block.
  Lines FromRun = {"var Done: boolean;", "function Run(LagCount : single): Longint;", "begin",
                   "  Log('run');", "  if not Done then begin", "  Done := true;"};
  // Done makes RUN perform the change only on its first call, while Result 1 is returned on every
  // call.
  FromRun.insert(FromRun.end(), Change.begin(), Change.end());
  FromRun.insert(FromRun.end(), {"  end;", "  Result := 1;", "end;", "begin", "end."});
  Lines FromMain = {"begin"};
  FromMain.insert(FromMain.end(), Change.begin(), Change.end());
  FromMain.push_back("end.");

  struct TChange {
    const char* What;
    Lines Source;
    bool Main;      // a main script from a file, else a map's level script
    Lines Logged;   // by the script over two frames
  };
  // A level script belongs to the first map and is gone after the clear, so it logs only once. A
  // main script outlives the clear and runs RUN again in the second frame.
  const TChange Cases[] = {
      {"a level script's RUN", FromRun, false, {"run", "loaded", "missing"}},
      {"a level script's main block", FromMain, false, {"loaded", "missing"}},
      {"a main script's RUN", FromRun, true, {"run", "loaded", "missing", "run"}},
  };
  for (const TChange& Case : Cases) {
    SCOPED_TRACE(Case.What);
    Engine->Clear();
    Log.Clear();
    // The main case loads First.pas as a main script, then a map with its own level script Old and
    // a light. The clear thus has both a map script and a map to remove.
    if (Case.Main) {
      std::string Text;
      for (const std::string& Line : Case.Source) Text += Line + "\r\n";
      Write("First.pas", Text);
      TZelvo3D_ScriptList& Scripts = *Engine->Scripts;
      ASSERT_TRUE(Scripts.Items(Scripts.Add("First"))->LoadFromFile("First.pas", true));
      ASSERT_TRUE(Engine->LoadMapText(MapWithScript("Old", {"begin", "end."}, {"{?LIGHTS", "Light=First;", "END}"}),
                                      "First.map"));
    } else {
      Write("Maps/First.map", MapWithScript("First", Case.Source, {"{?LIGHTS", "Light=First;", "END}"}));
      ASSERT_TRUE(Engine->LoadMapFile("Maps\\First.map"));
    }
    // Two frames pass: the first runs RUN and makes the change, and the second shows which scripts
    // still run.
    for (int Frame = 0; Frame < 2; ++Frame) {
      ASSERT_TRUE(Engine->BeginFrame());
      Engine->Update(0.02f);
      Engine->EndFrame();
    }
    // The first map is gone; the next one and the window made after the clear stand.
    ASSERT_EQ(Engine->Lights->Count(), 1);
    EXPECT_EQ(Engine->Lights->Items(0)->Name, "Next");
    EXPECT_NE(Engine->GUI->FindWindow("After"), nullptr);
    EXPECT_EQ(Engine->Scripts->IndexOfName("Old"), -1);
    EXPECT_NE(Engine->Scripts->IndexOfName("Next"), -1);
    EXPECT_EQ(Engine->Scripts->IndexOfName("First") != -1, Case.Main);
    Lines Logged;
    const std::string Prefix = "LOG> (Script First): ";
    for (const std::string& Line : LinesStartingWith(Prefix)) Logged.push_back(Line.substr(Prefix.size()));
    EXPECT_EQ(Logged, Case.Logged);
    // The next map's script ran exactly once, no runtime error was logged, and no message box was
    // shown.
    EXPECT_EQ(LinesStartingWith("LOG> (Script Next): next").size(), 1u);
    EXPECT_TRUE(LinesStartingWith("ERROR> Runtime").empty());
    EXPECT_TRUE(Boxes.empty());
    if (Case.Main) Engine->Scripts->DeleteMapScripts(true);
  }
}

TEST_F(ScriptDefsTest, AScriptLeftByAFailedFileLoadIsNotCompiledAgainByLaterMaps) {
  // Bad.pas lacks the semicolon after Log('x'), so it fails to compile.
  Write("Scripts/Bad.pas", "begin\r\n  Log('x')\r\n  Log('y');\r\nend.\r\n");
  EXPECT_EQ(Run({"if not EngineLoadScript('Missing.pas') then Log('missing');",
                 "if not EngineLoadMainScript('Missing.pas') then Log('missing main');",
                 "if not EngineLoadScript('Scripts\\Bad.pas') then Log('bad');"}),
            Lines({"missing", "missing main", "bad"}));
  // The compile error is logged once, with its place in the file and the file's name.
  const Lines Errors = {
      "LOG> Error in script: line 3, column 3: ';' expected but identifier 'Log' found (script file Scripts\\Bad.pas)"};
  EXPECT_EQ(LinesStartingWith("LOG> Error in script: "), Errors);
  Write("Maps/Good.map", MapWithScript("Good", {"begin", "  Log('good');", "end."}));
  // Loading Good.map twice runs its script twice but logs no further compile error, so the scripts
  // left by failed loads are not compiled again.
  for (int Load = 0; Load < 2; ++Load) ASSERT_TRUE(Engine->LoadMapFile("Maps\\Good.map"));
  EXPECT_EQ(LinesStartingWith("LOG> (Script Good): good").size(), 2u);
  EXPECT_EQ(LinesStartingWith("LOG> Error in script: "), Errors);
  // Both failed names stay in the list with status ssLoaded.
  for (const char* Name : {"Missing.pas", "Scripts\\Bad.pas"}) {
    const int Index = Engine->Scripts->IndexOfName(Name);
    ASSERT_NE(Index, -1) << Name;
    EXPECT_EQ(Engine->Scripts->Items(Index)->Status, ssLoaded) << Name;
  }
}

TEST_F(ScriptDefsTest, ErrorsOfAMapScriptGiveTheMapFileAndItsLine) {
  // Syntax fails to compile, Main divides by Z in its main block at load, and Late divides by
  // Frames in RUN during the first frame. Both divisions are expected to fail as division by zero.
  const Lines Blocks = {"{?MAPINFO", "MapName=Broken", "END}", "{?SCRIPT", "Syntax", "LevelScript", "begin",
                        "  Log('x')", "  Log('syntax');", "end.", "", "END}", "{?SCRIPT", "Main", "LevelScript",
                        "var Z: integer;", "begin", "  Z := 1 div Z;", "end.", "", "END}"};
  const Lines Late = {"var Frames: integer;", "function Run(LagCount : single): Longint;", "begin",
                      "  Result := 1 div Frames;", "end;", "begin", "end."};
  // Every kind of line break counts one line, as the map loader counts them.
  for (const std::string Break : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(::testing::PrintToString(Break));
    Engine->Clear();
    Log.Clear();
    // The same Blocks are written with each break, and Place looks each line up in Text through
    // LineOf.
    const std::string Text = MapWithScript("Late", Late, Blocks, Break);
    Write("Maps/Broken.map", Text);
    ASSERT_TRUE(Engine->LoadMapFile("Maps\\Broken.map"));
    ASSERT_TRUE(Engine->BeginFrame());
    Engine->Update(0.02f);
    Engine->EndFrame();
    const auto Place = [&](const std::string& Line) {
      return " (map file Maps\\Broken.map, line " + std::to_string(LineOf(Text, Line)) + ")";
    };
    // Only the syntax error reaches the compile log. Its line and column count within the script,
    // with the map line appended.
    EXPECT_EQ(LinesStartingWith("LOG> Error in script: "),
              Lines({"LOG> Error in script: line 3, column 3: ';' expected but identifier 'Log' found" +
                     Place("  Log('syntax');")}));
    // There are two runtime errors. Each is a header naming the script, then a line with the
    // script-relative line, the message and the map line; the column is left unchecked.
    const Lines Runtime = LinesStartingWith("ERROR> ");
    ASSERT_EQ(Runtime.size(), 4u);
    EXPECT_EQ(Runtime[0], "ERROR> Runtime error in script \"Main\"");
    EXPECT_EQ(Runtime[1].rfind("ERROR> line 3, column "), 0u) << Runtime[1];
    EXPECT_TRUE(Runtime[1].ends_with("division by zero" + Place("  Z := 1 div Z;"))) << Runtime[1];
    EXPECT_EQ(Runtime[2], "ERROR> Runtime error in script \"Late\"");
    EXPECT_EQ(Runtime[3].rfind("ERROR> line 4, column "), 0u) << Runtime[3];
    EXPECT_TRUE(Runtime[3].ends_with("division by zero" + Place("  Result := 1 div Frames;"))) << Runtime[3];
  }
}

TEST_F(ScriptDefsTest, AMapThatCannotBeReadEndsTheProgramUnlessItIsMissing) {
  struct TBadMap {
    const char* What;
    std::string Text;  // empty for no file at all
    Lines Errors;
    std::string Box;  // empty for none
  };
  // A missing file logs an error but shows no box and asks nothing to end. A version line without
  // its suffix, or an invalid integer, each show one box and post one quit message.
  const TBadMap Cases[] = {
      {"a missing file", "", {"ERROR> Unable to find file Maps\\Bad.map"}, ""},
      {"a wrong version line", "Zelvo3D v0.9\r\n{?LIGHTS\r\nLight=Bad;\r\nEND}\r\n", {},
       "Critical error: Incompatible file version! (Maps\\Bad.map)"},
      {"a bad line",
       "Zelvo3D v0.9 (DX9.2006)\r\n{?LIGHTS\r\nLight=Bad;\r\nEND}\r\n{?TRIGGERS\r\nTrigger=T;Radius=1.5;\r\nEND}\r\n",
       {"ERROR> Map file Maps\\Bad.map, line 7: '1.5' is not a valid integer value"},
       "Critical error: Error in map file! (Maps\\Bad.map)"},
  };
  for (const TBadMap& Case : Cases) {
    SCOPED_TRACE(Case.What);
    // The previous case's file is removed so each case starts without one; the missing case runs
    // first and has nothing to remove.
    std::filesystem::remove(Folder.Path + "/Data/Maps/Bad.map");
    if (!Case.Text.empty()) Write("Maps/Bad.map", Case.Text);
    BuildScene();
    // The log and boxes are cleared after the scene is built, so only the lines and boxes of this
    // load are compared.
    Log.Clear();
    Boxes.clear();
    // In every case the script's load returns false.
    EXPECT_EQ(Run({"if not EngineLoadMap('Maps\\Bad.map') then Log('not loaded');"}), Lines({"not loaded"}));
    EXPECT_EQ(LinesStartingWith("ERROR> "), Case.Errors);
    EXPECT_EQ(Boxes.size(), Case.Box.empty() ? 0u : 1u);
    if (!Boxes.empty()) {
      EXPECT_EQ(Boxes[0].Text, Case.Box);
    }
    EXPECT_EQ(TakeQuitMessages(), Case.Box.empty() ? 0 : 1);
    // The scene stays; blocks before a bad line stay loaded with it.
    EXPECT_NE(Engine->Geometry->MeshList->IndexOfMeshInfo("Rook"), -1);
    // Only the bad-line map gets past its LIGHTS block, whose light stays loaded; the wrong
    // version loads nothing.
    EXPECT_EQ(Engine->Lights->Count(), Case.What == std::string("a bad line") ? 1 : 0);
  }
}

TEST_F(ScriptDefsTest, NamesThatLeaveTheDataFolderAreRefusedAndLogged) {
  // Beside the data folder: files a name climbing out of it would reach.
  Folder.Write("Outside.map", MapWithScript("Outside", {"begin", "end."}));
  Folder.Write("Outside.pas", "begin\r\nend.\r\n");
  std::filesystem::copy_file(ZELVO_FIXTURES "/api/Textures/Stone.bmp", Folder.Path + "/Outside.bmp");
  Folder.Write("Outside.mesh", "");
  // This map lies inside the data folder, but its mesh list names a mesh file and a texture
  // outside it.
  Write("Maps/Climbs.map",
        "Zelvo3D v0.9 "
        "(DX9.2006)\r\n{?MESHLIST\r\nMesh=Climber;MeshFile=..\\Outside.mesh;Texture=..\\Outside.bmp;\r\nEND}\r\n");
  BuildScene();
  // The map, the script, the main script and the texture names of the window and the button are
  // all refused. The main script's name goes into Scripts and back up twice. Climbs.map itself
  // still loads.
  EXPECT_EQ(Run({"if not EngineLoadMap('..\\Outside.map') then Log('map refused');",
                 "if not EngineLoadScript('..\\Outside.pas') then Log('script refused');",
                 "if not EngineLoadMainScript('Scripts\\..\\..\\Outside.pas') then Log('main script refused');",
                 "GUIAddWindow('W', '..\\Outside.bmp', 0, 0, 50, 50, false);",
                 "GUIAddButton('W', 'B', '..\\Outside.bmp', 0, 0, 10, 10);",
                 "if EngineLoadMap('Maps\\Climbs.map') then Log('map loaded');"}),
            Lines({"map refused", "script refused", "main script refused", "map loaded"}));
  const Lines Refused = LinesStartingWith("ERROR> File name outside the data folder refused: ");
  // Each climbing name, the mesh file's included, must appear among the refusals.
  for (const char* Name :
       {"..\\Outside.map", "..\\Outside.pas", "Scripts\\..\\..\\Outside.pas", "..\\Outside.bmp", "..\\Outside.mesh"})
    EXPECT_NE(std::find(Refused.begin(), Refused.end(),
                        "ERROR> File name outside the data folder refused: " + std::string(Name)),
              Refused.end())
        << Name;
  // Nothing from outside arrived: there is no script named Outside and no texture under the
  // climbing name, and the Climber instance exists but is not bound.
  EXPECT_EQ(Engine->Scripts->IndexOfName("Outside"), -1);
  EXPECT_EQ(Engine->Textures->IndexOfName("..\\Outside.bmp"), -1);
  const int Climber = Engine->Geometry->MeshList->IndexOfMeshInfo("Climber");
  ASSERT_NE(Climber, -1);
  EXPECT_FALSE(Instance(Climber).Bound);
}

}  // namespace
}  // namespace zelvo
