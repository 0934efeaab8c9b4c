#pragma once
// Exports on trigger spheres: create, find, delete and set up triggers, and the test of a point
// against them that starts their scripts.
#include <cstdint>

#include "engine/api/EngineTypes.h"

namespace zelvo {

// The last trigger named exactly Name; nil when none.
ZELVO3D_EXPORT TZelvo3DHandle Zelvo3DTriggerGetByName(TZelvo3DShortText Name);
// A new trigger of radius 0 without scripts; nil when a trigger has exactly that name. Gated (nil).
ZELVO3D_EXPORT TZelvo3DHandle Zelvo3DTriggerCreate(TZelvo3DShortText Name);
// Takes the trigger out of the list (it is not freed); nil and unknown handles are ignored. Gated.
ZELVO3D_EXPORT void Zelvo3DTriggerDelete(TZelvo3DHandle Handle);
ZELVO3D_EXPORT void Zelvo3DTriggerSetPosition(TZelvo3DHandle Handle, float X, float Y, float Z);  // gated
ZELVO3D_EXPORT void Zelvo3DTriggerGetPosition(TZelvo3DHandle Handle, float* X, float* Y, float* Z);
ZELVO3D_EXPORT void Zelvo3DTriggerSetRadius(TZelvo3DHandle Handle, float Radius);  // gated
ZELVO3D_EXPORT void Zelvo3DTriggerGetRadius(TZelvo3DHandle Handle, float* Radius);
// The names of the scripts started on entering and on leaving, and whether it acts once. Gated.
ZELVO3D_EXPORT void Zelvo3DTriggerSetScripts(TZelvo3DHandle Handle, TZelvo3DShortText ScriptEnter,
                                             TZelvo3DShortText ScriptLeave, TZelvo3DBool TriggerOnce);
// The same; each name goes out cut to 255, then to its maximum.
ZELVO3D_EXPORT void Zelvo3DTriggerGetScripts(TZelvo3DHandle Handle, uint8_t* EnterBuffer, int32_t EnterMax,
                                             uint8_t* LeaveBuffer, int32_t LeaveMax, uint8_t* TriggerOnce);
// Whether the trigger has fired.
ZELVO3D_EXPORT void Zelvo3DTriggerGetTriggered(TZelvo3DHandle Handle, uint8_t* Triggered);
// Tests the point against every trigger: those that hold it start their enter scripts, those it
// has left their leave scripts. Gated.
ZELVO3D_EXPORT void Zelvo3DTriggersExecute(float X, float Y, float Z);
// Every trigger, from the last to the first.
ZELVO3D_EXPORT void Zelvo3DTriggerForEach(TZelvo3DForEachCallback Callback);

}  // namespace zelvo
