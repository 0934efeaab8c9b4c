#pragma once
// The plain forms that cross the library boundary: texts, Booleans, handles, the host callbacks,
// the vector, the physics record and the emitter record. Self-contained, so that a host can
// declare the exports it calls.
#include <cstddef>
#include <cstdint>

namespace zelvo {

// A text going in: a length byte (0..255), then that many 8-bit characters, no terminator.
using TZelvo3DShortText = const uint8_t*;
// A Boolean argument: 32 bits of which only the low byte counts (0 false, anything else true).
using TZelvo3DBool = int32_t;
// An engine object lent to the host; nil (nullptr) for none.
using TZelvo3DHandle = void*;

// The numbered engine states of Zelvo3DSetEngineState and Zelvo3DGetEngineState.
enum TZelvo3D_EngineState : uint8_t {
  esWireframe = 0,
  esLighting = 1,
  esTextures = 2,
  esEditorIcons = 3,
  esSkyPass = 4,
  esBones = 5,
  esOctree = 6,
  esMinFilter = 7,
  esMagFilter = 8,
  esMipFilter = 9,
  esScreenTexture = 10,
  esStartScripts = 11,
  esLightmaps = 12,
  esState13 = 13,
  esMapMusic = 14,
  esBuildPhysics = 15,
  esPhysics = 16,
  esBlurPasses = 17,
  esContrastPasses = 18,
  esGlow = 19,
  esFullScreen = 20
};

// Host callbacks: plain procedures without user data.
using TZelvo3DIntroEndCallback = void (*)();
// CanTerminate points to one Boolean byte, preset to 1; the host writes 0 to keep running.
using TZelvo3DExitCallback = void (*)(uint8_t* CanTerminate);
using TZelvo3DConsoleCallback = void (*)(TZelvo3DShortText Command, TZelvo3DShortText Params);
using TZelvo3DGUICallback = void (*)(TZelvo3DShortText ComponentName);
using TZelvo3DForEachCallback = void (*)(TZelvo3DHandle Handle);

// Three 32-bit floats, laid out as the device's vector record. A rotation holds yaw (x, about the
// vertical axis), pitch (y) and roll (z) in radians.
struct TZelvo3D_Vector {
  float x = 0;
  float y = 0;
  float z = 0;
  bool operator==(const TZelvo3D_Vector&) const = default;
};

// A mesh instance's rigid-body settings, 28 bytes.
struct TZelvo3D_PhysicsData {
  float Mass;
  uint8_t FixedPos;
  uint8_t ColType;
  uint8_t Reserved[2];  // neither read nor written
  float PyX;
  float PyY;
  float PyZ;
  float PyParam2;
  float PyParam3;
};
static_assert(sizeof(TZelvo3D_PhysicsData) == 28);
static_assert(offsetof(TZelvo3D_PhysicsData, Mass) == 0);
static_assert(offsetof(TZelvo3D_PhysicsData, FixedPos) == 4);
static_assert(offsetof(TZelvo3D_PhysicsData, ColType) == 5);
static_assert(offsetof(TZelvo3D_PhysicsData, Reserved) == 6);
static_assert(offsetof(TZelvo3D_PhysicsData, PyX) == 8);
static_assert(offsetof(TZelvo3D_PhysicsData, PyY) == 12);
static_assert(offsetof(TZelvo3D_PhysicsData, PyZ) == 16);
static_assert(offsetof(TZelvo3D_PhysicsData, PyParam2) == 20);
static_assert(offsetof(TZelvo3D_PhysicsData, PyParam3) == 24);

// A particle emitter's movement ranges: 42 Singles as 14 vectors.
struct TZelvo3D_EmitterMovement {
  TZelvo3D_Vector Offset;
  TZelvo3D_Vector MinScale;
  TZelvo3D_Vector MaxScale;
  TZelvo3D_Vector MinRotation;
  TZelvo3D_Vector MaxRotation;
  TZelvo3D_Vector MinVelocity;
  TZelvo3D_Vector MaxVelocity;
  TZelvo3D_Vector MinRotVelocity;
  TZelvo3D_Vector MaxRotVelocity;
  TZelvo3D_Vector MinScaleVelocity;
  TZelvo3D_Vector MaxScaleVelocity;
  TZelvo3D_Vector BeginColor;
  TZelvo3D_Vector EndColor;
  TZelvo3D_Vector Gravity;
};
static_assert(sizeof(TZelvo3D_Vector) == 12);
static_assert(sizeof(TZelvo3D_EmitterMovement) == 168);
static_assert(offsetof(TZelvo3D_EmitterMovement, Offset) == 0 * 4);
static_assert(offsetof(TZelvo3D_EmitterMovement, MinScale) == 3 * 4);
static_assert(offsetof(TZelvo3D_EmitterMovement, MaxScale) == 6 * 4);
static_assert(offsetof(TZelvo3D_EmitterMovement, MinRotation) == 9 * 4);
static_assert(offsetof(TZelvo3D_EmitterMovement, MaxRotation) == 12 * 4);
static_assert(offsetof(TZelvo3D_EmitterMovement, MinVelocity) == 15 * 4);
static_assert(offsetof(TZelvo3D_EmitterMovement, MaxVelocity) == 18 * 4);
static_assert(offsetof(TZelvo3D_EmitterMovement, MinRotVelocity) == 21 * 4);
static_assert(offsetof(TZelvo3D_EmitterMovement, MaxRotVelocity) == 24 * 4);
static_assert(offsetof(TZelvo3D_EmitterMovement, MinScaleVelocity) == 27 * 4);
static_assert(offsetof(TZelvo3D_EmitterMovement, MaxScaleVelocity) == 30 * 4);
static_assert(offsetof(TZelvo3D_EmitterMovement, BeginColor) == 33 * 4);
static_assert(offsetof(TZelvo3D_EmitterMovement, EndColor) == 36 * 4);
static_assert(offsetof(TZelvo3D_EmitterMovement, Gravity) == 39 * 4);

}  // namespace zelvo
