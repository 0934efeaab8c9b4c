// A host sets up particle emitters through their exports: creation and lookups, emitter data and
// the movement record read back as given, particles spawned on request, the three kinds, the walk
// over the list, and what the start-up gate and the stop refuse.
#include <algorithm>
#include <cstring>
#include <vector>

#include "ApiHost.h"
#include "engine/api/EngineMeshFunctions.h"
#include "engine/api/EngineParticles.h"

namespace zelvo::host {
namespace {

struct TData {
  int32_t MaxParticles = -7, BlendMode = -7;
  std::string Texture;
  float SpawnInterval = -7, MinLifeTime = -7, MaxLifeTime = -7;
  uint8_t After = 0;  // the buffer's byte after the text
  bool operator==(const TData&) const = default;
};

TData Data(void* H, int32_t MaxLength = 255) {
  TData D;
  uint8_t Buffer[300];
  std::memset(Buffer, 0xEE, sizeof Buffer);
  Zelvo3DEmitterGetEmitterData(H, &D.MaxParticles, &D.BlendMode, Buffer, MaxLength, &D.SpawnInterval, &D.MinLifeTime,
                               &D.MaxLifeTime);
  D.Texture = Buffer[0] == 0xEE ? "untouched" : Read(Buffer);
  D.After = Buffer[1 + Buffer[0]];
  return D;
}

uint8_t Enabled(void* H) {
  uint8_t E = 0xEE;
  Zelvo3DEmitterGetEnabled(H, &E);
  return E;
}

std::vector<void*> Walked;
void Remember(void* Handle) { Walked.push_back(Handle); }
void DeleteEach(void* Handle) {
  Walked.push_back(Handle);
  Zelvo3DEmitterDelete(Handle);
}
std::vector<void*> Walk(void (*Callback)(void*) = &Remember) {
  Walked.clear();
  Zelvo3DEmitterForEach(Callback);
  return Walked;
}

TEST(Emitters, AHostSetsUpEmittersAndSpawnsParticles) {
  Init();
  EXPECT_EQ(Zelvo3DEmitterCreate(Text("Early")), nullptr);
  ASSERT_TRUE(RenderUntilIntroEnd());

  void* Smoke = Zelvo3DEmitterCreate(Text("Smoke"));
  void* Other = Zelvo3DEmitterCreate(Text("Smoke"));
  ASSERT_NE(Smoke, nullptr);
  ASSERT_NE(Other, nullptr);
  EXPECT_EQ(Zelvo3DEmitterGetByName(Text("Smoke")), Other);
  EXPECT_EQ(Zelvo3DEmitterGetByName(Text("smoke")), nullptr);
  EXPECT_EQ(Data(Smoke), (TData{0, 0, "", 0, 0, 0, 0xEE}));
  EXPECT_EQ(Enabled(Smoke), 1);

  Zelvo3DEmitterSetEmitterData(Smoke, 30, 3, Text("Textures\\Smoke.jpg"), 0.08f, 0.5f, 2.0f);
  EXPECT_EQ(Data(Smoke), (TData{30, 3, "Textures\\Smoke.jpg", 0.08f, 0.5f, 2.0f, 0xEE}));
  EXPECT_EQ(Data(Smoke, 8).Texture, "Textures");
  EXPECT_EQ(Data(Smoke, 8).After, 0xEE);
  EXPECT_EQ(Zelvo3DEmitterGetActiveParticleCount(Smoke), 0);  // 30 dead slots

  // 42 different values, read back in the same order.
  float Values[42], Read[42];
  for (int I = 0; I < 42; ++I) Values[I] = 0.5f + static_cast<float>(I);
  TZelvo3D_EmitterMovement Movement, Back{};
  std::memcpy(&Movement, Values, sizeof Movement);
  Zelvo3DEmitterSetMovement(Smoke, Movement);
  Zelvo3DEmitterGetMovement(Smoke, &Back);
  std::memcpy(Read, &Back, sizeof Read);
  EXPECT_TRUE(std::equal(Values, Values + 42, Read));

  Zelvo3DEmitterSetPosition(Smoke, 1, 2, 3);
  float X = 0, Y = 0, Z = 0;
  Zelvo3DEmitterGetPosition(Smoke, &X, &Y, &Z);
  EXPECT_EQ(X, 1);
  EXPECT_EQ(Y, 2);
  EXPECT_EQ(Z, 3);

  // Spawned on request, disabled or not: one per free slot.
  Zelvo3DEmitterSetEmitterData(Other, 3, 1, Text("Textures\\Stone.bmp"), 100, 10, 10);
  Zelvo3DEmitterSetEnabled(Other, 256);  // low byte 0
  EXPECT_EQ(Enabled(Other), 0);
  for (int I = 0; I < 4; ++I) Zelvo3DEmitterSpawnParticle(Other);
  EXPECT_EQ(Zelvo3DEmitterGetActiveParticleCount(Other), 3);
  Frame();
  EXPECT_EQ(Zelvo3DEmitterGetActiveParticleCount(Other), 3);
  // The enabled smoke spawned in that frame: its timer starts at 0.
  EXPECT_EQ(Zelvo3DEmitterGetActiveParticleCount(Smoke), 1);

  // Kinds: an unknown number changes nothing, 2 makes mesh particles, 1 ribbons without a mesh.
  struct TKind {
    int32_t Type;
    const char* MeshFile;
    bool MakesMesh;
  };
  const TKind Kinds[] = {{7, "Meshes\\Pawn.mesh", false}, {2, "Meshes\\Pawn.mesh", true}, {1, "Meshes\\Pawn.mesh", false}};
  for (const TKind& Kind : Kinds) {
    SCOPED_TRACE(Kind.Type);
    Zelvo3DEmitterSetEmitterData(Other, 3, 1, Text(""), 100, 10, 10);
    Zelvo3DEmitterSetEmitterType(Other, Kind.Type, Kind.MeshFile);
    Zelvo3DEmitterSpawnParticle(Other);
    EXPECT_EQ(Zelvo3DMeshGetByName(Text("?PSmoke0")) != nullptr, Kind.MakesMesh);
    Frame();
  }
  // The mesh particle born before the switch to ribbons still goes with its emitter.
  Zelvo3DEmitterSetEmitterType(Other, 2, "Meshes\\Pawn.mesh");
  Zelvo3DEmitterSpawnParticle(Other);
  Zelvo3DEmitterSetEmitterType(Other, 1, nullptr);
  Zelvo3DEmitterSpawnParticle(Other);
  ASSERT_NE(Zelvo3DMeshGetByName(Text("?PSmoke1")), nullptr);
  EXPECT_EQ(Zelvo3DMeshGetByName(Text("?PSmoke2")), nullptr);
  EXPECT_EQ(Walk(), (std::vector<void*>{Other, Smoke}));
  Zelvo3DEmitterDelete(nullptr);
  Zelvo3DEmitterDelete(Other);
  EXPECT_EQ(Zelvo3DMeshGetByName(Text("?PSmoke1")), nullptr);
  EXPECT_EQ(Zelvo3DEmitterGetByName(Text("Smoke")), Smoke);
  Zelvo3DEmitterDelete(Other);  // no longer in the list
  EXPECT_EQ(Walk(&DeleteEach), (std::vector<void*>{Smoke}));
  EXPECT_TRUE(Walk().empty());
  Zelvo3DEmitterForEach(nullptr);

  // After the stop: nil, nothing written, nothing behind a handle touched.
  void* Late = Zelvo3DEmitterCreate(Text("Late"));
  ASSERT_NE(Late, nullptr);
  UnInit();
  void* Nowhere = reinterpret_cast<void*>(16);
  EXPECT_EQ(Zelvo3DEmitterGetByName(Text("Late")), nullptr);
  EXPECT_EQ(Zelvo3DEmitterCreate(Text("Later")), nullptr);
  EXPECT_EQ(Data(Nowhere), (TData{-7, -7, "untouched", -7, -7, -7, 0xEE}));
  EXPECT_EQ(Enabled(Nowhere), 0xEE);
  EXPECT_EQ(Zelvo3DEmitterGetActiveParticleCount(Nowhere), 0);
  X = Y = Z = -7;
  Zelvo3DEmitterGetPosition(Nowhere, &X, &Y, &Z);
  EXPECT_EQ(X, -7);
  Back.Offset.x = -7;
  Zelvo3DEmitterGetMovement(Nowhere, &Back);
  EXPECT_EQ(Back.Offset.x, -7);
  Zelvo3DEmitterSetPosition(Nowhere, 1, 2, 3);
  Zelvo3DEmitterSetEnabled(Nowhere, 1);
  Zelvo3DEmitterSetEmitterData(Nowhere, 1, 1, Text("a"), 1, 1, 1);
  Zelvo3DEmitterSetMovement(Nowhere, Movement);
  Zelvo3DEmitterSpawnParticle(Nowhere);
  Zelvo3DEmitterSetEmitterType(Nowhere, 2, "a");
  Zelvo3DEmitterDelete(Nowhere);
  EXPECT_TRUE(Walk().empty());
}

}  // namespace
}  // namespace zelvo::host
