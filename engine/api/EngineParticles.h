#pragma once
// Exports on the particle emitters: create, find, delete, place, switch, set up their texture,
// capacity, lifetimes, movement and kind, and spawn single particles.
#include <cstdint>

#include "engine/api/EngineTypes.h"

namespace zelvo {

// The last emitter named exactly Name; nil when none.
ZELVO3D_EXPORT TZelvo3DHandle Zelvo3DEmitterGetByName(TZelvo3DShortText Name);
// A new enabled emitter without particle slots, spawn interval 0. Gated (nil).
ZELVO3D_EXPORT TZelvo3DHandle Zelvo3DEmitterCreate(TZelvo3DShortText Name);
// Clears the emitter's particles (and their mesh instances) and frees it; nil and unknown handles
// are ignored. Gated.
ZELVO3D_EXPORT void Zelvo3DEmitterDelete(TZelvo3DHandle Handle);
ZELVO3D_EXPORT void Zelvo3DEmitterSetPosition(TZelvo3DHandle Handle, float X, float Y, float Z);  // gated
ZELVO3D_EXPORT void Zelvo3DEmitterGetPosition(TZelvo3DHandle Handle, float* X, float* Y, float* Z);
// Whether new particles are spawned. Gated.
ZELVO3D_EXPORT void Zelvo3DEmitterSetEnabled(TZelvo3DHandle Handle, TZelvo3DBool Enabled);
ZELVO3D_EXPORT void Zelvo3DEmitterGetEnabled(TZelvo3DHandle Handle, uint8_t* Enabled);
// MaxParticles empty slots (the particles there were are cleared), the texture and blend mode,
// the spawn interval and the range of lifetimes in seconds. Gated.
ZELVO3D_EXPORT void Zelvo3DEmitterSetEmitterData(TZelvo3DHandle Handle, int32_t MaxParticles, int32_t BlendMode,
                                                 TZelvo3DShortText TextureName, float SpawnInterval,
                                                 float MinLifeTime, float MaxLifeTime);
// The same; the texture name goes out cut to 255, then to MaxLength characters.
ZELVO3D_EXPORT void Zelvo3DEmitterGetEmitterData(TZelvo3DHandle Handle, int32_t* MaxParticles, int32_t* BlendMode,
                                                 uint8_t* TextureBuffer, int32_t MaxLength, float* SpawnInterval,
                                                 float* MinLifeTime, float* MaxLifeTime);
// The spawn box, the ranges of scale, rotation, velocities and growth, the colours and gravity. Gated.
ZELVO3D_EXPORT void Zelvo3DEmitterSetMovement(TZelvo3DHandle Handle, TZelvo3D_EmitterMovement Movement);
ZELVO3D_EXPORT void Zelvo3DEmitterGetMovement(TZelvo3DHandle Handle, TZelvo3D_EmitterMovement* Movement);
// Live particles.
ZELVO3D_EXPORT int32_t Zelvo3DEmitterGetActiveParticleCount(TZelvo3DHandle Handle);
// A particle in the first free slot, enabled or not; nothing when every slot is taken.
ZELVO3D_EXPORT void Zelvo3DEmitterSpawnParticle(TZelvo3DHandle Handle);
// 0 camera-facing quads, 1 ribbons, 2 one mesh instance of MeshFile (zero-terminated) per
// particle; any other number changes nothing.
ZELVO3D_EXPORT void Zelvo3DEmitterSetEmitterType(TZelvo3DHandle Handle, int32_t EmitterType, const char* MeshFile);
// Every emitter, from the last to the first.
ZELVO3D_EXPORT void Zelvo3DEmitterForEach(TZelvo3DForEachCallback Callback);

}  // namespace zelvo
