#pragma once
// Exports on the scene's lights: create, find, delete, place, colour and range.
#include <cstdint>

#include "engine/api/EngineTypes.h"

namespace zelvo {

// The last light named exactly Name; nil when none.
ZELVO3D_EXPORT TZelvo3DHandle Zelvo3DLightGetByName(TZelvo3DShortText Name);
// A new dynamic point light at the origin, white, range 256. Gated (nil).
ZELVO3D_EXPORT TZelvo3DHandle Zelvo3DLightCreate(TZelvo3DShortText Name);
// Takes the light out of the list (it is not freed); nil and unknown handles are ignored. Gated.
ZELVO3D_EXPORT void Zelvo3DLIghtDelete(TZelvo3DHandle Handle);
ZELVO3D_EXPORT void Zelvo3DLightSetPosition(TZelvo3DHandle Handle, float X, float Y, float Z);  // gated
ZELVO3D_EXPORT void Zelvo3DLightGetPosition(TZelvo3DHandle Handle, float* X, float* Y, float* Z);
// The colour on the scale 0..255, not clamped. Gated.
ZELVO3D_EXPORT void Zelvo3DLightSetColor(TZelvo3DHandle Handle, int32_t R, int32_t G, int32_t B);
// The colour, each component rounded to the nearest integer (halves to even).
ZELVO3D_EXPORT void Zelvo3DLightGetColor(TZelvo3DHandle Handle, int32_t* R, int32_t* G, int32_t* B);
// Range and constant, linear and quadratic attenuation.
ZELVO3D_EXPORT void Zelvo3DLightSetData(TZelvo3DHandle Handle, float Radius, float Att0, float Att1, float Att2);
ZELVO3D_EXPORT void Zelvo3DLightGetData(TZelvo3DHandle Handle, float* Radius, float* Att0, float* Att1, float* Att2);
// Every light, from the last to the first.
ZELVO3D_EXPORT void Zelvo3DLightForEach(TZelvo3DForEachCallback Callback);

}  // namespace zelvo
