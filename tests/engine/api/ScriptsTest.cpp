// Game scripts driven by a host through their exports: creating from files, lookups, starting a
// script that compiles and runs, or fails to, stopping, deleting, the walk, and what the start-up
// gate and the stop refuse.
#include <vector>

#include "ApiHost.h"
#include "engine/api/EngineScripts.h"

namespace zelvo::host {
namespace {

std::vector<void*> Walked;
void Remember(void* Handle) { Walked.push_back(Handle); }
void DeleteScript(void* Handle) {
  Walked.push_back(Handle);
  Zelvo3DScriptDelete(Handle);
}
std::vector<void*> Walk(void (*Callback)(void*) = &Remember) {
  Walked.clear();
  Zelvo3DScriptForEach(Callback);
  return Walked;
}

void* Create(std::string_view Name, std::string_view File) { return Zelvo3DScriptCreate(Text(Name), Text(File)); }

TEST(Scripts, CreateStartStopAndDeleteThroughTheExports) {
  Init();
  // Every script export is refused during the start-up time.
  EXPECT_EQ(Create("Early", "Scripts\\Good.pas"), nullptr);
  EXPECT_EQ(Zelvo3DScriptGetByName(Text("Early")), nullptr);
  EXPECT_EQ(Zelvo3DScriptStart(nullptr), 0);
  Zelvo3DScriptStop(nullptr);
  EXPECT_TRUE(Walk().empty());
  ASSERT_TRUE(RenderUntilIntroEnd());

  void* Good = Create("Good", "Scripts\\good.pas");
  ASSERT_NE(Good, nullptr);
  EXPECT_EQ(Zelvo3DScriptGetByName(Text("Good")), Good);
  void* Twin = Create("Good", "Scripts\\Good.pas");
  EXPECT_EQ(Zelvo3DScriptGetByName(Text("Good")), Twin);  // the later of two alike
  EXPECT_EQ(Zelvo3DScriptGetByName(Text("good")), nullptr);
  EXPECT_EQ(Zelvo3DScriptGetByName(Text("None")), nullptr);
  // A missing file still gives a script; with no source it does not compile.
  void* Missing = Create("Missing", "Scripts\\None.pas");
  ASSERT_NE(Missing, nullptr);
  EXPECT_EQ(Zelvo3DScriptStart(Missing), 0);
  void* Broken = Create("Broken", "Scripts\\Broken.pas");
  void* Raises = Create("Raises", "Scripts\\Raises.pas");
  EXPECT_EQ(Zelvo3DScriptStart(Broken), 0);
  EXPECT_EQ(Zelvo3DScriptStart(Raises), 0);
  EXPECT_EQ(Zelvo3DScriptStart(Good), 1);
  // Running and failed scripts side by side: frames go on.
  for (int I = 0; I < 3; ++I) Frame();
  Zelvo3DScriptStop(Good);
  Frame();
  EXPECT_EQ(Zelvo3DScriptStart(Good), 1);
  EXPECT_EQ(Walk(), (std::vector<void*>{Raises, Broken, Missing, Twin, Good}));

  Zelvo3DScriptDelete(nullptr);
  Zelvo3DScriptDelete(Twin);
  EXPECT_EQ(Zelvo3DScriptGetByName(Text("Good")), Good);
  Zelvo3DScriptDelete(Twin);  // no longer in the list
  EXPECT_EQ(Walk(), (std::vector<void*>{Raises, Broken, Missing, Good}));
  Frame();
  // A callback that deletes what it is given empties the list without skipping any.
  EXPECT_EQ(Walk(&DeleteScript).size(), 4u);
  EXPECT_TRUE(Walk().empty());

  // Scripts made by the host are no main scripts: a scene clear deletes them.
  ASSERT_NE(Create("Again", "Scripts\\Good.pas"), nullptr);
  Zelvo3DClear();
  EXPECT_TRUE(Walk().empty());

  void* Last = Create("Last", "Scripts\\Good.pas");
  ASSERT_NE(Last, nullptr);
  UnInit();
  EXPECT_EQ(Create("Late", "Scripts\\Good.pas"), nullptr);
  EXPECT_EQ(Zelvo3DScriptGetByName(Text("Last")), nullptr);
  EXPECT_EQ(Zelvo3DScriptStart(Last), 0);
  Zelvo3DScriptStop(Last);
  Zelvo3DScriptDelete(Last);
  EXPECT_TRUE(Walk().empty());
}

}  // namespace
}  // namespace zelvo::host
