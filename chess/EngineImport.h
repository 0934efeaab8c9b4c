#pragma once
// The engine library's exports that the game calls, bound by name when the program loads, in the
// library's boundary forms.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/api/EngineBoundary.h"

namespace zelvo {

extern "C" {

// Lifecycle and log.
void Zelvo3DInit(TZelvo3DShortText DataPath, TZelvo3DShortText Title, int32_t Width, int32_t Height, int32_t Bpp);
void Zelvo3DSetIntroEndCallback(TZelvo3DIntroEndCallback Callback);
void Zelvo3DSetExitCallback(TZelvo3DExitCallback Callback);
void Zelvo3DRender(float FrameTime);
void Zelvo3DUnInit();
void Zelvo3DShowLog();
void Zelvo3DLog(TZelvo3DShortText Text);

// The engine as a whole. State is a Byte argument: its low byte counts.
void Zelvo3DClear();
void Zelvo3DLoadMap(TZelvo3DShortText FileName);
void Zelvo3DSetEngineState(int32_t State, int32_t Value);
int32_t Zelvo3DGetEngineState(int32_t State);
void Zelvo3DSetConsoleCallback(TZelvo3DConsoleCallback Callback);
void Zelvo3DRegisterConsoleEvent(TZelvo3DShortText Command, TZelvo3DShortText HelpText);
void Zelvo3DGetPerformance(int32_t* Triangles, int64_t* RenderTicks, int64_t* ScriptTicks, int64_t* PhysicsTicks,
                           int64_t* FrameTicks);

// Mesh instances.
TZelvo3DHandle Zelvo3DMeshCreate(TZelvo3DShortText Name, TZelvo3DShortText MeshFile, TZelvo3DShortText Texture);
void Zelvo3DMeshDelete(TZelvo3DHandle Handle);
void Zelvo3DMeshSetPosition(TZelvo3DHandle Handle, float X, float Y, float Z);
void Zelvo3DMeshGetPosition(TZelvo3DHandle Handle, float* X, float* Y, float* Z);
void Zelvo3DMeshSetRotation(TZelvo3DHandle Handle, float X, float Y, float Z);
void Zelvo3DMeshSetVisible(TZelvo3DHandle Handle, TZelvo3DBool Visible);
void Zelvo3DMeshGetVisible(TZelvo3DHandle Handle, uint8_t* Visible);
void Zelvo3DMeshSetPhysicsEnabled(TZelvo3DHandle Handle, TZelvo3DBool Enabled);
void Zelvo3DMeshSetPhysicsData(TZelvo3DHandle Handle, TZelvo3D_PhysicsData Data);

// Particle emitters.
TZelvo3DHandle Zelvo3DEmitterCreate(TZelvo3DShortText Name);
void Zelvo3DEmitterDelete(TZelvo3DHandle Handle);
void Zelvo3DEmitterSetPosition(TZelvo3DHandle Handle, float X, float Y, float Z);
void Zelvo3DEmitterSetEnabled(TZelvo3DHandle Handle, TZelvo3DBool Enabled);
void Zelvo3DEmitterSetEmitterData(TZelvo3DHandle Handle, int32_t MaxParticles, int32_t BlendMode,
                                  TZelvo3DShortText TextureName, float SpawnInterval, float MinLifeTime,
                                  float MaxLifeTime);
void Zelvo3DEmitterSetMovement(TZelvo3DHandle Handle, TZelvo3D_EmitterMovement Movement);
void Zelvo3DEmitterGetPosition(TZelvo3DHandle Handle, float* X, float* Y, float* Z);
int32_t Zelvo3DEmitterGetActiveParticleCount(TZelvo3DHandle Handle);
// Type 2 makes each particle an instance of MeshFile, which is zero-terminated.
void Zelvo3DEmitterSetEmitterType(TZelvo3DHandle Handle, int32_t EmitterType, const char* MeshFile);

// Lights (the delete is spelled so).
TZelvo3DHandle Zelvo3DLightCreate(TZelvo3DShortText Name);
void Zelvo3DLIghtDelete(TZelvo3DHandle Handle);
void Zelvo3DLightSetPosition(TZelvo3DHandle Handle, float X, float Y, float Z);
void Zelvo3DLightSetColor(TZelvo3DHandle Handle, int32_t R, int32_t G, int32_t B);
void Zelvo3DLightSetData(TZelvo3DHandle Handle, float Radius, float Att0, float Att1, float Att2);

// Sounds. Play's second argument is not used.
int32_t Zelvo3DSoundPlay(TZelvo3DShortText FileName, int32_t Reserved);

// The main camera.
void Zelvo3DCameraSetPosition(float X, float Y, float Z);
void Zelvo3DCameraGetPosition(float* X, float* Y, float* Z);
void Zelvo3DCameraSetFOV(float FOV);
void Zelvo3DCameraSetTargetPoint(float X, float Y, float Z);
void Zelvo3DCameraSetMode(TZelvo3DBool TargetMode);
void Zelvo3DCameraSetShake(float Amount, float Frequency1, float Frequency2, float Weight);
void Zelvo3DCameraGetShake(float* Amount, float* Frequency1, float* Frequency2, float* Weight);

// Dummies. GetVar writes its text result into the caller's 256-byte buffer, passed first.
void Zelvo3DDummyForEach(TZelvo3DForEachCallback Callback);
void Zelvo3DDummyGetPosition(TZelvo3DHandle Handle, float* X, float* Y, float* Z);
void Zelvo3DDummyGetVar(uint8_t* Result, TZelvo3DHandle Handle, TZelvo3DShortText Name);

// Sounds, played once from a file; the index is not kept.
int32_t Zelvo3DSoundPlay(TZelvo3DShortText FileName, int32_t Reserved);

// Named input bindings. GetInput's result is the action's down flag; Value and Pressed are
// written only when a binding has that name.
void Zelvo3DInputCreateBinding(TZelvo3DShortText Action, int32_t Key);
int32_t Zelvo3DInputASCIItoKey(int32_t VirtualKey);
TZelvo3DBool Zelvo3DInputGetInput(TZelvo3DShortText Action, int32_t* Value, uint8_t* Pressed);

// The user interface. Windows are addressed by name, "" being the desktop; Booleans going out are
// one byte.
void Zelvo3DGUIAddWindow(TZelvo3DShortText Name, TZelvo3DShortText Texture, float X, float Y, float Width,
                         float Height, TZelvo3DBool Draggable);
void Zelvo3DGUIDeleteWindow(TZelvo3DShortText Name);
void Zelvo3DGUIClear();
void Zelvo3DGUIAddButton(TZelvo3DShortText Name, TZelvo3DShortText Window, TZelvo3DShortText Texture,
                         TZelvo3DShortText TextureOver, TZelvo3DShortText TextureDisabled, float X, float Y,
                         float Width, float Height, TZelvo3DGUICallback OnClick);
void Zelvo3DGUIAddCheckBox(TZelvo3DShortText Name, TZelvo3DShortText Window, TZelvo3DShortText Texture,
                           TZelvo3DShortText TextureOver, TZelvo3DShortText TextureDisabled,
                           TZelvo3DShortText TextureChecked, TZelvo3DShortText TextureCheckedOver, float X, float Y,
                           float Width, float Height);
void Zelvo3DGUIAddImage(TZelvo3DShortText Name, TZelvo3DShortText Window, TZelvo3DShortText Texture,
                        TZelvo3DShortText Reserved, float X, float Y, float Width, float Height);
void Zelvo3DGUIAddLabel(TZelvo3DShortText Name, TZelvo3DShortText Window, TZelvo3DShortText Caption, float X, float Y,
                        float Size);
void Zelvo3DGUISetText(TZelvo3DShortText Window, TZelvo3DShortText Component, TZelvo3DShortText Text);
void Zelvo3DGUISetVisible(TZelvo3DShortText Window, TZelvo3DShortText Component, TZelvo3DBool Visible);
void Zelvo3DGUISetChecked(TZelvo3DShortText Window, TZelvo3DShortText Component, TZelvo3DBool Checked);
TZelvo3DBool Zelvo3DGUIGetChecked(TZelvo3DShortText Window, TZelvo3DShortText Component);
void Zelvo3DGUISetFont(TZelvo3DShortText Window, TZelvo3DShortText Component, TZelvo3DShortText FontFile, float Size,
                       int32_t Align);
void Zelvo3DGUIGetFont(TZelvo3DShortText Window, TZelvo3DShortText Component, uint8_t* NameBuffer, int32_t MaxLength,
                       float* Size, int32_t* Align);

}  // extern "C"

// A text as the exports take it, cut to 255 characters.
class TShortText {
public:
  TShortText(std::string_view Text) {
    const size_t Length = std::min(Text.size(), size_t{255});
    FBytes[0] = static_cast<uint8_t>(Length);
    std::memcpy(FBytes + 1, Text.data(), Length);
  }
  operator TZelvo3DShortText() const { return FBytes; }

private:
  uint8_t FBytes[256];
};

// The characters of a text handed in or out by the engine.
inline std::string ShortTextToString(TZelvo3DShortText Text) {
  return Text ? std::string(reinterpret_cast<const char*>(Text + 1), Text[0]) : std::string();
}

}  // namespace zelvo
