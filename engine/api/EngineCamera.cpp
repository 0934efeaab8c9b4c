/*
 * Exports that read and write fields of the engine's one camera. The setters for position,
 * rotation, field of view, target and mode act only when GateOpen passes. Their getters, and both
 * shake exports, need only LibraryRunning. When the check fails, nothing changes and the caller's
 * outputs are left as they were.
 */
#include "engine/api/EngineCamera.h"

#include "engine/api/EngineForm.h"
#include "engine/core/Zelvo3DCamera.h"
#include "engine/core/Zelvo3DEngine.h"

namespace zelvo {

namespace {

// Dereferences the engine and its camera, so every export calls it only after its check has
// passed.
TZelvo3D_Camera& Camera() { return *Zelvo3D_Engine->Camera; }

}  // namespace

void Zelvo3DCameraSetPosition(float X, float Y, float Z) {
  if (GateOpen()) Camera().Position = MakeVector(X, Y, Z);
}

void Zelvo3DCameraGetPosition(float* X, float* Y, float* Z) {
  if (LibraryRunning()) SplitVector(Camera().Position, *X, *Y, *Z);
}

void Zelvo3DCameraSetRotation(float X, float Y, float Z) {
  if (GateOpen()) Camera().Rotation = MakeVector(X, Y, Z);
}

void Zelvo3DCameraGetRotation(float* X, float* Y, float* Z) {
  if (LibraryRunning()) SplitVector(Camera().Rotation, *X, *Y, *Z);
}

void Zelvo3DCameraSetFOV(float FOV) {
  if (GateOpen()) Camera().FOV = FOV;
}

void Zelvo3DCameraGetFOV(float* FOV) {
  if (LibraryRunning()) *FOV = Camera().FOV;
}

void Zelvo3DCameraSetTargetPoint(float X, float Y, float Z) {
  if (GateOpen()) Camera().Target = MakeVector(X, Y, Z);
}

void Zelvo3DCameraGetTargetPoint(float* X, float* Y, float* Z) {
  if (LibraryRunning()) SplitVector(Camera().Target, *X, *Y, *Z);
}

void Zelvo3DCameraSetMode(TZelvo3DBool TargetMode) {
  // The mode is stored as 1 for target mode and 0 otherwise.
  if (GateOpen()) Camera().Mode = BoolArg(TargetMode) ? 1 : 0;
}

void Zelvo3DCameraGetMode(uint8_t* TargetMode) {
  // Only a stored 1 reads back as 1; any other value reads back as 0.
  if (LibraryRunning()) *TargetMode = Camera().Mode == 1 ? 1 : 0;
}

void Zelvo3DCameraSetShake(float Amount, float Frequency1, float Frequency2, float Weight) {
  // Unlike the other setters, the shake checks only LibraryRunning, not GateOpen.
  if (!LibraryRunning()) return;
  TZelvo3D_Camera& C = Camera();
  C.ShakeAmount = Amount;
  C.ShakeFrequency1 = Frequency1;
  C.ShakeFrequency2 = Frequency2;
  C.ShakeFactor = Weight;
}

void Zelvo3DCameraGetShake(float* Amount, float* Frequency1, float* Frequency2, float* Weight) {
  if (!LibraryRunning()) return;
  const TZelvo3D_Camera& C = Camera();
  *Amount = C.ShakeAmount;
  *Frequency1 = C.ShakeFrequency1;
  *Frequency2 = C.ShakeFrequency2;
  *Weight = C.ShakeFactor;
}

}  // namespace zelvo
