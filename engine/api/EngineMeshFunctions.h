#pragma once
// Exports on mesh instances: placed copies of loaded meshes with their own place, angles, scale,
// texture, visibility and rigid body.
#include <cstdint>

#include "engine/api/EngineTypes.h"

namespace zelvo {

// The last instance named exactly Name; nil when none.
ZELVO3D_EXPORT TZelvo3DHandle Zelvo3DMeshGetByName(TZelvo3DShortText Name);
// A new instance of the mesh file (found among the loaded meshes or loaded from the data folder)
// with the texture; its handle even when the mesh or texture could not be loaded. Gated (nil).
ZELVO3D_EXPORT TZelvo3DHandle Zelvo3DMeshCreate(TZelvo3DShortText Name, TZelvo3DShortText MeshFile,
                                                TZelvo3DShortText Texture);
// Frees the instance; nil and unknown handles are ignored. Gated.
ZELVO3D_EXPORT void Zelvo3DMeshDelete(TZelvo3DHandle Handle);
ZELVO3D_EXPORT void Zelvo3DMeshSetPosition(TZelvo3DHandle Handle, float X, float Y, float Z);  // gated
ZELVO3D_EXPORT void Zelvo3DMeshGetPosition(TZelvo3DHandle Handle, float* X, float* Y, float* Z);
// Yaw, pitch, roll in radians. Gated.
ZELVO3D_EXPORT void Zelvo3DMeshSetRotation(TZelvo3DHandle Handle, float X, float Y, float Z);
ZELVO3D_EXPORT void Zelvo3DMeshGetRotation(TZelvo3DHandle Handle, float* X, float* Y, float* Z);
// Not gated, while its getter is.
ZELVO3D_EXPORT void Zelvo3DMeshSetScale(TZelvo3DHandle Handle, float X, float Y, float Z);
ZELVO3D_EXPORT void Zelvo3DMeshGetScale(TZelvo3DHandle Handle, float* X, float* Y, float* Z);
// The texture by name, loaded when no texture has that name yet. Gated.
ZELVO3D_EXPORT void Zelvo3DMeshSetTexture(TZelvo3DHandle Handle, TZelvo3DShortText Texture);
// The texture name, cut to MaxLength (its low byte) characters.
ZELVO3D_EXPORT void Zelvo3DMeshGetTexture(TZelvo3DHandle Handle, uint8_t* Buffer, int32_t MaxLength);
ZELVO3D_EXPORT void Zelvo3DMeshSetVisible(TZelvo3DHandle Handle, TZelvo3DBool Visible);  // gated
ZELVO3D_EXPORT void Zelvo3DMeshGetVisible(TZelvo3DHandle Handle, uint8_t* Visible);
// On: a new rigid body from the physics settings (none for collision shape 0). Off: no body.
ZELVO3D_EXPORT void Zelvo3DMeshSetPhysicsEnabled(TZelvo3DHandle Handle, TZelvo3DBool Enabled);
// 1 while the instance has a rigid body.
ZELVO3D_EXPORT void Zelvo3DMeshGetPhysicsEnabled(TZelvo3DHandle Handle, uint8_t* Enabled);
// The physics settings, used from the next Zelvo3DMeshSetPhysicsEnabled on.
ZELVO3D_EXPORT void Zelvo3DMeshSetPhysicsData(TZelvo3DHandle Handle, TZelvo3D_PhysicsData Data);
// Writes every field but the reserved bytes.
ZELVO3D_EXPORT void Zelvo3DMeshGetPhysicsData(TZelvo3DHandle Handle, TZelvo3D_PhysicsData* Data);
// Every instance, from the last to the first.
ZELVO3D_EXPORT void Zelvo3DMeshForEach(TZelvo3DForEachCallback Callback);

}  // namespace zelvo
