// A host sets up trigger spheres through their exports: creation with unique names, lookups,
// position, radius and scripts read back as given, the point test that starts the scripts of the
// library's script list, deleting, the walk, and what the start-up gate and the stop refuse.
#include <cstring>
#include <string>
#include <vector>

#include "ApiHost.h"
#include "engine/api/EngineScripts.h"
#include "engine/api/EngineTriggers.h"
#include "engine/services/Zelvo3DScripts.h"

namespace zelvo::host {
namespace {

struct TScripts {
  std::string Enter, Leave;
  uint8_t Once = 0xEE;
  bool operator==(const TScripts&) const = default;
};

TScripts Scripts(void* H, int32_t Max = 255) {
  uint8_t Enter[300], Leave[300];
  std::memset(Enter, 0xEE, sizeof Enter);
  std::memset(Leave, 0xEE, sizeof Leave);
  TScripts S;
  Zelvo3DTriggerGetScripts(H, Enter, Max, Leave, Max, &S.Once);
  S.Enter = Enter[0] == 0xEE ? "untouched" : Read(Enter);
  S.Leave = Leave[0] == 0xEE ? "untouched" : Read(Leave);
  return S;
}

uint8_t Triggered(void* H) {
  uint8_t T = 0xEE;
  Zelvo3DTriggerGetTriggered(H, &T);
  return T;
}

// The script behind a handle of the script exports, as the library lays it out. The library keeps
// its type information to itself, so the sanitizer cannot check the type here.
__attribute__((no_sanitize("vptr"))) bool Running(void* Script) { return static_cast<TZelvo3D_Script*>(Script)->Status == ssRunning; }

std::vector<void*> Walked;
void Remember(void* Handle) { Walked.push_back(Handle); }
void DeleteEach(void* Handle) {
  Walked.push_back(Handle);
  Zelvo3DTriggerDelete(Handle);
}
std::vector<void*> Walk(void (*Callback)(void*) = &Remember) {
  Walked.clear();
  Zelvo3DTriggerForEach(Callback);
  return Walked;
}

TEST(Triggers, AHostSetsUpTriggersAndAPointStartsTheirScripts) {
  Init();
  EXPECT_EQ(Zelvo3DTriggerCreate(Text("Early")), nullptr);
  ASSERT_TRUE(RenderUntilIntroEnd());

  void* Gate = Zelvo3DTriggerCreate(Text("Gate"));
  ASSERT_NE(Gate, nullptr);
  EXPECT_EQ(Zelvo3DTriggerCreate(Text("Gate")), nullptr);
  EXPECT_EQ(Walk(), (std::vector<void*>{Gate}));
  EXPECT_EQ(Zelvo3DTriggerGetByName(Text("Gate")), Gate);
  EXPECT_EQ(Zelvo3DTriggerGetByName(Text("gate")), nullptr);
  EXPECT_EQ(Scripts(Gate), (TScripts{"", "", 0}));
  float Radius = -7;
  Zelvo3DTriggerGetRadius(Gate, &Radius);
  EXPECT_EQ(Radius, 0);

  Zelvo3DTriggerSetPosition(Gate, 1, 0, 2.5f);
  float X = 0, Y = 0, Z = 0;
  Zelvo3DTriggerGetPosition(Gate, &X, &Y, &Z);
  EXPECT_EQ(X, 1);
  EXPECT_EQ(Y, 0);
  EXPECT_EQ(Z, 2.5f);
  Zelvo3DTriggerSetRadius(Gate, 2);
  Zelvo3DTriggerGetRadius(Gate, &Radius);
  EXPECT_EQ(Radius, 2);
  Zelvo3DTriggerSetScripts(Gate, Text("OpenGate"), Text("CloseGate"), 256);  // low byte 0
  EXPECT_EQ(Scripts(Gate), (TScripts{"OpenGate", "CloseGate", 0}));
  EXPECT_EQ(Scripts(Gate, 4), (TScripts{"Open", "Clos", 0}));

  // The scripts run and stay running from their creation; stopped, only the trigger starts them.
  void* Open = Zelvo3DScriptCreate(Text("OpenGate"), Text("Scripts\\Good.pas"));
  void* Close = Zelvo3DScriptCreate(Text("CloseGate"), Text("Scripts\\Good.pas"));
  ASSERT_TRUE(Open && Close && Running(Open) && Running(Close));
  Zelvo3DScriptStop(Open);
  Zelvo3DScriptStop(Close);
  Zelvo3DTriggersExecute(5, 0, 2.5f);
  EXPECT_FALSE(Running(Open) || Running(Close));
  EXPECT_EQ(Triggered(Gate), 0);
  Zelvo3DTriggersExecute(1, 1, 2.5f);
  EXPECT_TRUE(Running(Open));
  EXPECT_FALSE(Running(Close));
  EXPECT_EQ(Triggered(Gate), 1);
  Zelvo3DScriptStop(Open);
  Zelvo3DTriggersExecute(1, 1.5f, 2.5f);  // still inside: started again
  EXPECT_TRUE(Running(Open));
  Zelvo3DTriggersExecute(3, 0, 2.5f);  // exactly on the sphere is outside
  EXPECT_TRUE(Running(Close));
  Zelvo3DScriptStop(Close);
  Zelvo3DTriggersExecute(3, 0, 2.5f);  // left once
  EXPECT_FALSE(Running(Close));

  // Meant once, a trigger that has fired acts no more.
  Zelvo3DTriggerSetScripts(Gate, Text("OpenGate"), Text("CloseGate"), 1);
  EXPECT_EQ(Scripts(Gate).Once, 1);
  Zelvo3DScriptStop(Open);
  Zelvo3DTriggersExecute(1, 0, 2.5f);
  EXPECT_FALSE(Running(Open));

  void* Door = Zelvo3DTriggerCreate(Text("Door"));
  EXPECT_EQ(Walk(), (std::vector<void*>{Door, Gate}));
  Zelvo3DTriggerDelete(nullptr);
  Zelvo3DTriggerDelete(Gate);
  EXPECT_EQ(Zelvo3DTriggerGetByName(Text("Gate")), nullptr);
  Zelvo3DTriggerDelete(Gate);  // no longer in the list
  EXPECT_EQ(Walk(&DeleteEach), (std::vector<void*>{Door}));
  EXPECT_TRUE(Walk().empty());
  Zelvo3DTriggerForEach(nullptr);

  // A scene clear empties the list.
  ASSERT_NE(Zelvo3DTriggerCreate(Text("Hall")), nullptr);
  Zelvo3DClear();
  EXPECT_TRUE(Walk().empty());

  // After the stop: nil, nothing written, nothing behind a handle touched.
  ASSERT_NE(Zelvo3DTriggerCreate(Text("Late")), nullptr);
  UnInit();
  void* Nowhere = reinterpret_cast<void*>(16);
  EXPECT_EQ(Zelvo3DTriggerGetByName(Text("Late")), nullptr);
  EXPECT_EQ(Zelvo3DTriggerCreate(Text("Later")), nullptr);
  EXPECT_EQ(Scripts(Nowhere), (TScripts{"untouched", "untouched", 0xEE}));
  EXPECT_EQ(Triggered(Nowhere), 0xEE);
  X = Y = Z = Radius = -7;
  Zelvo3DTriggerGetPosition(Nowhere, &X, &Y, &Z);
  Zelvo3DTriggerGetRadius(Nowhere, &Radius);
  EXPECT_EQ(X, -7);
  EXPECT_EQ(Radius, -7);
  Zelvo3DTriggerSetPosition(Nowhere, 1, 2, 3);
  Zelvo3DTriggerSetRadius(Nowhere, 1);
  Zelvo3DTriggerSetScripts(Nowhere, Text("a"), Text("b"), 1);
  Zelvo3DTriggersExecute(0, 0, 0);
  Zelvo3DTriggerDelete(Nowhere);
  EXPECT_TRUE(Walk().empty());
}

}  // namespace
}  // namespace zelvo::host
