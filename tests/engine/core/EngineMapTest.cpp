/*
 * Loads maps through LoadMapFile and LoadMapText. The first line must be an accepted version;
 * after it, each {?KIND header opens a block that is handed to its owner through HandBlock. While
 * a load runs the engine pumps messages, so calls posted with PostCall run mid-load, and a Clear
 * or AfterLoading asked for then waits until the outermost load ends. Failures end the load with a
 * logged line and, for critical ones, a message box and a quit message. Two engine subclasses
 * override HandBlock: one throws for the light block, the other posts a call after the first
 * block.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/EngineFixture.h"
#include "tests/support/TempFolder.h"
#include "engine/core/Zelvo3DDummyActor.h"
#include "engine/core/Zelvo3DFog.h"
#include "engine/core/Zelvo3DGeometry.h"
#include "engine/core/Zelvo3DLight.h"
#include "engine/core/Zelvo3DMapProperties.h"
#include "engine/core/Zelvo3DMeshList.h"
#include "engine/core/Zelvo3DParticles.h"
#include "engine/core/Zelvo3DTerrain.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/services/Zelvo3DScripts.h"
#include "engine/services/Zelvo3DSound.h"
#include "engine/services/Zelvo3DTrigger.h"
#include "platform/os/SysUtils.h"

namespace zelvo {
namespace {

using Blocks = std::vector<std::string>;

// The current version line, which starts the maps built here.
const std::string Version = "Zelvo3D v0.9 (DX9.2006)\r\n";

// A map of Count lines: the version line, then blank lines.
std::string MapOfLines(int Count) {
  std::string Text = Version;
  // Version already ends in CRLF, so Count 4 gives the version line and three empty ones.
  for (int I = 1; I < Count; ++I) Text += "\r\n";
  return Text;
}

using Names = std::vector<std::string>;

// Names in list order, for whole-list comparisons.
Names LightNames(const TZelvo3D_Engine& E) {
  Names Result;
  for (int I = 0; I < E.Lights->Count(); ++I) Result.push_back(E.Lights->Items(I)->Name);
  return Result;
}

Names DummyNames(const TZelvo3D_Engine& E) {
  Names Result;
  for (int I = 0; I < E.Dummies->Count(); ++I) Result.push_back(E.Dummies->Items(I)->Name);
  return Result;
}

using EngineMap = EngineTest;

TEST_F(EngineMap, EveryBlockKindReachesItsOwnerInOrder) {
  TZelvo3D_Engine& E = Make(ZELVO_FIXTURES "/");
  ASSERT_TRUE(E.LoadMapFile("engine\\core\\EveryBlock.map"));

  EXPECT_EQ(E.MapProperties->MapFile, "engine\\core\\EveryBlock.map");
  EXPECT_EQ(E.MapProperties->Name, "Every block");
  EXPECT_EQ(E.MapProperties->Author, "Second author");
  // Description lines keep their CRLF breaks.
  EXPECT_EQ(E.MapProperties->Description, "One\r\nTwo\r\n");
  EXPECT_EQ(E.MapProperties->Music, "Sounds\\Theme.ogg");
  // The last object has no end line and is dropped.
  ASSERT_EQ(E.Geometry->ObjectCount(), 2);
  EXPECT_EQ(E.Geometry->Objects[0]->Name, "Cube");
  EXPECT_EQ(E.Geometry->Objects[1]->Name, "Second");
  ASSERT_EQ(E.Geometry->MeshList->MeshInfoCount(), 1);
  EXPECT_EQ(E.Geometry->MeshList->MeshInfos[0]->Name, "Pawn");
  ASSERT_EQ(E.Triggers->Count(), 1);
  EXPECT_EQ(E.Triggers->Items(0)->Name, "Gate");
  ASSERT_EQ(E.Particles->Count(), 1);
  EXPECT_EQ(E.Particles->Items(0)->Name, "Smoke");
  ASSERT_EQ(E.Sound->Count(), 1);
  EXPECT_EQ(E.Sound->Items(0)->Name, "Bell");
  ASSERT_EQ(E.Terrain->Count(), 1);
  EXPECT_EQ(E.Terrain->Items(0)->Name, "Ground");
  EXPECT_EQ(DummyNames(E), (Names{"Spot"}));
  // The script is only read (scripts start after a load when state 11 is on); the line before
  // its end line is never source.
  ASSERT_EQ(E.Scripts->Count(), 1);
  EXPECT_EQ(E.Scripts->Items(0)->Name, "Intro");
  EXPECT_EQ(E.Scripts->Items(0)->Kind, skLevel);
  EXPECT_EQ(E.Scripts->Items(0)->Status, ssLoaded);
  EXPECT_EQ(E.Scripts->Items(0)->Component->Script(), (Blocks{"begin"}));
  // A header inside an open block hands what was collected to the new owner.
  EXPECT_EQ(LightNames(E), (Names{"Sun"}));
  // The fog got both blocks: the first switched it on, the second (light line and all) set its start.
  EXPECT_TRUE(E.Fog->Enabled);
  EXPECT_EQ(E.Fog->FogStart, 1.0f);
  ASSERT_EQ(E.Textures->Count(), 1);
  auto* Texture = dynamic_cast<TZelvo3D_StaticTexture*>(E.Textures->Textures[0].get());
  ASSERT_NE(Texture, nullptr);
  EXPECT_FALSE(Texture->Loaded);  // no device here, and no data line either

  EXPECT_FALSE(E.Loading);
  // The load ends one line short of the count, 56/57 of a hundred, about 98.2.
  EXPECT_FLOAT_EQ(E.LoadProgress, 56.0f / 57 * 100);  // 57 lines
  // The file ends inside its last object: one line names it, before the load's own.
  ASSERT_GE(Log.Lines().size(), 2u);
  EXPECT_EQ(Log.Lines().end()[-2],
            "ERROR> Map file engine\\core\\EveryBlock.map ends inside block OBJECT at line 56: that block is dropped");
  EXPECT_EQ(Log.Lines().back(), "LOG> Map file loaded: engine\\core\\EveryBlock.map");
  // The dropped block is only logged, with no message box.
  EXPECT_TRUE(Boxes.empty());
}

// Progress ends one line short of the count: 199 of 200 lines gives 99.5, 3 of 4 gives 75, and a
// lone version line gives 0.
TEST_F(EngineMap, ProgressEndsJustBelowAHundred) {
  TZelvo3D_Engine& E = Make();
  ASSERT_TRUE(E.LoadMapText(MapOfLines(200), "Lines.map"));
  EXPECT_FLOAT_EQ(E.LoadProgress, 99.5f);
  ASSERT_TRUE(E.LoadMapText(MapOfLines(4), "Lines.map"));
  EXPECT_FLOAT_EQ(E.LoadProgress, 75.0f);
  ASSERT_TRUE(E.LoadMapText(MapOfLines(1), "Lines.map"));
  EXPECT_FLOAT_EQ(E.LoadProgress, 0.0f);
}

// The 50 set here shows that the load resets progress, and the posted call sees Loading set.
TEST_F(EngineMap, MessagesAreHandledWhileTheLoadRuns) {
  TZelvo3D_Engine& E = Make();
  E.LoadProgress = 50;
  bool Handled = false, LoadingSeen = false;
  float ProgressSeen = -1;
  PostCall([&] {
    Handled = true;
    LoadingSeen = E.Loading;
    ProgressSeen = E.LoadProgress;
  });
  ASSERT_TRUE(E.LoadMapText(MapOfLines(3), "Pump.map"));
  EXPECT_TRUE(Handled);
  EXPECT_TRUE(LoadingSeen);
  EXPECT_EQ(ProgressSeen, 0.0f);  // handled after the version line
}

TEST_F(EngineMap, LinesBreakAtCarriageReturnLineFeedOrBoth) {
  TZelvo3D_Engine& E = Make();
  ASSERT_TRUE(E.LoadMapText("Zelvo3D v0.9 (DX9.2006)\r{?LIGHTS\nLight=A;\n\rLight=B;\r\nEND}", "Breaks.map"));
  // LF then CR is two breaks, with an empty line between them; the last line needs no break.
  EXPECT_EQ(LightNames(E), (Names{"A", "B"}));
}

// Only the exact current and older version lines load. A trailing space, another case or a blank
// line before the version fails with an error box, and an empty text is reported as incomplete.
// Every failure also posts one quit message and leaves MapFile empty.
TEST_F(EngineMap, OnlyTheTwoVersionLinesAreAccepted) {
  struct TCase {
    std::string Text;
    bool Loads;
    std::string Box;  // empty when none
  };
  const std::string Rest = "{?MAPINFO\r\nMapName=Read\r\nEND}\r\n";
  const TCase Cases[] = {
      {Version + Rest, true, ""},
      {"Zelvo3D v0.1 Alpha (DX9.2005)\r\n" + Rest, true, ""},
      {"Zelvo3D v0.9 (DX9.2006) \r\n" + Rest, false, "Critical error: Incompatible file version! (Version.map)"},
      {"zelvo3d v0.9 (dx9.2006)\r\n" + Rest, false, "Critical error: Incompatible file version! (Version.map)"},
      {"\r\n" + Version + Rest, false, "Critical error: Incompatible file version! (Version.map)"},
      {"", false, "Critical error: Incomplete file! (Version.map)"},
  };
  TZelvo3D_Engine& E = Make();
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    Boxes.clear();
    // Clears between cases so that a failed load shows MapProperties left empty.
    E.Clear();
    EXPECT_EQ(E.LoadMapText(Case.Text, "Version.map"), Case.Loads);
    EXPECT_FALSE(E.Loading);
    EXPECT_EQ(E.MapProperties->Name, Case.Loads ? "Read" : "");
    EXPECT_EQ(E.MapProperties->MapFile, Case.Loads ? "Version.map" : "");
    if (Case.Box.empty()) {
      EXPECT_TRUE(Boxes.empty());
      EXPECT_EQ(TakeQuitMessages(), 0);
    } else {
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_EQ(Boxes[0].Text, Case.Box);
      EXPECT_EQ(Boxes[0].Caption, "Error");
      EXPECT_EQ(TakeQuitMessages(), 1);
    }
  }
}

// Only the older version line logs a note; the current one logs nothing.
TEST_F(EngineMap, TheOlderVersionSaysItIsStillRead) {
  TZelvo3D_Engine& E = Make();
  EXPECT_TRUE(E.CheckMapVersion("Zelvo3D v0.1 Alpha (DX9.2005)"));
  EXPECT_EQ(Log.Lines(), (std::vector<std::string>{"LOG> Old file version, but still compatible"}));
  EXPECT_TRUE(E.CheckMapVersion("Zelvo3D v0.9 (DX9.2006)"));
  EXPECT_EQ(Log.Lines().size(), 1u);
}

// A missing file is only logged, with no message box.
TEST_F(EngineMap, AMissingFileIsLoggedAndLoadsNothing) {
  TZelvo3D_Engine& E = Make(ZELVO_FIXTURES "/");
  EXPECT_FALSE(E.LoadMapFile("engine\\core\\Missing.map"));
  EXPECT_FALSE(E.Loading);
  EXPECT_EQ(Log.Lines().back(), "ERROR> Unable to find file engine\\core\\Missing.map");
  EXPECT_TRUE(Boxes.empty());
}

// An engine whose light reader fails the way a reader does on a bad number.
class TFailingLightsEngine : public TZelvo3D_Engine {
public:
  using TZelvo3D_Engine::TZelvo3D_Engine;
  bool Foreign = false;  // raise something that is no error of the system's

protected:
  void HandBlock(uint8_t Kind, std::string_view Block, const std::string& FileName, size_t FirstLine) override {
    // The load does not turn a thrown int into a map error, so with Foreign set it leaves
    // LoadMapText.
    if (Kind == 6 && Foreign) throw 42;
    if (Kind == 6) throw EConvertError("'x' is not a valid integer value");
    TZelvo3D_Engine::HandBlock(Kind, Block, FileName, FirstLine);
  }
};

const std::string FailingMap = Version +
                               "{?MAPINFO\r\nMapName=Before\r\nEND}\r\n"
                               "{?LIGHTS\r\nLight=Bad;\r\nEND}\r\n"
                               "{?FOG\r\nEnabled=true\r\nEND}\r\n";

TEST_F(EngineMap, AFailingBlockEndsTheLoadWithTheMapError) {
  auto& E = Make<TFailingLightsEngine>();
  EXPECT_FALSE(E.LoadMapText(FailingMap, "Bad.map"));
  EXPECT_FALSE(E.Loading);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "Critical error: Error in map file! (Bad.map)");
  EXPECT_EQ(TakeQuitMessages(), 1);
  // Blocks before the failure stay; the lines after it are skipped.
  EXPECT_EQ(E.MapProperties->Name, "Before");
  EXPECT_FALSE(E.Fog->Enabled);
  EXPECT_EQ(LinesStartingWith("ERROR> "),
            (std::vector<std::string>{"ERROR> Map file Bad.map, line 7: 'x' is not a valid integer value"}));
  EXPECT_TRUE(LinesStartingWith("LOG> Map file loaded").empty());
}

TEST_F(EngineMap, ASoundVolumeThatIsNoIntegerEndsTheLoadWithTheMapError) {
  TZelvo3D_Engine& E = Make();
  EXPECT_FALSE(E.LoadMapText(Version +
                                 "{?SOUNDS\r\nSound=Bell;Vol=80;\r\nSound=Loud;Vol=1.5;File=x.wav;\r\n"
                                 "Sound=After;\r\nEND}\r\n{?FOG\r\nEnabled=true\r\nEND}\r\n",
                             "Bad.map"));
  EXPECT_EQ(LinesStartingWith("ERROR> "),
            (std::vector<std::string>{"ERROR> Map file Bad.map, line 6: '1.5' is not a valid integer value"}));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "Critical error: Error in map file! (Bad.map)");
  EXPECT_EQ(TakeQuitMessages(), 1);
  // The reading stopped at the bad value: the emitter it belongs to keeps what came before it.
  ASSERT_EQ(E.Sound->Count(), 2);
  EXPECT_EQ(E.Sound->Items(0)->Volume, 80);
  EXPECT_EQ(E.Sound->Items(1)->Name, "Loud");
  EXPECT_EQ(E.Sound->Items(1)->FileName, "");
  EXPECT_FALSE(E.Fog->Enabled);
}

TEST_F(EngineMap, ATriggerRadiusThatIsNoIntegerEndsTheLoadWithTheMapError) {
  TZelvo3D_Engine& E = Make();
  EXPECT_FALSE(E.LoadMapText(Version +
                                 "{?TRIGGERS\r\nTrigger=Gate;Radius=200000;\r\nTrigger=Door;Radius=2.5;ScriptEnter=Open;\r\n"
                                 "Trigger=After;\r\nEND}\r\n{?FOG\r\nEnabled=true\r\nEND}\r\n",
                             "Bad.map"));
  EXPECT_EQ(LinesStartingWith("ERROR> "),
            (std::vector<std::string>{"ERROR> Map file Bad.map, line 6: '2.5' is not a valid integer value"}));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "Critical error: Error in map file! (Bad.map)");
  EXPECT_EQ(TakeQuitMessages(), 1);
  ASSERT_EQ(E.Triggers->Count(), 2);
  EXPECT_EQ(E.Triggers->Items(0)->Radius, 2.0f);
  EXPECT_EQ(E.Triggers->Items(1)->Name, "Door");
  EXPECT_EQ(E.Triggers->Items(1)->ScriptEnter, "");
  EXPECT_FALSE(E.Fog->Enabled);
}

// The posted Clear runs inside the load and is deferred, so Cleared sees MapFile still set. The
// int thrown for the light block then leaves LoadMapText. On the way out Loading is reset and the
// deferred Clear runs, and after that a new load works.
TEST_F(EngineMap, TheLoadingFlagGoesAndDeferredRequestsRunWhenAnErrorLeavesTheLoad) {
  auto& E = Make<TFailingLightsEngine>();
  E.Foreign = true;
  bool Cleared = false;
  PostCall([&] {
    E.Clear();
    Cleared = E.MapProperties->MapFile.empty();
  });
  EXPECT_THROW(E.LoadMapText(FailingMap, "Bad.map"), int);
  EXPECT_FALSE(Cleared);
  EXPECT_FALSE(E.Loading);
  EXPECT_EQ(E.MapProperties->MapFile, "");  // the clear asked for during the load happened on the way out
  EXPECT_TRUE(E.LoadMapText(Version, "Next.map"));
}

// The posted Clear waits until the load ends. It then empties the map file, name and lights loaded
// before it was asked for.
TEST_F(EngineMap, AClearAskedForDuringALoadHappensAfterIt) {
  TZelvo3D_Engine& E = Make();
  std::string MapFileWhenAsked;
  PostCall([&] {
    E.Clear();
    MapFileWhenAsked = E.MapProperties->MapFile;
  });
  ASSERT_TRUE(E.LoadMapText(Version + "{?MAPINFO\r\nMapName=Hall\r\nEND}\r\n{?LIGHTS\r\nLight=Sun;\r\nEND}\r\n",
                            "Hall.map"));
  EXPECT_EQ(MapFileWhenAsked, "Hall.map");  // nothing was cleared under the loader
  EXPECT_EQ(E.MapProperties->MapFile, "");
  EXPECT_EQ(E.MapProperties->Name, "");
  EXPECT_EQ(E.Lights->Count(), 0);

  // Outside a load it happens at once.
  ASSERT_TRUE(E.LoadMapText(Version + "{?MAPINFO\r\nMapName=Hall\r\nEND}\r\n", "Hall.map"));
  E.Clear();
  EXPECT_EQ(E.MapProperties->Name, "");
}

// The posted call runs after the outer map's version line, so its inner load adds Inner before
// Outer's light block is read. Loading stays set through both inner loads, the bad one included,
// and AfterLoading waits for the outer load to end.
TEST_F(EngineMap, NestedLoadsKeepTheLoadingFlagUntilTheOutermostEnds) {
  TZelvo3D_Engine& E = Make();
  bool LoadingAfterInner = false, LoadingAfterBadInner = false, RanInside = true, Ran = false;
  PostCall([&] {
    E.LoadMapText(Version + "{?LIGHTS\r\nLight=Inner;\r\nEND}\r\n", "Inner.map");
    LoadingAfterInner = E.Loading;
    // A text without a version line fails as a critical error, with its box and quit message.
    E.LoadMapText("no map", "Bad.map");
    LoadingAfterBadInner = E.Loading;
    E.AfterLoading([&] { Ran = true; });
    RanInside = Ran;
  });
  ASSERT_TRUE(E.LoadMapText(Version + "{?LIGHTS\r\nLight=Outer;\r\nEND}\r\n", "Outer.map"));
  EXPECT_TRUE(LoadingAfterInner);
  EXPECT_TRUE(LoadingAfterBadInner);
  EXPECT_FALSE(RanInside);
  EXPECT_TRUE(Ran);
  EXPECT_FALSE(E.Loading);
  EXPECT_EQ(LightNames(E), (Names{"Inner", "Outer"}));
  EXPECT_EQ(TakeQuitMessages(), 1);  // from the bad inner map's critical error

  // Outside a load, AfterLoading runs its call at once.
  bool RanAtOnce = false;
  E.AfterLoading([&] { RanAtOnce = true; });
  EXPECT_TRUE(RanAtOnce);
}

// An engine that posts a call after the first block it hands on, as a host's handler might post one.
class TPostingEngine : public TZelvo3D_Engine {
public:
  using TZelvo3D_Engine::TZelvo3D_Engine;
  std::function<void()> AfterFirstBlock;

protected:
  // The base handles the block first. std::exchange empties AfterFirstBlock, so the call is posted
  // only once, after the first block, and it runs while the load pumps messages before the second
  // block is read.
  void HandBlock(uint8_t Kind, std::string_view Block, const std::string& FileName, size_t FirstLine) override {
    TZelvo3D_Engine::HandBlock(Kind, Block, FileName, FirstLine);
    if (AfterFirstBlock) PostCall(std::exchange(AfterFirstBlock, nullptr));
  }
};

// The same MESHLIST block is read twice. The first finds no file (MeshIndex -1); the posted call
// then copies the mesh in, and the second block finds it, so it sees a file written after the
// first block.
TEST_F(EngineMap, AFileAMessageWritesDuringTheLoadIsFoundByTheBlocksAfterIt) {
  TTempFolder Folder;
  Folder.Folder("Meshes");
  auto& E = Make<TPostingEngine>(Folder.Path + "/");
  E.AfterFirstBlock = [&] {
    std::filesystem::copy_file(ZELVO_FIXTURES "/meshes/TwoLods.mesh", Folder.Path + "/Meshes/pawn.mesh");
  };
  // The name differs from the file's in case: only the folder's listing finds it.
  const std::string Block = "{?MESHLIST\r\nMesh=Pawn;MeshFile=Meshes\\PAWN.mesh;\r\nEND}\r\n";
  ASSERT_TRUE(E.LoadMapText(Version + Block + Block, "Late.map"));
  const TZelvo3D_MeshList& List = *E.Geometry->MeshList;
  ASSERT_EQ(List.MeshInfoCount(), 2);
  EXPECT_EQ(List.MeshInfos[0]->MeshIndex, -1);
  EXPECT_NE(List.MeshInfos[1]->MeshIndex, -1);
}

// Main is added and loaded before the map, and Clear keeps it while removing the map's scripts.
// With esStartScripts on, the LevelScript starts running once the load ends, while the trigger
// script is only compiled.
TEST_F(EngineMap, LevelScriptsStartAfterTheLoadAndAClearKeepsOnlyMainScripts) {
  TTempFolder Folder;
  Folder.Write("Main.pas", "begin end.\r\n");
  TZelvo3D_Engine& E = Make(Folder.Path + "/");
  ASSERT_TRUE(E.Scripts->Items(E.Scripts->Add("Main"))->LoadFromFile("Main.pas", true));
  // A script block is a name line, a kind line, the source, and a last line before END} that is
  // not read as source.
  const auto ScriptBlock = [](const std::string& Name, const std::string& Kind) {
    return "{?SCRIPT\r\n" + Name + "\r\n" + Kind +
           "\r\nfunction Run(LagCount : single): Longint;\r\nbegin Result := 1; end;\r\nbegin end.\r\n\r\nEND}\r\n";
  };
  E.SetState(esStartScripts, 1);
  ASSERT_TRUE(E.LoadMapText(Version + ScriptBlock("Logo", "LevelScript") + ScriptBlock("Door", "trigger"), "Scripts.map"));
  ASSERT_EQ(E.Scripts->Count(), 3);
  EXPECT_EQ(E.Scripts->Items(1)->Status, ssRunning);
  EXPECT_EQ(E.Scripts->Items(2)->Status, ssCompiled);
  E.Clear();
  ASSERT_EQ(E.Scripts->Count(), 1);
  EXPECT_EQ(E.Scripts->Items(0)->Name, "Main");

  // A block too short to name a script ends the program.
  E.LoadMapText(Version + "{?SCRIPT\r\nEND}\r\n", "Short.map");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "Critical error: Error loading script data (Short.map)");
  EXPECT_EQ(TakeQuitMessages(), 1);
  EXPECT_EQ(E.Scripts->Count(), 1);
}

}  // namespace
}  // namespace zelvo
