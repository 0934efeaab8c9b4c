/*
 * Runs the board's short particle effects. Spawn builds one TChessFX_Particles per kind from that
 * kind's row of EffectRows and the movement MovementOf gives it, and keeps the effect in
 * LiveEffects. Each frame TChessEffects::Update advances every effect. An effect counts its
 * Lifetime down, then switches its emitter off and reports itself finished once no particle is
 * left. Finished effects, and all effects on Clear, have Release called, which deletes their
 * engine emitter and light before the vector drops them.
 */
#include "chess/ChessEffects.h"

#include <cmath>

#include "chess/Main.h"

namespace zelvo {

namespace {

constexpr float Pi = 3.1415927f;

TZelvo3D_Vector Same(float V) { return {V, V, V}; }

// One row per kind, read as EffectRows[Kind], so the rows must stay in the order of the kind
// values. The blast's empty row is never read, because Spawn handles that kind before indexing.
struct TEffectRow {
  const char* Texture;
  int32_t MaxParticles;  // 0: drawn per effect
  bool HasLight;
  float Lifetime, SpawnInterval, MinLifeTime, MaxLifeTime;
};

// By kind; the blast has no row. The explosion's texture is spelled so.
const TEffectRow EffectRows[] = {
    {"Textures\\Explostion.jpg", 10, true, 0.1f, 0.001f, 0.5f, 1.0f},
    {"Textures\\Smoke.jpg", 50, false, 2.0f, 0.1f, 1.0f, 3.0f},
    {},
    {"Textures\\PieceWhite.jpg", 0, false, 0.1f, 0.001f, 4.0f, 4.0f},
    {"Textures\\PieceBlack.jpg", 0, false, 0.1f, 0.001f, 4.0f, 4.0f},
    {"Textures\\Flare.jpg", 40, false, 1.0f, 0.03f, 1.0f, 1.0f},
    {"Textures\\Flare.jpg", 40, false, 1.0f, 0.03f, 1.0f, 1.0f},
};

// Base movement: fixed scale, a speed of up to Speed either way on each axis, any starting
// rotation, spin up to Spin, growth between 6 and 8, colour fading from (R, G, B) to black, and no
// gravity.
TZelvo3D_EmitterMovement FillMovement(float Scale, float Speed, float Spin, float R, float G, float B) {
  TZelvo3D_EmitterMovement M;
  M.Offset = Same(0);
  M.MinScale = Same(Scale);
  M.MaxScale = Same(Scale);
  M.MinRotation = Same(-Pi);
  M.MaxRotation = Same(Pi);
  M.MinVelocity = Same(-Speed);
  M.MaxVelocity = Same(Speed);
  M.MinRotVelocity = Same(-Spin);
  M.MaxRotVelocity = Same(Spin);
  M.MinScaleVelocity = Same(6);
  M.MaxScaleVelocity = Same(8);
  M.BeginColor = {R, G, B};
  M.EndColor = Same(0);
  M.Gravity = Same(0);
  return M;
}

// Flares start 5 off the spawn point, neither turn nor grow, and are pulled only along y: -50 for
// the falling kind, +50 for the rising one.
TZelvo3D_EmitterMovement FlareMovement(float GravityY) {
  TZelvo3D_EmitterMovement M = FillMovement(1, 0, 0, 64, 128, 255);
  M.Offset = Same(5);
  M.MinRotation = Same(0);
  M.MaxRotation = Same(0);
  M.MinScaleVelocity = Same(0);
  M.MaxScaleVelocity = Same(0);
  M.Gravity = {0, GravityY, 0};
  return M;
}

TZelvo3D_EmitterMovement MovementOf(uint8_t Kind) {
  switch (Kind) {
    case ekExplosion: return FillMovement(20, 5, 1, 255, 128, 64);
    case ekSmoke: return FillMovement(10, 5, 1, 128, 128, 128);
    case ekWhiteDebris:
    case ekBlackDebris: {
      TZelvo3D_EmitterMovement M = FillMovement(1, 5, 1, 255, 255, 255);
      // Debris is thrown upward at 50 to 100 along y and up to 40 sideways, and a gravity of -100
      // along y works against the upward throw.
      M.MinVelocity = {-40, 50, -40};
      M.MaxVelocity = {40, 100, 40};
      M.MinScaleVelocity = Same(0);
      M.MaxScaleVelocity = Same(0);
      M.Gravity = {0, -100, 0};
      return M;
    }
    case ekFallingFlare: return FlareMovement(-50);
    // Reached by the rising flare, because Spawn lets no higher kind through.
    default: return FlareMovement(50);
  }
}

// Halves to even, in double so that 127.5 becomes 128.
int32_t Level(double Fraction, float Full) { return static_cast<int32_t>(std::nearbyint(Fraction * Full)); }

}  // namespace

// --- TChessFX_Particles ---

TChessFX_Particles::TChessFX_Particles(float X, float Y, float Z) {
  EffectEmitter = Zelvo3DEmitterCreate(TShortText("ParticleEmitter" + std::to_string(Random(9999))));
  Zelvo3DEmitterSetPosition(EffectEmitter, X, Y, Z);
}

void TChessFX_Particles::Setup(const std::string& Texture, int32_t MaxParticles, uint8_t Kind, bool HasLight,
                               bool AHasLifetime, float ALifetime, float SpawnInterval, float MinLifeTime,
                               float MaxLifeTime) {
  EffectKind = Kind;
  HasLifetime = AHasLifetime;
  Lifetime = ALifetime;
  Zelvo3DEmitterSetEmitterData(EffectEmitter, MaxParticles, Kind == ekSmoke ? 3 : 1, TShortText(Texture),
                               SpawnInterval, MinLifeTime, MaxLifeTime);
  if (HasLight) {
    BaseColor = {255, 128, 64};
    // The light is at full brightness only while the whole particle budget is alive, so it fades
    // in step with dying particles.
    InitialCount = MaxParticles;
    EffectLight = Zelvo3DLightCreate(TShortText("ExplLight"));
    float X = 0, Y = 0, Z = 0;
    Zelvo3DEmitterGetPosition(EffectEmitter, &X, &Y, &Z);
    // Its colour comes with the first update.
    Zelvo3DLightSetPosition(EffectLight, X, Y + 20, Z);
  }
  Zelvo3DEmitterSetMovement(EffectEmitter, MovementOf(Kind));
  // Debris emits meshes instead of the texture, one of two meshes chosen at random for each
  // effect.
  if (Kind == ekWhiteDebris || Kind == ekBlackDebris)
    Zelvo3DEmitterSetEmitterType(EffectEmitter, 2, Random(2) == 0 ? "Meshes\\Derbis1.mesh" : "Meshes\\Derbis2.mesh");
}

bool TChessFX_Particles::Update(float DeltaTime) {
  bool Alive = true;
  if (HasLifetime) {
    // While Lifetime lasts the emitter keeps spawning. Afterwards it is switched off on every
    // frame, and the effect lives until its last particle is gone. Effects without a lifetime
    // never finish here.
    if (Lifetime > 0) {
      Lifetime -= DeltaTime;
    } else {
      Zelvo3DEmitterSetEnabled(EffectEmitter, false);
      Alive = Zelvo3DEmitterGetActiveParticleCount(EffectEmitter) > 0;
    }
  }
  if (EffectLight) {
    // Example: 5 of 10 particles alive gives F = 0.5, so the base colour (255, 128, 64) becomes
    // (128, 64, 32), with 127.5 rounding to 128.
    const double F = static_cast<double>(Zelvo3DEmitterGetActiveParticleCount(EffectEmitter)) / InitialCount;
    Zelvo3DLightSetColor(EffectLight, Level(F, BaseColor.x), Level(F, BaseColor.y), Level(F, BaseColor.z));
  }
  return Alive;
}

void TChessFX_Particles::Release() {
  Zelvo3DEmitterDelete(EffectEmitter);
  EffectEmitter = nullptr;
  // Cleared, so that a second call cannot hit a light that took the same address.
  if (EffectLight) Zelvo3DLIghtDelete(EffectLight);
  EffectLight = nullptr;
}

// --- TChessEffects ---

void TChessEffects::Spawn(uint8_t Kind, float X, float Y, float Z) {
  if (Kind > ekRisingFlare) return;
  if (Kind == ekBlast) {
    // A blast becomes two separate effects plus the explosion sound, and has no entry of its own
    // in LiveEffects.
    Spawn(ekExplosion, X, Y, Z);
    Spawn(ekSmoke, X, Y, Z);
    Zelvo3DSoundPlay(TShortText("Sounds\\Explosion.wav"), 0);
    return;
  }
  auto Effect = std::make_unique<TChessFX_Particles>(X, Y, Z);
  const TEffectRow& Row = EffectRows[Kind];
  // 5 to 9 debris meshes.
  const int32_t MaxParticles = Row.MaxParticles > 0 ? Row.MaxParticles : Random(5) + 5;
  Effect->Setup(Row.Texture, MaxParticles, Kind, Row.HasLight, true, Row.Lifetime, Row.SpawnInterval,
                Row.MinLifeTime, Row.MaxLifeTime);
  // LiveEffects owns the effect from here on; it is freed only by Update or Clear.
  LiveEffects.push_back(std::move(Effect));
}

void TChessEffects::Update(float DeltaTime) {
  // From the last, so that a removal leaves the effects still to come where they are.
  for (size_t I = LiveEffects.size(); I-- > 0;) {
    if (LiveEffects[I]->Update(DeltaTime)) continue;
    // Release comes before erase, so the engine emitter and light are deleted while the effect
    // object still exists.
    LiveEffects[I]->Release();
    LiveEffects.erase(LiveEffects.begin() + static_cast<std::ptrdiff_t>(I));
  }
}

void TChessEffects::Clear() {
  for (size_t I = LiveEffects.size(); I-- > 0;) LiveEffects[I]->Release();
  LiveEffects.clear();
}

}  // namespace zelvo
