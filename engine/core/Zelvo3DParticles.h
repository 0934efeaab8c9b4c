#pragma once
// The particle emitters: slots of particles spawned in a box, moved, turned, grown and faded, and
// the engine's list of emitters.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Zelvo3DDefaultActor.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TZelvo3D_MeshList;

// A colour on the 0..255 scale.
struct TZelvo3D_ParticleColor {
  float R = 0;
  float G = 0;
  float B = 0;
  bool operator==(const TZelvo3D_ParticleColor&) const = default;
};

// One particle slot.
struct TZelvo3D_Particle {
  bool Alive = false;
  TZelvo3D_Vector Position;
  TZelvo3D_Vector Rotation;
  TZelvo3D_Vector Scale;
  TZelvo3D_Vector Velocity;
  TZelvo3D_Vector RotVelocity;
  TZelvo3D_Vector ScaleVelocity;
  TZelvo3D_ParticleColor Color;
  TZelvo3D_ParticleColor EndColor;
  TZelvo3D_Vector Gravity;
  float Life = 0;
  int32_t MeshID = -1;  // its mesh instance, -1 for none
  // The slot spawned right after this one, -1 until then; kept after death until the slot is reused.
  int32_t Next = -1;
};

// An emitter: a named actor whose Position is the centre of the spawn box. ParticleType 0 draws
// camera-facing quads, 2 ribbons along the spawn order, 3 one mesh instance per particle.
class TZelvo3D_ParticleEmitter : public TZelvo3D_DefaultActor {
public:
  // Re-seeds the engine's generator; enabled, no slots, timer and interval 0.
  TZelvo3D_ParticleEmitter(int32_t AID, const std::string& AName);
  // Reads an emitter line. A number, vector or Boolean that does not convert raises EConvertError.
  bool LoadFromString(const std::string& Line) override;
  // Writes every key of an emitter line.
  void SaveToString(std::string& Line) override;

  // Clears the particles, then makes Count empty slots (none for a negative Count). A Count above
  // MaxParticleSlots is logged and taken as MaxParticleSlots; no memory for the slots leaves none.
  void SetMaxParticles(int32_t Count);
  static constexpr int32_t MaxParticleSlots = 100000;
  int32_t GetMaxParticles() const { return MaxParticles; }
  // Slots holding a live particle.
  int GetActiveParticleCount() const;
  // Particles with a mesh instance give it up; then there are no slots.
  void ClearParticles();
  // Deletes the live particle's mesh instance, logging when it is gone already.
  void DeleteParticleMesh(int Slot);
  // Starts a particle in the slot; a mesh particle whose mesh file cannot be read is not started.
  void SpawnParticle(int Slot);
  // Advances the particle in the slot by T seconds.
  void MoveParticle(int Slot, float T);
  // Ages, moves and spawns for a frame of DeltaTime seconds. An interval of 0 or less (or one so
  // small that the batch has no size) fills every free slot each frame.
  void Update(float DeltaTime);
  // Loads TextureName into TextureIndex from the mesh list's texture list.
  void LoadTexture();

  int32_t MaxParticles = 0;
  float SpawnTimer = 0;
  TZelvo3D_MeshList* MeshList = nullptr;
  int32_t LastSpawned = -1;
  std::vector<TZelvo3D_Particle> Particles;
  TZelvo3D_Vector Offset;
  TZelvo3D_Vector MinScale;
  TZelvo3D_Vector MaxScale;
  TZelvo3D_Vector MinRotation;
  TZelvo3D_Vector MaxRotation;
  TZelvo3D_Vector MaxVelocity;
  TZelvo3D_Vector MinVelocity;
  TZelvo3D_Vector MaxRotVelocity;
  TZelvo3D_Vector MinRotVelocity;
  TZelvo3D_Vector MinScaleVelocity;
  TZelvo3D_Vector MaxScaleVelocity;
  TZelvo3D_ParticleColor BeginColor;
  TZelvo3D_ParticleColor EndColor;
  TZelvo3D_Vector Gravity;
  uint8_t ParticleType = 0;
  bool Enabled = true;
  int32_t TextureIndex = -1;
  std::string TextureName;
  int32_t TextureColums = 0;
  int32_t TextureRows = 0;
  int32_t BlendMode = 0;
  std::string MeshName;
  float SpawnInterval = 0;
  float MaxLifeTime = 0;
  float MinLifeTime = 0;

private:
  int BatchSize(float DeltaTime, float& Step);
  // Gives the slot's particle its mesh instance; false (the error logged, nothing left behind)
  // when the mesh file cannot be read.
  bool AttachParticleMesh(int Slot);
  void PlaceParticleMesh(const TZelvo3D_Particle& P) const;
};

// The engine's emitters, in creation order.
class TZelvo3D_ParticleEngine : public TObject {
public:
  TZelvo3D_ParticleEngine() = default;
  // Keeps the mesh list that every emitter made from now on gets.
  void SetMeshList(TZelvo3D_MeshList* AMeshList) { MeshList = AMeshList; }
  // Appends an emitter of that name with an identity no emitter of the list has; its index.
  int Add(const std::string& Name);
  int Count() const { return static_cast<int>(Emitters.size()); }
  // The emitter at Index.
  TZelvo3D_ParticleEmitter* Items(int Index) const { return Emitters.at(static_cast<size_t>(Index)).get(); }
  // The last emitter named exactly Name, -1 when none.
  int IndexOfName(const std::string& Name) const;
  // The last emitter with the identity, -1 when none.
  int IndexOfID(int32_t ID) const;
  // Clears the emitter's particles, frees it and closes the gap.
  void Delete(int Index);
  // Deletes every emitter, the last first.
  void Clear();
  // Every emitter's Update, in list order.
  void Update(float DeltaTime);
  // Reads an "{?EMITTERS" block; true only when its "END}" was reached.
  bool LoadMapBlock(std::string_view Text);

  TZelvo3D_MeshList* MeshList = nullptr;
  std::vector<std::unique_ptr<TZelvo3D_ParticleEmitter>> Emitters;

private:
  TZelvo3D_IDSet FIDs;
};

}  // namespace zelvo
