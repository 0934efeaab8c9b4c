// Particle emitters: spawn timing, life and death, movement and fading, emitter lines and blocks,
// mesh particles, and the three kinds drawn.
#include "engine/core/Zelvo3DParticles.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/support/RenderFixture.h"
#include "engine/core/Zelvo3DGeometry.h"
#include "engine/core/Zelvo3DMeshList.h"
#include "engine/core/Zelvo3DRender.h"
#include "platform/os/SysUtils.h"
#include "tests/engine/core/MeshTestKit.h"

namespace zelvo {
namespace {

// An emitter at the origin whose particles all start alike: no spawn box, fixed ranges.
std::unique_ptr<TZelvo3D_ParticleEmitter> Steady(int Slots, float Interval, float Life) {
  auto E = std::make_unique<TZelvo3D_ParticleEmitter>(1, "Steady");
  // SetMaxParticles also sizes Particles, one slot per particle.
  E->SetMaxParticles(Slots);
  E->SpawnInterval = Interval;
  // Equal bounds make every particle get exactly this life.
  E->MinLifeTime = E->MaxLifeTime = Life;
  return E;
}

// Gathers the x of each living particle in slot order, which is also the order of spawning in
// these tests.
std::vector<float> PositionsX(const TZelvo3D_ParticleEmitter& E) {
  std::vector<float> X;
  for (const TZelvo3D_Particle& P : E.Particles)
    if (P.Alive) X.push_back(P.Position.x);
  return X;
}

// A new emitter has no slots, so the caller must set a count before anything spawns.
TEST(ParticleEmitter, StartsEnabledWithoutSlotsAndSpawnsInItsFirstUpdate) {
  TZelvo3D_ParticleEmitter E(5, "Fresh");
  EXPECT_TRUE(E.Enabled);
  EXPECT_EQ(E.GetMaxParticles(), 0);
  E.Update(0.1f);  // no slots yet
  EXPECT_EQ(E.GetActiveParticleCount(), 0);
  E.SetMaxParticles(4);
  E.SpawnInterval = 1;
  E.MinLifeTime = E.MaxLifeTime = 10;
  EXPECT_EQ(E.GetActiveParticleCount(), 0);
  // The interval is 1 s, yet the first update spawns at once.
  E.Update(0.1f);
  EXPECT_EQ(E.GetActiveParticleCount(), 1);
}

TEST(ParticleEmitter, TheTimerReloadsWithTheIntervalPlusWhatItRanPast) {
  // 0.25 s in frames of 0.125 s: reloaded with 0.375, it reaches exactly 0 (not below) in the
  // fourth frame, so a particle comes every fourth frame.
  auto E = Steady(10, 0.25f, 100);
  std::vector<int> Counts;
  for (int Frame = 0; Frame < 9; ++Frame) {
    E->Update(0.125f);
    Counts.push_back(E->GetActiveParticleCount());
  }
  // After frame 1 the timer holds 0.375, then 0.25, 0.125 and 0 after frames 2 to 4. Frame 5 takes
  // it below 0 and spawns, and frame 9 does the same.
  EXPECT_EQ(Counts, (std::vector<int>{1, 1, 1, 1, 2, 2, 2, 2, 3}));
}

TEST(ParticleEmitter, ABatchSpreadsOverTheFrameAndFillsOnlyFreeSlots) {
  struct TCase {
    int Slots;
    std::vector<float> X;
  };
  // Five spawns fall 1.0 / 5 = 0.2 s apart. With three slots only the three oldest fit, at 1.0,
  // 0.8 and 0.6.
  const TCase Cases[] = {{5, {1.0f, 0.8f, 0.6f, 0.4f, 0.2f}}, {3, {1.0f, 0.8f, 0.6f}}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Slots);
    auto E = Steady(Case.Slots, 0.25f, 100);
    E->MinVelocity = E->MaxVelocity = {1, 0, 0};
    E->Update(1.0f);  // 4 + 1 particles, moved by 1.0, 0.8, 0.6, 0.4 and 0.2 s
    const std::vector<float> X = PositionsX(*E);
    ASSERT_EQ(X.size(), Case.X.size());
    for (size_t I = 0; I < X.size(); ++I) EXPECT_NEAR(X[I], Case.X[I], 1e-5) << I;
  }
}

TEST(ParticleEmitter, AParticleDiesWhenLessThanAFrameOfLifeIsLeft) {
  auto E = Steady(1, 100, 1.0f);
  E->Update(0.375f);
  ASSERT_EQ(E->GetActiveParticleCount(), 1);
  E->Enabled = false;
  E->Update(0.375f);  // 0.625 left
  EXPECT_EQ(E->GetActiveParticleCount(), 1);
  E->Update(0.375f);  // 0.25 left, below a frame
  EXPECT_EQ(E->GetActiveParticleCount(), 0);
  // A dead slot keeps the life it had when it died.
  EXPECT_FLOAT_EQ(E->Particles[0].Life, 0.25f);
  // A disabled emitter spawns no more; a free slot takes a spawn on request.
  E->Update(0.375f);
  EXPECT_EQ(E->GetActiveParticleCount(), 0);
  // SpawnParticle works whether or not the emitter is enabled.
  E->SpawnParticle(0);
  EXPECT_EQ(E->GetActiveParticleCount(), 1);
}

TEST(ParticleEmitter, GravityVelocitiesAndTheFadeToTheEndColour) {
  auto E = Steady(1, 100, 2.0f);
  E->Position = {10, 0, 0};
  E->MinVelocity = E->MaxVelocity = {0, 10, 0};
  E->Gravity = {0, -20, 0};
  E->MinRotVelocity = E->MaxRotVelocity = {1, 0, 0};
  E->MinScale = E->MaxScale = {1, 1, 1};
  E->MinScaleVelocity = E->MaxScaleVelocity = {0, 2, 0};
  E->BeginColor = {200, 100, 0};
  E->EndColor = {0, 100, 200};
  E->Update(0.5f);  // born with 2 s of life and moved by 0.5 s
  const TZelvo3D_Particle& P = E->Particles[0];
  // 0.5 s of gravity at -20 takes 10 off the upward 10 before the move, so the particle stays at x
  // 10.
  EXPECT_EQ(P.Velocity, (TZelvo3D_Vector{0, 0, 0}));  // gravity first, then the position
  EXPECT_EQ(P.Position, (TZelvo3D_Vector{10, 0, 0}));
  // Rotation and scale grow by their velocities times 0.5 s: 1 * 0.5 = 0.5, and scale y is 1 + 2 *
  // 0.5 = 2.
  EXPECT_EQ(P.Rotation, (TZelvo3D_Vector{0.5f, 0, 0}));
  EXPECT_EQ(P.Scale, (TZelvo3D_Vector{1, 2, 1}));
  EXPECT_EQ(P.Color, (TZelvo3D_ParticleColor{150, 100, 50}));  // a quarter of the way
  E->Update(0.5f);  // 1.5 s left: a third of the rest
  EXPECT_EQ(P.Velocity, (TZelvo3D_Vector{0, -10, 0}));
  EXPECT_EQ(P.Position, (TZelvo3D_Vector{10, -5, 0}));
  // Red moves from 150 a third of the way to 0, giving 100; blue moves from 50 a third of the way
  // to 200, also giving 100.
  EXPECT_EQ(P.Color, (TZelvo3D_ParticleColor{100, 100, 100}));
}

TEST(ParticleEmitter, DegenerateIntervalsCountsAndLivesStayFinite) {
  // No interval: every free slot fills each frame.
  auto E = Steady(3, 0, 10);
  E->Update(0.1f);
  // With a zero interval all three free slots fill in one 0.1 s frame.
  EXPECT_EQ(E->GetActiveParticleCount(), 3);
  // No life: the particle takes its end colour at once, and a frame of 0 s changes nothing.
  auto Brief = Steady(1, 0, 0);
  Brief->BeginColor = {255, 255, 255};
  Brief->EndColor = {10, 20, 30};
  Brief->SpawnParticle(0);
  Brief->MoveParticle(0, 0);
  // Particle life is 0 here, and the 0 s move keeps the begin colour without dividing by the life.
  EXPECT_EQ(Brief->Particles[0].Color, Brief->BeginColor);
  Brief->MoveParticle(0, 0.1f);
  // Any time at all with no life moves the colour straight to its end.
  EXPECT_EQ(Brief->Particles[0].Color, Brief->EndColor);
  // A negative count keeps its value but makes no slots.
  E->SetMaxParticles(-4);
  EXPECT_EQ(E->GetMaxParticles(), -4);
  E->Update(0.1f);
  // No slots exist, so nothing spawns, and the count is not clamped to 0.
  EXPECT_EQ(E->GetActiveParticleCount(), 0);
}

// Each case names itself and gives an emitter line, the slot count expected and whether an error
// line is expected.
struct TSlotCase {
  const char* Name;
  std::string Line;
  int32_t Slots;
  bool Logged;
};

TEST(ParticleEmitter, MoreThanAHundredThousandSlotsAreTakenAsAHundredThousandWithAnError) {
  const TSlotCase Cases[] = {
      {"the limit itself", "Emitter=Big;MaxParticles=100000;", 100000, false},
      {"one more", "Emitter=Big;MaxParticles=100001;", 100000, true},
      {"ten million", "Emitter=Big;MaxParticles=10000000;", 100000, true},
      {"the largest integer", "Emitter=Big;MaxParticles=2147483647;", 100000, true},
  };
  for (const TSlotCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    test::TLogCapture Log;
    TZelvo3D_ParticleEngine List;
    // The block uses CR LF line ends and closes with END}, so loading must give true.
    ASSERT_TRUE(List.LoadMapBlock("{?EMITTERS\r\n" + Case.Line + "\r\nEND}\r\n"));
    const TZelvo3D_ParticleEmitter& E = *List.Items(0);
    EXPECT_EQ(E.GetMaxParticles(), Case.Slots);
    // The clamped count is also the number of slots made.
    EXPECT_EQ(E.Particles.size(), size_t(Case.Slots));
    // The limit itself loads without complaint; anything above it is logged.
    EXPECT_EQ(Log.Has("ERROR> Emitter Big: MaxParticles "), Case.Logged);
  }
}

// Each spawn links the previous spawn to the new slot through Next, and the newest slot ends the
// chain with -1.
TEST(ParticleEmitter, SpawnOrderChainsTheSlots) {
  auto E = Steady(3, 100, 10);
  E->SpawnParticle(2);
  E->SpawnParticle(0);
  E->SpawnParticle(1);
  EXPECT_EQ(E->Particles[2].Next, 0);
  EXPECT_EQ(E->Particles[0].Next, 1);
  EXPECT_EQ(E->Particles[1].Next, -1);
  // Setting a count, even the same one, resets the chain: no slot was last spawned and every Next
  // goes back to -1.
  E->SetMaxParticles(3);
  EXPECT_EQ(E->LastSpawned, -1);
  EXPECT_EQ(E->Particles[2].Next, -1);
}

TEST(ParticleEmitter, AMeshParticleWhoseMeshCannotBeReadIsNotStarted) {
  test::TLogCapture Log;
  TZelvo3D_MeshList Meshes(test::MeshFixtures());
  auto E = Steady(2, 100, 10);
  E->MeshList = &Meshes;
  // Type 3 spawns mesh particles, each with its own mesh instance in MeshList.
  E->ParticleType = 3;
  E->MeshName = "BadNumber.mesh";
  E->Update(0.1f);
  E->SpawnParticle(1);
  // Neither the update nor the spawn started a particle, because the mesh failed to load.
  EXPECT_EQ(E->GetActiveParticleCount(), 0);
  EXPECT_EQ(Meshes.MeshInfoCount(), 0);
  EXPECT_TRUE(Log.Has("ERROR> Particle mesh BadNumber.mesh of emitter Steady: "));
  E->MeshName = "TwoLods.mesh";
  E->SpawnParticle(1);
  EXPECT_EQ(E->GetActiveParticleCount(), 1);
  // A mesh particle's instance is named "?P", then the emitter name, then the slot index.
  EXPECT_EQ(Meshes.IndexOfMeshInfo("?PSteady1"), 0);
}

// --- Emitter lines and blocks ---

const char* const SmokeLine =
    "Emitter=Smoke;Pos=(100000,200000,300000);Rot=(0,0,0);Scale=(100000,100000,100000);Enabled=0;"
    "Offset=(500000,0,500000);MaxlifeTime=200000;MinlifeTime=50000;MinScale=(100000,100000,100000);"
    "MaxScale=(200000,200000,200000);MinRotation=(-314159,0,0);MaxRotation=(314159,0,0);"
    "MaxVelocity=(1000000,5000000,0);MinVelocity=(-1000000,2000000,0);MaxRotVelocity=(100000,0,0);"
    "MinRotVelocity=(-100000,0,0);MinScaleVelocity=(0,0,0);MaxScaleVelocity=(50000,50000,50000);"
    "Gravity=(0,-980000,0);br=255;bg=128;bb=0;er=10;eg=20;eb=30;MaxParticles=30;TextureName=Smoke.jpg;"
    "TextureColums=4;TextureRows=2;BlendMode=3;MeshName=Meshes\\Derbis1.mesh;SpawnInterval=8000;PT=2;";

// Reads two emitter lines from a block, then checks that writing the first one back gives its text
// unchanged, with key order and spelling kept.
TEST(ParticleEngine, ReadsAnEmittersBlockAndWritesEachLineBack) {
  TZelvo3D_ParticleEngine List;
  // The empty line between the two emitters adds nothing.
  EXPECT_TRUE(List.LoadMapBlock(std::string("{?EMITTERS\r\n") + SmokeLine + "\r\n\r\nEmitter=Sparks;\r\nEND}\r\n"));
  ASSERT_EQ(List.Count(), 2);
  const TZelvo3D_ParticleEmitter& Smoke = *List.Items(0);
  EXPECT_EQ(Smoke.Name, "Smoke");
  // Vectors use the same scaling as the other fixtures: (100000, 200000, 300000) reads as (1, 2,
  // 3).
  EXPECT_EQ(Smoke.Position, (TZelvo3D_Vector{1, 2, 3}));
  EXPECT_FALSE(Smoke.Enabled);
  EXPECT_EQ(Smoke.Offset, (TZelvo3D_Vector{5, 0, 5}));
  EXPECT_FLOAT_EQ(Smoke.MaxLifeTime, 2);
  EXPECT_FLOAT_EQ(Smoke.MinLifeTime, 0.5f);
  EXPECT_EQ(Smoke.MaxVelocity, (TZelvo3D_Vector{10, 50, 0}));
  EXPECT_EQ(Smoke.MinVelocity, (TZelvo3D_Vector{-10, 20, 0}));
  EXPECT_EQ(Smoke.Gravity, (TZelvo3D_Vector{0, -9.8f, 0}));
  EXPECT_EQ(Smoke.BeginColor, (TZelvo3D_ParticleColor{255, 128, 0}));
  EXPECT_EQ(Smoke.EndColor, (TZelvo3D_ParticleColor{10, 20, 30}));
  EXPECT_EQ(Smoke.GetMaxParticles(), 30);
  EXPECT_EQ(Smoke.Particles.size(), 30u);
  EXPECT_EQ(Smoke.TextureName, "Smoke.jpg");
  EXPECT_EQ(Smoke.TextureIndex, -1);  // no texture list without a device
  EXPECT_EQ(Smoke.TextureColums, 4);
  EXPECT_EQ(Smoke.TextureRows, 2);
  EXPECT_EQ(Smoke.BlendMode, 3);
  EXPECT_EQ(Smoke.MeshName, "Meshes\\Derbis1.mesh");
  // The interval is scaled too: 8000 / 100000 = 0.08 s, while the colour keys br to eb stay plain
  // 0 to 255 values.
  EXPECT_FLOAT_EQ(Smoke.SpawnInterval, 0.08f);
  EXPECT_EQ(Smoke.ParticleType, 2);
  EXPECT_EQ(List.Items(1)->Name, "Sparks");
  EXPECT_TRUE(List.Items(1)->Enabled);  // no Enabled key
  EXPECT_EQ(List.IndexOfName("Sparks"), 1);
  // Name lookup matches letter case exactly.
  EXPECT_EQ(List.IndexOfName("sparks"), -1);
  EXPECT_EQ(List.IndexOfID(List.Items(0)->GetID()), 0);

  std::string Line;
  List.Items(0)->SaveToString(Line);
  EXPECT_EQ(Line, SmokeLine);

  // The Enabled key in any letter case; a block that never ends gives false.
  EXPECT_FALSE(List.LoadMapBlock("{?EMITTERS\r\nEmitter=Quiet;ENABLED=0;\r\n"));
  EXPECT_FALSE(List.Items(2)->Enabled);
  // This block has no proper END} line, so loading answers false, and the count afterwards shows
  // Late was not added.
  EXPECT_FALSE(List.LoadMapBlock("{?EMITTERS\r\nno pairs here\r\nEmitter=Late;\r\nEND}x\r\n"));
  EXPECT_EQ(List.Count(), 3);
  // Deleting shifts the later emitters down one index.
  List.Delete(0);
  EXPECT_EQ(List.Items(0)->Name, "Sparks");
  List.Clear();
  EXPECT_EQ(List.Count(), 0);
}

using ParticleMap = EngineTest;

// A bad emitter number does not throw out of the map load; it makes the load return false with one
// message box and one error line.
TEST_F(ParticleMap, ABadNumberInAnEmitterLineEndsTheLoadWithAnError) {
  TZelvo3D_Engine& E = Make();
  EXPECT_FALSE(E.LoadMapText("Zelvo3D v0.9 (DX9.2006)\r\n{?EMITTERS\r\nEmitter=Bad;br=lots;\r\nEND}\r\n", "Bad.map"));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "Critical error: Error in map file! (Bad.map)");
  const std::vector<std::string> Errors = LinesStartingWith("ERROR> Map file Bad.map");
  EXPECT_EQ(Errors.size(), 1u);
}

// --- Mesh particles and drawing ---

using test::Near;
using test::RenderTest;
using test::ScreenX;
using test::ScreenY;
using test::TPicture;
using test::TRgb;

using ParticleScene = RenderTest;

// An emitter of the engine at (X, 0, 100) that spawns only on request and never fades or moves.
TZelvo3D_ParticleEmitter& StillEmitter(TZelvo3D_Engine& E, const std::string& Name, float X, int Slots) {
  // Add returns the new emitter's index, and Items gives the emitter by that index.
  TZelvo3D_ParticleEmitter& Emitter = *E.Particles->Items(E.Particles->Add(Name));
  Emitter.Position = {X, 0, 100};
  Emitter.SetMaxParticles(Slots);
  // A disabled emitter spawns only through SpawnParticle calls.
  Emitter.Enabled = false;
  Emitter.MinLifeTime = Emitter.MaxLifeTime = 100;
  Emitter.BlendMode = -1;
  return Emitter;
}

// Setting the end colour as well keeps the colour from fading away from C.
void Paint(TZelvo3D_Particle& P, TZelvo3D_ParticleColor C) { P.Color = P.EndColor = C; }

// Gives the index of the mesh instance with this name, or -1 when there is none.
int Named(const TZelvo3D_Engine& E, const std::string& Name) { return E.Geometry->MeshList->IndexOfMeshInfo(Name); }

TEST_F(ParticleScene, BillboardsRibbonsAndMeshParticlesAreDrawn) {
  TZelvo3D_Engine& E = Started();
  // With lighting off, the vertex and particle colours show as they are.
  E.SetState(esLighting, 0);
  // Billboards: yellow texture tinted magenta shows red; 20 across at x = -50.
  TZelvo3D_ParticleEmitter& Quads = StillEmitter(E, "Quads", -50, 2);
  Quads.TextureName = "Yellow.bmp";
  Quads.LoadTexture();
  Quads.MinScale = Quads.MaxScale = {20, 20, 20};
  Quads.SpawnParticle(0);
  Paint(Quads.Particles[0], {255, 0, 255});
  // Ribbons: particles at x = -10, 10 and 30, each quad in the colour of the later particle.
  TZelvo3D_ParticleEmitter& Ribbon = StillEmitter(E, "Ribbon", 0, 3);
  Ribbon.ParticleType = 2;
  Ribbon.MinScale = Ribbon.MaxScale = {10, 10, 10};
  const TZelvo3D_ParticleColor Colours[] = {{255, 255, 255}, {0, 0, 255}, {0, 255, 255}};
  for (int I = 0; I < 3; ++I) {
    Ribbon.SpawnParticle(I);
    Ribbon.Particles[size_t(I)].Position.x = -10 + 20.0f * I;
    Paint(Ribbon.Particles[size_t(I)], Colours[I]);
  }
  Ribbon.Position.y = 40;  // its icon clear of the ribbon
  // Mesh particles: a green box 20 across at x = 55.
  TZelvo3D_ParticleEmitter& Boxes = StillEmitter(E, "Boxes", 55, 1);
  Boxes.ParticleType = 3;
  Boxes.MeshName = "Box.mesh";
  Boxes.TextureName = "Green.bmp";
  Boxes.MinScale = Boxes.MaxScale = {0.5f, 0.5f, 0.5f};
  Boxes.SpawnParticle(0);
  // Spawning a mesh particle adds its instance at once, before any frame is drawn.
  ASSERT_NE(Named(E, "?PBoxes0"), -1);

  TPicture P = Frame(E);
  EXPECT_TRUE(Near(P.At(ScreenX(-50, 100), 60), {255, 0, 0}));
  EXPECT_TRUE(Near(P.At(ScreenX(0, 100), 60), {0, 0, 255}));
  EXPECT_TRUE(Near(P.At(ScreenX(20, 100), 60), {0, 255, 255}));
  EXPECT_TRUE(Near(P.At(ScreenX(55, 100), 60), {0, 255, 0}));
  // The ribbon is 10 wide, so a point 15 above its particles stays black.
  EXPECT_TRUE(Near(P.At(ScreenX(0, 100), ScreenY(15, 100)), test::Black));  // above the ribbon
  // The count holds the billboard's two triangles, two for each of the ribbon's two quads, and two
  // more. The second frame drops by the ribbon's four.
  EXPECT_EQ(E.GetTriangleCount(), 2 + 2 * 2 + 2);

  // With the middle particle gone no quad joins its neighbours; editor icons mark every emitter.
  Ribbon.Particles[1].Alive = false;
  E.SetState(esEditorIcons, 1);
  P = Frame(E);
  // Both quads touched the dead middle particle, so neither is drawn.
  EXPECT_TRUE(Near(P.At(ScreenX(-5, 100), 60), test::Black));
  EXPECT_TRUE(Near(P.At(ScreenX(20, 100), 60), test::Black));
  EXPECT_TRUE(Near(P.At(80, ScreenY(40, 100)), {255, 255, 255}));  // the ribbon emitter's icon, untextured
  EXPECT_EQ(E.GetTriangleCount(), 2 + 2);
}

TEST_F(ParticleScene, AMovementRecordOfNaNsSpawnsMovesAndDrawsEachKind) {
  TZelvo3D_Engine& E = Started();
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  const TZelvo3D_Vector Nowhere{NaN, NaN, NaN};
  std::vector<TZelvo3D_ParticleEmitter*> Emitters;
  // The three kinds are billboards (0), ribbons (2) and mesh particles (3).
  for (const uint8_t Type : {0, 2, 3}) {
    TZelvo3D_ParticleEmitter& Emitter = StillEmitter(E, "NaN" + std::to_string(Type), 0, 4);
    Emitter.ParticleType = Type;
    Emitter.MeshName = "Box.mesh";
    Emitter.Enabled = true;
    Emitter.SpawnInterval = 0.01f;
    for (TZelvo3D_Vector* V :
         {&Emitter.Offset, &Emitter.MinScale, &Emitter.MaxScale, &Emitter.MinRotation, &Emitter.MaxRotation,
          &Emitter.MinVelocity, &Emitter.MaxVelocity, &Emitter.MinRotVelocity, &Emitter.MaxRotVelocity,
          &Emitter.MinScaleVelocity, &Emitter.MaxScaleVelocity, &Emitter.Gravity})
      *V = Nowhere;
    // Every vector and both colours are NaN, and nothing else about the emitter changes.
    Emitter.BeginColor = Emitter.EndColor = {NaN, NaN, NaN};
    Emitters.push_back(&Emitter);
  }
  for (int I = 0; I < 3; ++I) Frame(E);
  // Even with NaN everywhere, the 0.01 s interval fills all four slots of each emitter within
  // three frames.
  for (const TZelvo3D_ParticleEmitter* Emitter : Emitters) EXPECT_EQ(Emitter->GetActiveParticleCount(), 4);
  // Only the type 3 emitter makes mesh instances, one per particle, so four in all.
  EXPECT_EQ(E.Geometry->MeshList->MeshInfoCount(), 4);
}

TEST_F(ParticleScene, MeshParticlesComeAndGoWithTheirMeshInstances) {
  TZelvo3D_Engine& E = Started();
  TZelvo3D_ParticleEmitter& Debris = StillEmitter(E, "Debris", 0, 3);
  Debris.ParticleType = 3;
  Debris.MeshName = "Box.mesh";
  Debris.MinVelocity = Debris.MaxVelocity = {0, 10, 0};
  // Each spawn adds one instance, named for its slot.
  for (int I = 0; I < 3; ++I) Debris.SpawnParticle(I);
  ASSERT_EQ(E.Geometry->MeshList->MeshInfoCount(), 3);
  Debris.Update(0.5f);
  // The instance follows its particle.
  const TZelvo3D_MeshInfo& Second = *E.Geometry->MeshList->MeshInfos[size_t(Named(E, "?PDebris1"))];
  // The emitter sits at (0, 0, 100), and 0.5 s at 10 upward lifts the instance by 5.
  EXPECT_EQ(Second.Position, (TZelvo3D_Vector{0, 5, 100}));
  // A particle that ages out takes its instance along; one deleted by someone else is logged.
  Debris.Particles[0].Life = 0.1f;
  E.Geometry->MeshList->DeleteMeshInfo(Named(E, "?PDebris2"));
  // The ID is taken now because that instance is already gone from the list.
  const int32_t GoneID = Debris.Particles[2].MeshID;
  Debris.Update(0.5f);
  EXPECT_EQ(Named(E, "?PDebris0"), -1);
  // Particle 2 still lives; losing its instance did not end it.
  EXPECT_EQ(Debris.GetActiveParticleCount(), 2);
  // Debris was the first emitter added to this engine, so index 0 deletes it with its instances.
  E.Particles->Delete(0);
  EXPECT_EQ(E.Geometry->MeshList->MeshInfoCount(), 0);
  // Only the instance deleted from outside fails, and only once, with its ID in the line.
  EXPECT_EQ(LinesStartingWith("LOG> FAILED DeleteMesh"),
            (std::vector<std::string>{"LOG> FAILED DeleteMesh (ID=" + IntToStr(GoneID) + ")"}));
}

}  // namespace
}  // namespace zelvo
