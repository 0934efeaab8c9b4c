// Capture effects: what each kind sets up in the engine, the blast's two effects and sound, the
// explosion's fading light, an effect's end once its emitter is off and empty, and the clear.
#include "chess/ChessEffects.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/chess/FakeEngineExports.h"
#include "tests/chess/ScriptedDraws.h"

namespace zelvo::test {
namespace {

constexpr float Pi = 3.1415927f;

TZelvo3D_Vector Same(float V) { return {V, V, V}; }

// The movement every kind starts from.
TZelvo3D_EmitterMovement Pattern(float Scale, float Speed, float Spin, TZelvo3D_Vector Color) {
  // Brace order follows the fields: offset 0, scale Scale to Scale, rotation -π to π, velocity
  // ±Speed, rotation velocity ±Spin, scale velocity 6 to 8, begin colour Color, then end colour
  // and gravity 0.
  return {Same(0),      Same(Scale),  Same(Scale), Same(-Pi), Same(Pi), Same(-Speed), Same(Speed),
          Same(-Spin),  Same(Spin),   Same(6),     Same(8),   Color,    Same(0),      Same(0)};
}

// Debris for the piece kinds: white, thrown up at 50 to 100 with a sideways spread of ±40, pulled
// down at 100 and never growing.
TZelvo3D_EmitterMovement Debris() {
  TZelvo3D_EmitterMovement M = Pattern(1, 5, 1, {255, 255, 255});
  M.MinVelocity = {-40, 50, -40};
  M.MaxVelocity = {40, 100, 40};
  M.MinScaleVelocity = M.MaxScaleVelocity = Same(0);
  M.Gravity = {0, -100, 0};
  return M;
}

// Flares start 5 off the spawn point with no rotation, speed or growth; only gravity differs, -50
// for kind 5 sinking and 50 for kind 6 rising.
TZelvo3D_EmitterMovement Flare(float Gravity) {
  TZelvo3D_EmitterMovement M = Pattern(1, 0, 0, {64, 128, 255});
  M.Offset = Same(5);
  M.MinRotation = M.MaxRotation = Same(0);
  M.MinScaleVelocity = M.MaxScaleVelocity = Same(0);
  M.Gravity = {0, Gravity, 0};
  return M;
}

// Walks the 14 vectors from Offset on as one array in the field order of Names, so a mismatch
// names its field and axis.
void ExpectMovement(const TZelvo3D_EmitterMovement& Got, const TZelvo3D_EmitterMovement& Expected) {
  const char* Names[] = {"Offset",         "MinScale",         "MaxScale",         "MinRotation", "MaxRotation",
                         "MinVelocity",    "MaxVelocity",      "MinRotVelocity",   "MaxRotVelocity",
                         "MinScaleVelocity", "MaxScaleVelocity", "BeginColor",     "EndColor",    "Gravity"};
  const TZelvo3D_Vector* G = &Got.Offset;
  const TZelvo3D_Vector* E = &Expected.Offset;
  for (int I = 0; I < 14; ++I) {
    EXPECT_EQ(G[I].x, E[I].x) << Names[I];
    EXPECT_EQ(G[I].y, E[I].y) << Names[I];
    EXPECT_EQ(G[I].z, E[I].z) << Names[I];
  }
}

TEST(ChessEffects, EachKindSetsUpItsEmitterMovementAndForDebrisItsMesh) {
  struct TCase {
    uint8_t Kind;
    // Random(9999) for the name, then for debris Random(5) for the count and Random(2) for the mesh.
    std::deque<int32_t> Draws;
    std::vector<int32_t> Asked;
    const char* Texture;
    int32_t MaxParticles, BlendMode;
    float Lifetime, SpawnInterval, MinLifeTime, MaxLifeTime;
    TZelvo3D_EmitterMovement Movement;
    const char* Mesh;  // nullptr: no emitter type set
    bool Light;
  };
  // For debris the count draw is added to 5 and the mesh draw picks the file number minus one:
  // draws 0, 0 give 5 particles and Derbis1, draws 4, 1 give 9 and Derbis2.
  const TCase Cases[] = {
      {0, {17}, {9999}, "Textures\\Explostion.jpg", 10, 1, 0.1f, 0.001f, 0.5f, 1.0f, Pattern(20, 5, 1, {255, 128, 64}),
       nullptr, true},
      {1, {9998}, {9999}, "Textures\\Smoke.jpg", 50, 3, 2.0f, 0.1f, 1.0f, 3.0f, Pattern(10, 5, 1, {128, 128, 128}),
       nullptr, false},
      {3, {0, 0, 0}, {9999, 5, 2}, "Textures\\PieceWhite.jpg", 5, 1, 0.1f, 0.001f, 4.0f, 4.0f, Debris(),
       "Meshes\\Derbis1.mesh", false},
      {4, {5, 4, 1}, {9999, 5, 2}, "Textures\\PieceBlack.jpg", 9, 1, 0.1f, 0.001f, 4.0f, 4.0f, Debris(),
       "Meshes\\Derbis2.mesh", false},
      {5, {1}, {9999}, "Textures\\Flare.jpg", 40, 1, 1.0f, 0.03f, 1.0f, 1.0f, Flare(-50), nullptr, false},
      {6, {2}, {9999}, "Textures\\Flare.jpg", 40, 1, 1.0f, 0.03f, 1.0f, 1.0f, Flare(50), nullptr, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(C.Kind));
    ResetFakeEngine();
    TScriptedDraws Draws(C.Draws);
    TChessEffects Effects;
    // Spawn takes the kind and the x, y and z of the capture.
    Effects.Spawn(C.Kind, 30, 2, 40);
    EXPECT_EQ(Draws.Asked, C.Asked);
    ASSERT_EQ(Effects.LiveEffects.size(), 1u);
    ASSERT_EQ(FakeEngine().Emitters.size(), 1u);
    const TFakeEmitter& E = *FakeEngine().Emitters[0];
    const TChessFX_Particles& Effect = *Effects.LiveEffects[0];
    EXPECT_EQ(Effect.EffectEmitter, &E);
    // The emitter name ends in the first draw, 17 giving ParticleEmitter17.
    EXPECT_EQ(E.Name, "ParticleEmitter" + std::to_string(C.Draws.front()));
    EXPECT_EQ(E.Position, (TZelvo3D_Vector{30, 2, 40}));
    EXPECT_TRUE(E.Enabled);
    EXPECT_EQ(E.Texture, C.Texture);
    EXPECT_EQ(E.MaxParticles, C.MaxParticles);
    EXPECT_EQ(E.BlendMode, C.BlendMode);
    EXPECT_EQ(E.SpawnInterval, C.SpawnInterval);
    EXPECT_EQ(E.MinLifeTime, C.MinLifeTime);
    EXPECT_EQ(E.MaxLifeTime, C.MaxLifeTime);
    ExpectMovement(E.Movement, C.Movement);
    // Only debris sets emitter type 2 and its mesh file; the other kinds leave type -1 and no
    // file.
    EXPECT_EQ(E.EmitterType, C.Mesh ? 2 : -1);
    EXPECT_EQ(E.MeshFile, C.Mesh ? C.Mesh : "");
    EXPECT_EQ(Effect.EffectKind, C.Kind);
    // Every kind has a lifetime, which is how long its emitter keeps spawning.
    EXPECT_TRUE(Effect.HasLifetime);
    EXPECT_EQ(Effect.Lifetime, C.Lifetime);
    EXPECT_EQ(FakeEngine().Lights.size(), C.Light ? 1u : 0u);
    EXPECT_EQ(Effect.EffectLight != nullptr, C.Light);
    // A single kind plays no sound; only the blast does.
    EXPECT_TRUE(FakeEngine().SoundsPlayed.empty());
  }
}

TEST(ChessEffects, ABlastIsAnExplosionAndSmokeWithOneSoundAndKindsAboveSixAreNothing) {
  ResetFakeEngine();
  TScriptedDraws Draws({1, 2});
  TChessEffects Effects;
  // Kind 7 and above spawn nothing and draw nothing.
  Effects.Spawn(7, 0, 0, 0);
  Effects.Spawn(255, 0, 0, 0);
  EXPECT_TRUE(Effects.LiveEffects.empty());
  EXPECT_TRUE(FakeEngine().Emitters.empty());
  EXPECT_TRUE(Draws.Asked.empty());

  // A blast is an explosion then smoke, in that list order, drawing one name each; only the
  // explosion adds a light, and one sound plays for the pair.
  Effects.Spawn(2, 10, 2, 20);
  ASSERT_EQ(Effects.LiveEffects.size(), 2u);
  EXPECT_EQ(Effects.LiveEffects[0]->EffectKind, 0);
  EXPECT_EQ(Effects.LiveEffects[1]->EffectKind, 1);
  EXPECT_EQ(FakeEngine().Emitters.size(), 2u);
  EXPECT_EQ(FakeEngine().Lights.size(), 1u);
  EXPECT_EQ(FakeEngine().SoundsPlayed, std::vector<std::string>{"Sounds\\Explosion.wav"});
}

TEST(ChessEffects, TheExplosionsLightFadesWithItsParticlesAndGoesWithItsEmitter) {
  ResetFakeEngine();
  TScriptedDraws Draws({0});
  TChessEffects Effects;
  Effects.Spawn(0, 30, 2, 40);
  TFakeEmitter& E = *FakeEngine().Emitters[0];
  TFakeLight& L = *FakeEngine().Lights[0];
  EXPECT_EQ(L.Name, "ExplLight");
  // The light hangs 20 above the spawn point, at y 22 for a spawn at y 2.
  EXPECT_EQ(L.Position, (TZelvo3D_Vector{30, 22, 40}));
  EXPECT_EQ(L.R, -1) << "the colour comes with the first update";

  struct TStep {
    int32_t Particles;
    int32_t R, G, B;
  };
  // 127.5 becomes 128: halves go to even.
  for (const TStep S : {TStep{10, 255, 128, 64}, TStep{5, 128, 64, 32}, TStep{1, 26, 13, 6}}) {
    // The colour is 255, 128, 64 times active particles / 10: 5 gives 127.5, 64, 32, and 1 gives
    // 25.5, 12.8, 6.4, rounded to 26, 13, 6.
    E.ActiveParticles = S.Particles;
    Effects.Update(1 / 64.0f);
    EXPECT_EQ((std::vector<int32_t>{L.R, L.G, L.B}), (std::vector<int32_t>{S.R, S.G, S.B})) << S.Particles;
  }
  ASSERT_EQ(Effects.LiveEffects.size(), 1u);
  // No particles make the light black, but the emitter keeps spawning while lifetime remains, so
  // the effect stays listed.
  E.ActiveParticles = 0;
  Effects.Update(1 / 64.0f);
  // The lifetime of 0.1 s lasts seven frames of 1/64 s.
  ASSERT_EQ(Effects.LiveEffects.size(), 1u);
  EXPECT_EQ((std::vector<int32_t>{L.R, L.G, L.B}), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_TRUE(E.Enabled);
  while (!Effects.LiveEffects.empty()) Effects.Update(1 / 64.0f);
  // Once the effect leaves the list, its emitter and its light are both deleted.
  EXPECT_TRUE(E.Deleted);
  EXPECT_TRUE(L.Deleted);
}

TEST(ChessEffects, TheEmitterSpawnsForItsLifetimePlusOneFrameAndTheEffectLastsUntilItsLastParticle) {
  ResetFakeEngine();
  // One name draw per spawn: sinking flare at y 20, smoke at y 2, rising flare at y 5.
  TScriptedDraws Draws({0, 1, 2});
  TChessEffects Effects;
  Effects.Spawn(5, 0, 20, 0);
  Effects.Spawn(1, 0, 2, 0);
  Effects.Spawn(6, 0, 5, 0);
  TFakeEmitter& Flare = *FakeEngine().Emitters[0];
  TFakeEmitter& Smoke = *FakeEngine().Emitters[1];
  TFakeEmitter& Rising = *FakeEngine().Emitters[2];
  // Three particles each keep every effect listed after its emitter stops.
  Flare.ActiveParticles = Smoke.ActiveParticles = Rising.ActiveParticles = 3;

  // The flares live 1 s, the smoke 2 s.
  for (int Frame = 0; Frame < 4; ++Frame) Effects.Update(0.25f);
  EXPECT_TRUE(Flare.Enabled) << "the frame that uses the lifetime up still spawns";
  // The fifth frame finds the 1 s used up and turns both flares off, while the smoke's 2 s still
  // run.
  Effects.Update(0.25f);
  EXPECT_FALSE(Flare.Enabled);
  EXPECT_FALSE(Rising.Enabled);
  EXPECT_TRUE(Smoke.Enabled);
  EXPECT_EQ(Effects.LiveEffects.size(), 3u) << "particles are left";

  // The first flare ends; the effect after it in the list still has its frame.
  Flare.ActiveParticles = 0;
  // Removing the empty flare does not skip the smoke after it, whose lifetime drops to 2 - 6 ×
  // 0.25 = 0.5.
  Effects.Update(0.25f);
  ASSERT_EQ(Effects.LiveEffects.size(), 2u);
  EXPECT_TRUE(Flare.Deleted);
  EXPECT_EQ(Effects.LiveEffects[0]->EffectEmitter, &Smoke);
  EXPECT_EQ(Effects.LiveEffects[0]->Lifetime, 0.5f);
  Smoke.ActiveParticles = 0;
  Rising.ActiveParticles = 1;
  // Two more frames bring the smoke's lifetime to exactly 0, and it is still listed though empty.
  for (int Frame = 0; Frame < 2; ++Frame) Effects.Update(0.25f);
  ASSERT_EQ(Effects.LiveEffects.size(), 2u);
  EXPECT_EQ(Effects.LiveEffects[0]->Lifetime, 0.0f);
  // One more frame ends the empty smoke, while the rising flare, off but with a particle left,
  // stays.
  Effects.Update(0.25f);
  ASSERT_EQ(Effects.LiveEffects.size(), 1u);
  EXPECT_TRUE(Smoke.Deleted);
  EXPECT_EQ(Effects.LiveEffects[0]->EffectEmitter, &Rising);
  EXPECT_FALSE(Rising.Deleted);
}

TEST(ChessEffects, ClearReleasesEveryEmitterAndLight) {
  ResetFakeEngine();
  // Seven draws: two names per blast, then the debris name, count 1 for six particles and mesh 0.
  TScriptedDraws Draws({0, 1, 2, 3, 4, 1, 0});
  TChessEffects Effects;
  Effects.Spawn(2, 0, 2, 0);
  Effects.Spawn(2, 10, 2, 0);
  Effects.Spawn(3, 10, 2, 0);
  // Two blasts make four emitters and two lights, and the debris a fifth emitter.
  EXPECT_EQ(FakeEngine().LiveEmitters().size(), 5u);
  EXPECT_EQ(FakeEngine().LiveLights().size(), 2u);
  // Clear ends every effect at once, whatever lifetime or particles are left.
  Effects.Clear();
  EXPECT_TRUE(Effects.LiveEffects.empty());
  EXPECT_TRUE(FakeEngine().LiveEmitters().empty());
  EXPECT_TRUE(FakeEngine().LiveLights().empty());
}

}  // namespace
}  // namespace zelvo::test
