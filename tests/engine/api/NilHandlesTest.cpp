// A host hands every export that takes an object handle a nil one, the start-up time over: each
// refuses with its refusal value and writes none of its results.
#include <cstring>

#include "ApiHost.h"
#include "engine/api/EngineDummys.h"
#include "engine/api/EngineLightFunctions.h"
#include "engine/api/EngineMeshFunctions.h"
#include "engine/api/EngineParticles.h"
#include "engine/api/EngineScripts.h"
#include "engine/api/EngineTriggers.h"

namespace zelvo::host {
namespace {

// Where the exports would write; filled with 0xEE before each call.
struct TOuts {
  // F takes float results: three for each position getter, four for the light data, three for the
  // emitter data and one for the trigger radius.
  float F[4];
  int32_t I[3];
  // A and B take text results (the calls pass 255 as the room they have), and Flag takes each
  // single-byte result such as visibility, enabled or triggered.
  uint8_t A[256], B[256], Flag;
  // Physics is both the argument of the set call and the target of the get call, so the set call
  // is handed 0xEE bytes and the get call must leave them as they are.
  TZelvo3D_PhysicsData Physics;
  // Movement serves the emitter's set and get calls the same way as Physics does for meshes.
  TZelvo3D_EmitterMovement Movement;
};

// One case: the export's name, shown by SCOPED_TRACE when a check fails, and a captureless lambda
// that calls it with a nil handle.
struct TNilCase {
  // Exports without a result are called through the comma operator and yield 0; the two with one,
  // the particle count and the script start, pass theirs straight back, so both must refuse with
  // 0.
  const char* Export;
  int32_t (*Call)(TOuts& O);  // the export's result, 0 for those without one
};

// A namespace-scope constant, so the lambdas can use it without a capture and still convert to
// plain function pointers.
const Text Name("Name");

// The walk below covers exactly these entries; an export left out here is not checked.
const TNilCase Cases[] = {
    {"Zelvo3DDummySetPosition", [](TOuts&) { return Zelvo3DDummySetPosition(nullptr, 1, 2, 3), 0; }},
    {"Zelvo3DDummyGetPosition", [](TOuts& O) { return Zelvo3DDummyGetPosition(nullptr, &O.F[0], &O.F[1], &O.F[2]), 0; }},
    {"Zelvo3DDummySetVar", [](TOuts&) { return Zelvo3DDummySetVar(nullptr, Name, Name), 0; }},
    {"Zelvo3DDummyGetVar", [](TOuts& O) { return Zelvo3DDummyGetVar(O.A, nullptr, Name), 0; }},
    {"Zelvo3DDummyDelete", [](TOuts&) { return Zelvo3DDummyDelete(nullptr), 0; }},
    {"Zelvo3DLightSetPosition", [](TOuts&) { return Zelvo3DLightSetPosition(nullptr, 1, 2, 3), 0; }},
    {"Zelvo3DLightGetPosition", [](TOuts& O) { return Zelvo3DLightGetPosition(nullptr, &O.F[0], &O.F[1], &O.F[2]), 0; }},
    {"Zelvo3DLightSetColor", [](TOuts&) { return Zelvo3DLightSetColor(nullptr, 1, 2, 3), 0; }},
    {"Zelvo3DLightGetColor", [](TOuts& O) { return Zelvo3DLightGetColor(nullptr, &O.I[0], &O.I[1], &O.I[2]), 0; }},
    {"Zelvo3DLightSetData", [](TOuts&) { return Zelvo3DLightSetData(nullptr, 1, 2, 3, 4), 0; }},
    {"Zelvo3DLightGetData",
     [](TOuts& O) { return Zelvo3DLightGetData(nullptr, &O.F[0], &O.F[1], &O.F[2], &O.F[3]), 0; }},
    {"Zelvo3DLIghtDelete", [](TOuts&) { return Zelvo3DLIghtDelete(nullptr), 0; }},
    {"Zelvo3DMeshSetPosition", [](TOuts&) { return Zelvo3DMeshSetPosition(nullptr, 1, 2, 3), 0; }},
    {"Zelvo3DMeshGetPosition", [](TOuts& O) { return Zelvo3DMeshGetPosition(nullptr, &O.F[0], &O.F[1], &O.F[2]), 0; }},
    {"Zelvo3DMeshSetRotation", [](TOuts&) { return Zelvo3DMeshSetRotation(nullptr, 1, 2, 3), 0; }},
    {"Zelvo3DMeshGetRotation", [](TOuts& O) { return Zelvo3DMeshGetRotation(nullptr, &O.F[0], &O.F[1], &O.F[2]), 0; }},
    {"Zelvo3DMeshSetScale", [](TOuts&) { return Zelvo3DMeshSetScale(nullptr, 1, 2, 3), 0; }},
    {"Zelvo3DMeshGetScale", [](TOuts& O) { return Zelvo3DMeshGetScale(nullptr, &O.F[0], &O.F[1], &O.F[2]), 0; }},
    {"Zelvo3DMeshSetTexture", [](TOuts&) { return Zelvo3DMeshSetTexture(nullptr, Name), 0; }},
    {"Zelvo3DMeshGetTexture", [](TOuts& O) { return Zelvo3DMeshGetTexture(nullptr, O.A, 255), 0; }},
    {"Zelvo3DMeshSetVisible", [](TOuts&) { return Zelvo3DMeshSetVisible(nullptr, 0), 0; }},
    {"Zelvo3DMeshGetVisible", [](TOuts& O) { return Zelvo3DMeshGetVisible(nullptr, &O.Flag), 0; }},
    {"Zelvo3DMeshSetPhysicsEnabled", [](TOuts&) { return Zelvo3DMeshSetPhysicsEnabled(nullptr, 1), 0; }},
    {"Zelvo3DMeshGetPhysicsEnabled", [](TOuts& O) { return Zelvo3DMeshGetPhysicsEnabled(nullptr, &O.Flag), 0; }},
    {"Zelvo3DMeshSetPhysicsData", [](TOuts& O) { return Zelvo3DMeshSetPhysicsData(nullptr, O.Physics), 0; }},
    {"Zelvo3DMeshGetPhysicsData", [](TOuts& O) { return Zelvo3DMeshGetPhysicsData(nullptr, &O.Physics), 0; }},
    {"Zelvo3DMeshDelete", [](TOuts&) { return Zelvo3DMeshDelete(nullptr), 0; }},
    {"Zelvo3DEmitterSetPosition", [](TOuts&) { return Zelvo3DEmitterSetPosition(nullptr, 1, 2, 3), 0; }},
    {"Zelvo3DEmitterGetPosition",
     [](TOuts& O) { return Zelvo3DEmitterGetPosition(nullptr, &O.F[0], &O.F[1], &O.F[2]), 0; }},
    {"Zelvo3DEmitterSetEnabled", [](TOuts&) { return Zelvo3DEmitterSetEnabled(nullptr, 1), 0; }},
    {"Zelvo3DEmitterGetEnabled", [](TOuts& O) { return Zelvo3DEmitterGetEnabled(nullptr, &O.Flag), 0; }},
    {"Zelvo3DEmitterSetEmitterData",
     [](TOuts&) { return Zelvo3DEmitterSetEmitterData(nullptr, 10, 1, Name, 0.1f, 1, 2), 0; }},
    {"Zelvo3DEmitterGetEmitterData",
     [](TOuts& O) {
       // One call with all three kinds of output: two integers, a text into A and three floats.
       return Zelvo3DEmitterGetEmitterData(nullptr, &O.I[0], &O.I[1], O.A, 255, &O.F[0], &O.F[1], &O.F[2]), 0;
     }},
    {"Zelvo3DEmitterSetMovement", [](TOuts& O) { return Zelvo3DEmitterSetMovement(nullptr, O.Movement), 0; }},
    {"Zelvo3DEmitterGetMovement", [](TOuts& O) { return Zelvo3DEmitterGetMovement(nullptr, &O.Movement), 0; }},
    {"Zelvo3DEmitterGetActiveParticleCount", [](TOuts&) { return Zelvo3DEmitterGetActiveParticleCount(nullptr); }},
    {"Zelvo3DEmitterSpawnParticle", [](TOuts&) { return Zelvo3DEmitterSpawnParticle(nullptr), 0; }},
    {"Zelvo3DEmitterSetEmitterType", [](TOuts&) { return Zelvo3DEmitterSetEmitterType(nullptr, 1, "x.mesh"), 0; }},
    {"Zelvo3DEmitterDelete", [](TOuts&) { return Zelvo3DEmitterDelete(nullptr), 0; }},
    {"Zelvo3DScriptStart", [](TOuts&) { return Zelvo3DScriptStart(nullptr); }},
    {"Zelvo3DScriptStop", [](TOuts&) { return Zelvo3DScriptStop(nullptr), 0; }},
    {"Zelvo3DScriptDelete", [](TOuts&) { return Zelvo3DScriptDelete(nullptr), 0; }},
    {"Zelvo3DTriggerSetPosition", [](TOuts&) { return Zelvo3DTriggerSetPosition(nullptr, 1, 2, 3), 0; }},
    {"Zelvo3DTriggerGetPosition",
     [](TOuts& O) { return Zelvo3DTriggerGetPosition(nullptr, &O.F[0], &O.F[1], &O.F[2]), 0; }},
    {"Zelvo3DTriggerSetRadius", [](TOuts&) { return Zelvo3DTriggerSetRadius(nullptr, 2), 0; }},
    {"Zelvo3DTriggerGetRadius", [](TOuts& O) { return Zelvo3DTriggerGetRadius(nullptr, &O.F[0]), 0; }},
    {"Zelvo3DTriggerSetScripts", [](TOuts&) { return Zelvo3DTriggerSetScripts(nullptr, Name, Name, 1), 0; }},
    {"Zelvo3DTriggerGetScripts",
     [](TOuts& O) { return Zelvo3DTriggerGetScripts(nullptr, O.A, 255, O.B, 255, &O.Flag), 0; }},
    {"Zelvo3DTriggerGetTriggered", [](TOuts& O) { return Zelvo3DTriggerGetTriggered(nullptr, &O.Flag), 0; }},
    {"Zelvo3DTriggerDelete", [](TOuts&) { return Zelvo3DTriggerDelete(nullptr), 0; }},
};

TEST(NilHandles, EveryExportGivenANilHandleRefusesAndWritesNothing) {
  // Init and then the end of the start-up time, so each export meets an open gate and refuses only
  // because its handle is nil; the ASSERT stops the test if the start-up time never ends.
  Init();
  ASSERT_TRUE(RenderUntilIntroEnd());
  TOuts Untouched;
  // Every byte, padding included, becomes the marker 0xEE, so any write by an export shows as a
  // changed byte.
  std::memset(static_cast<void*>(&Untouched), 0xEE, sizeof Untouched);
  for (const TNilCase& Case : Cases) {
    SCOPED_TRACE(Case.Export);
    // A fresh copy per case, so a write by one export cannot carry over into the next case's
    // check.
    TOuts O = Untouched;
    EXPECT_EQ(Case.Call(O), 0);
    // A byte compare of the whole struct: a write into any field, even of a value equal to the
    // marker's, fails only if it differs from 0xEE.
    EXPECT_EQ(std::memcmp(&O, &Untouched, sizeof O), 0);
  }
  // The library goes on as before.
  void* Dummy = Zelvo3DDummyCreate(Text("Spot"));
  // A real handle is still made after all the nil calls, so the refusals left the library usable.
  ASSERT_NE(Dummy, nullptr);
  Zelvo3DDummySetPosition(Dummy, 1, 2, 3);
  float X = 0, Y = 0, Z = 0;
  Zelvo3DDummyGetPosition(Dummy, &X, &Y, &Z);
  // Y is the middle of three distinct values, so a swapped or dropped argument would show here.
  EXPECT_EQ(Y, 2);
  // One more frame must still run before the library is stopped.
  Frame();
  UnInit();
}

}  // namespace
}  // namespace zelvo::host
