#pragma once
// Exports on the engine's one main camera: place, angles, field of view, target mode and shake.
#include "engine/api/EngineTypes.h"

namespace zelvo {

ZELVO3D_EXPORT void Zelvo3DCameraSetPosition(float X, float Y, float Z);  // gated
ZELVO3D_EXPORT void Zelvo3DCameraGetPosition(float* X, float* Y, float* Z);
// Yaw, pitch, roll in radians; used while the camera is not in target mode. Gated.
ZELVO3D_EXPORT void Zelvo3DCameraSetRotation(float X, float Y, float Z);
ZELVO3D_EXPORT void Zelvo3DCameraGetRotation(float* X, float* Y, float* Z);
// Field of view in degrees. Gated.
ZELVO3D_EXPORT void Zelvo3DCameraSetFOV(float FOV);
ZELVO3D_EXPORT void Zelvo3DCameraGetFOV(float* FOV);
// The point looked at in target mode. Gated.
ZELVO3D_EXPORT void Zelvo3DCameraSetTargetPoint(float X, float Y, float Z);
ZELVO3D_EXPORT void Zelvo3DCameraGetTargetPoint(float* X, float* Y, float* Z);
// Target mode (look at the target point) or the rotation. Gated.
ZELVO3D_EXPORT void Zelvo3DCameraSetMode(TZelvo3DBool TargetMode);
ZELVO3D_EXPORT void Zelvo3DCameraGetMode(uint8_t* TargetMode);
// The shake: amount (0 for none), two frequencies and the weight.
ZELVO3D_EXPORT void Zelvo3DCameraSetShake(float Amount, float Frequency1, float Frequency2, float Weight);
ZELVO3D_EXPORT void Zelvo3DCameraGetShake(float* Amount, float* Frequency1, float* Frequency2, float* Weight);

}  // namespace zelvo
