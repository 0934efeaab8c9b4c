#pragma once
// The game's short particle effects: the explosion, smoke and debris of a capture and the flares
// where pieces come and go. Each effect owns an engine emitter, the explosion also a light that
// dims as its particles die; an effect ends when its emitter is off and empty.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chess/EngineImport.h"
#include "platform/os/Classes.h"

namespace zelvo {

// Effect kinds; a blast is an explosion and smoke with the explosion sound, no effect of its own.
enum TChessEffectKind : uint8_t {
  ekExplosion = 0,
  ekSmoke = 1,
  ekBlast = 2,
  ekWhiteDebris = 3,
  ekBlackDebris = 4,
  ekFallingFlare = 5,
  ekRisingFlare = 6,
};

class TChessFX_Particles : public TObject {
public:
  // A new emitter with a numbered name at (X, Y, Z).
  TChessFX_Particles(float X, float Y, float Z);

  // Sets the emitter up for its kind; with HasLight, a light 20 above it.
  void Setup(const std::string& Texture, int32_t MaxParticles, uint8_t Kind, bool HasLight, bool AHasLifetime,
             float ALifetime, float SpawnInterval, float MinLifeTime, float MaxLifeTime);
  // One frame; false when the effect is finished.
  bool Update(float DeltaTime);
  // Deletes the emitter and the light; the owner frees the effect right after.
  void Release();

  uint8_t EffectKind = 0;
  // The light's colour at full strength.
  TZelvo3D_Vector BaseColor;
  // The light's brightness is the live particle count divided by this.
  int32_t InitialCount = 0;
  bool HasLifetime = false;
  // Seconds before the emitter is switched off.
  float Lifetime = 0;
  TZelvo3DHandle EffectEmitter = nullptr;
  // Nil when the kind has none.
  TZelvo3DHandle EffectLight = nullptr;
};

class TChessEffects : public TObject {
public:
  // Starts an effect of that kind at (X, Y, Z); kinds above the rising flare do nothing.
  void Spawn(uint8_t Kind, float X, float Y, float Z);
  // One frame of every effect; the finished ones are released and freed.
  void Update(float DeltaTime);
  // Releases and frees every effect; comes before the scene is cleared.
  void Clear();

  std::vector<std::unique_ptr<TChessFX_Particles>> LiveEffects;
};

}  // namespace zelvo
