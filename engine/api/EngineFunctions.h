#pragma once
// Exports on the engine as a whole: clearing the scene, loading maps, the numbered engine states,
// the version text, the host's console commands, the screen size and the frame timings.
#include <cstdint>

#include "engine/api/EngineTypes.h"

namespace zelvo {

// Empties the scene, its scripts but the main ones, and the user interface. Gated.
ZELVO3D_EXPORT void Zelvo3DClear();
// Loads a map file named relative to the data folder. Gated.
ZELVO3D_EXPORT void Zelvo3DLoadMap(TZelvo3DShortText FileName);
// State counts by its low byte (then modulo 128); a switch is on only for the Value 1.
ZELVO3D_EXPORT void Zelvo3DSetEngineState(int32_t State, int32_t Value);
ZELVO3D_EXPORT int32_t Zelvo3DGetEngineState(int32_t State);
// Writes "Zelvo3D v0.9 (DX9.2006)" into the caller's 256-byte buffer.
ZELVO3D_EXPORT void Zelvo3DGetEngineVersion(uint8_t* Result);
// The one callback of every console command the host registered.
ZELVO3D_EXPORT void Zelvo3DSetConsoleCallback(TZelvo3DConsoleCallback Callback);
// Adds a console command that reaches the console callback, unless the console has a command of
// that name after lower-casing.
ZELVO3D_EXPORT void Zelvo3DRegisterConsoleEvent(TZelvo3DShortText Command, TZelvo3DShortText HelpText);
// The size and depth the next device reset or full-screen switch uses (32 stays 32, others are 16).
ZELVO3D_EXPORT void Zelvo3DSetScreenSize(int32_t Width, int32_t Height, int32_t Bpp);
// The last frame's triangle count and its render, script, physics and whole-frame ticks of the
// performance counter.
ZELVO3D_EXPORT void Zelvo3DGetPerformance(int32_t* Triangles, int64_t* RenderTicks, int64_t* ScriptTicks,
                                          int64_t* PhysicsTicks, int64_t* FrameTicks);

}  // namespace zelvo
