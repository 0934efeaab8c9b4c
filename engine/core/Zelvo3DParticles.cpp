/*
 * Keeps particle emitters that spawn, move, fade and retire particles in a fixed array of slots,
 * reads and writes each emitter as key=value pairs, and keeps a list that owns the emitters and
 * hands out their IDs. Each frame an emitter's Update asks BatchSize how many dead slots may
 * spawn. It then walks the slots in index order: live particles age and move, and dead ones spawn
 * while the batch lasts. Spawned slots are chained through Next by way of LastSpawned. For
 * ParticleType 3 with a MeshList set, each particle owns a mesh instance in that list, which is
 * placed after every move and deleted when the particle dies or the slots are cleared.
 */
#include "engine/core/Zelvo3DParticles.h"

#include <cmath>
#include <exception>
#include <limits>
#include <new>

#include "engine/core/Zelvo3DLog.h"
#include "engine/core/Zelvo3DMeshList.h"
#include "engine/core/Zelvo3DTextures.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

namespace {

TZelvo3D_Vector Scaled(const TZelvo3D_Vector& V, float T) { return MakeVector(V.x * T, V.y * T, V.z * T); }

void AddScaled(TZelvo3D_Vector& V, const TZelvo3D_Vector& Rate, float T) { V = VectorAdd(V, Scaled(Rate, T)); }

// One step of a colour part toward its end: the same fraction of the way as T is of the life left.
float Fade(float Color, float End, float Life, float T) {
  // A step of zero or less leaves the colour as it is.
  if (T <= 0) return Color;
  // A particle with no life left has reached its end colour.
  if (Life <= 0) return End;
  // Example: Color 255, End 0, Life 2, T 0.5 gives 255 - 255 / (2 / 0.5) = 191.25, a quarter of
  // the way, since 0.5 is a quarter of the life left.
  return static_cast<float>(Color - (Color - End) / (static_cast<double>(Life) / T));
}

// The colour parts fade as floats but load through StrToInt, so they are saved rounded: 191.25 is
// written as 191.
std::string Whole(float Value) { return IntToStr(std::lround(Value)); }

// Whether the particle was born a mesh particle: it keeps its instance in step and gives it up
// when it dies, even when the emitter has changed kind since.
bool HasMesh(const TZelvo3D_Particle& P) { return P.MeshID != -1; }

}  // namespace

// --- The emitter ---

TZelvo3D_ParticleEmitter::TZelvo3D_ParticleEmitter(int32_t AID, const std::string& AName) {
  Randomize();
  ID = AID;
  Name = AName;
}

bool TZelvo3D_ParticleEmitter::LoadFromString(const std::string& Line) {
  // Keys that match none of the branches are ignored. SaveToString writes mixed-case keys such as
  // MaxlifeTime, which match here only in lower case.
  ReadPairLine(Line, [this](const std::string& Key, const std::string& Value) {
    const std::string_view K = Key;  // compared by length first, without a call
    if (K == "emitter") Name = Value;
    else if (K == "pos") StrToVector(Value, Position);
    else if (K == "rot") StrToVector(Value, Rotation);
    else if (K == "scale") StrToVector(Value, Scale);
    else if (K == "enabled") Enabled = StrToBool(Value);
    else if (K == "offset") StrToVector(Value, Offset);
    else if (K == "maxlifetime") MaxLifeTime = FixedStrToFloat(Value);
    else if (K == "minlifetime") MinLifeTime = FixedStrToFloat(Value);
    else if (K == "minscale") StrToVector(Value, MinScale);
    else if (K == "maxscale") StrToVector(Value, MaxScale);
    else if (K == "minrotation") StrToVector(Value, MinRotation);
    else if (K == "maxrotation") StrToVector(Value, MaxRotation);
    else if (K == "maxvelocity") StrToVector(Value, MaxVelocity);
    else if (K == "minvelocity") StrToVector(Value, MinVelocity);
    else if (K == "maxrotvelocity") StrToVector(Value, MaxRotVelocity);
    else if (K == "minrotvelocity") StrToVector(Value, MinRotVelocity);
    else if (K == "minscalevelocity") StrToVector(Value, MinScaleVelocity);
    else if (K == "maxscalevelocity") StrToVector(Value, MaxScaleVelocity);
    else if (K == "gravity") StrToVector(Value, Gravity);
    else if (K == "br") BeginColor.R = static_cast<float>(StrToInt(Value));
    else if (K == "bg") BeginColor.G = static_cast<float>(StrToInt(Value));
    else if (K == "bb") BeginColor.B = static_cast<float>(StrToInt(Value));
    else if (K == "er") EndColor.R = static_cast<float>(StrToInt(Value));
    else if (K == "eg") EndColor.G = static_cast<float>(StrToInt(Value));
    else if (K == "eb") EndColor.B = static_cast<float>(StrToInt(Value));
    else if (K == "maxparticles") SetMaxParticles(StrToInt(Value));
    else if (K == "texturename") {
      // The texture is looked up at once, so MeshList must be set before loading; without it the
      // index is -1.
      TextureName = Value;
      LoadTexture();
    } else if (K == "texturecolums") TextureColums = StrToInt(Value);
    else if (K == "texturerows") TextureRows = StrToInt(Value);
    else if (K == "blendmode") BlendMode = StrToInt(Value);
    else if (K == "meshname") MeshName = Value;
    else if (K == "spawninterval") SpawnInterval = FixedStrToFloat(Value);
    else if (K == "pt") ParticleType = static_cast<uint8_t>(StrToInt(Value));
  });
  // True whatever the pairs held.
  return true;
}

// Cleared first, so Line ends up holding only this emitter's pairs.
void TZelvo3D_ParticleEmitter::SaveToString(std::string& Line) {
  Line.clear();
  WritePair(Line, "Emitter", Name);
  WritePair(Line, "Pos", VectorToStr(Position));
  WritePair(Line, "Rot", VectorToStr(Rotation));
  WritePair(Line, "Scale", VectorToStr(Scale));
  WritePair(Line, "Enabled", BoolToStr(Enabled));
  WritePair(Line, "Offset", VectorToStr(Offset));
  WritePair(Line, "MaxlifeTime", FloatToFixedStr(MaxLifeTime));
  WritePair(Line, "MinlifeTime", FloatToFixedStr(MinLifeTime));
  WritePair(Line, "MinScale", VectorToStr(MinScale));
  WritePair(Line, "MaxScale", VectorToStr(MaxScale));
  WritePair(Line, "MinRotation", VectorToStr(MinRotation));
  WritePair(Line, "MaxRotation", VectorToStr(MaxRotation));
  WritePair(Line, "MaxVelocity", VectorToStr(MaxVelocity));
  WritePair(Line, "MinVelocity", VectorToStr(MinVelocity));
  WritePair(Line, "MaxRotVelocity", VectorToStr(MaxRotVelocity));
  WritePair(Line, "MinRotVelocity", VectorToStr(MinRotVelocity));
  WritePair(Line, "MinScaleVelocity", VectorToStr(MinScaleVelocity));
  WritePair(Line, "MaxScaleVelocity", VectorToStr(MaxScaleVelocity));
  WritePair(Line, "Gravity", VectorToStr(Gravity));
  WritePair(Line, "br", Whole(BeginColor.R));
  WritePair(Line, "bg", Whole(BeginColor.G));
  WritePair(Line, "bb", Whole(BeginColor.B));
  WritePair(Line, "er", Whole(EndColor.R));
  WritePair(Line, "eg", Whole(EndColor.G));
  WritePair(Line, "eb", Whole(EndColor.B));
  WritePair(Line, "MaxParticles", IntToStr(MaxParticles));
  WritePair(Line, "TextureName", TextureName);
  WritePair(Line, "TextureColums", IntToStr(TextureColums));
  WritePair(Line, "TextureRows", IntToStr(TextureRows));
  WritePair(Line, "BlendMode", IntToStr(BlendMode));
  WritePair(Line, "MeshName", MeshName);
  WritePair(Line, "SpawnInterval", FloatToFixedStr(SpawnInterval));
  WritePair(Line, "PT", IntToStr(ParticleType));
}

void TZelvo3D_ParticleEmitter::LoadTexture() {
  // -1 when there is no MeshList or it has no texture list.
  TextureIndex = MeshList && MeshList->Textures ? MeshList->Textures->LoadTexture(TextureName) : -1;
}

void TZelvo3D_ParticleEmitter::SetMaxParticles(int32_t Count) {
  ClearParticles();
  // The old slots are gone, so a kept LastSpawned would link the next spawn into a slot of the new
  // array.
  LastSpawned = -1;
  // One line of a map or one export call must not cost seconds and gigabytes.
  if (Count > MaxParticleSlots) {
    LogError("Emitter " + Name + ": MaxParticles " + IntToStr(Count) + " is more than " +
             IntToStr(MaxParticleSlots) + ", " + IntToStr(MaxParticleSlots) + " taken");
    // Example: a request for more than MaxParticleSlots logs an error and takes MaxParticleSlots.
    Count = MaxParticleSlots;
  }
  MaxParticles = Count;
  // A negative count is kept as given but makes no slots.
  try {
    // Example: -5 keeps MaxParticles at -5 and makes an empty Particles.
    Particles.assign(Count > 0 ? static_cast<size_t>(Count) : 0, TZelvo3D_Particle{});
  } catch (const std::bad_alloc&) {
    // The exports catch nothing: a host must not see this.
    Particles.clear();
    // Left at zero so that MaxParticles matches the empty array.
    MaxParticles = 0;
    LogError("Emitter " + Name + ": no memory for " + IntToStr(Count) + " particles");
  }
}

int TZelvo3D_ParticleEmitter::GetActiveParticleCount() const {
  int Count = 0;
  for (const TZelvo3D_Particle& P : Particles) Count += P.Alive ? 1 : 0;
  return Count;
}

void TZelvo3D_ParticleEmitter::ClearParticles() {
  // Dead slots are skipped inside DeleteParticleMesh: their instance went when they died in
  // Update.
  for (int Slot = 0; Slot < static_cast<int>(Particles.size()); ++Slot)
    if (HasMesh(Particles[static_cast<size_t>(Slot)])) DeleteParticleMesh(Slot);
  Particles.clear();
}

void TZelvo3D_ParticleEmitter::DeleteParticleMesh(int Slot) {
  const TZelvo3D_Particle& P = Particles[static_cast<size_t>(Slot)];
  // Without this check, a slot that died in Update would have its instance deleted a second time.
  if (!P.Alive) return;
  const int Index = MeshList ? MeshList->IndexOfMeshInfoID(P.MeshID) : -1;
  if (Index == -1) {
    WriteLog("FAILED DeleteMesh (ID=" + IntToStr(P.MeshID) + ")");
    return;
  }
  MeshList->DeleteMeshInfo(Index);
}

void TZelvo3D_ParticleEmitter::SpawnParticle(int Slot) {
  TZelvo3D_Particle& P = Particles[static_cast<size_t>(Slot)];
  // A reused slot must carry no link or instance from its previous life.
  P.Next = -1;
  P.MeshID = -1;
  P.Life = RandomBetween(MinLifeTime, MaxLifeTime);
  // A value drawn against 2 * Offset, less Offset, spreads the spawn point on both sides of
  // Position.
  P.Position.x = Position.x + RandomFloat(2 * Offset.x) - Offset.x;
  P.Position.y = Position.y + RandomFloat(2 * Offset.y) - Offset.y;
  P.Position.z = Position.z + RandomFloat(2 * Offset.z) - Offset.z;
  P.Velocity = RandomVector(MinVelocity, MaxVelocity);
  P.Rotation = RandomVector(MinRotation, MaxRotation);
  P.RotVelocity = RandomVector(MinRotVelocity, MaxRotVelocity);
  P.Scale = RandomVector(MinScale, MaxScale);
  P.ScaleVelocity = RandomVector(MinScaleVelocity, MaxScaleVelocity);
  P.Color = BeginColor;
  P.EndColor = EndColor;
  P.Gravity = Gravity;
  P.Alive = true;
  // If the mesh instance cannot be made, the slot stays dead and is not chained.
  if (ParticleType == 3 && MeshList && !AttachParticleMesh(Slot)) {
    P.Alive = false;
    return;
  }
  // Links the previous spawn to this slot, so Next follows spawn order.
  if (LastSpawned != -1) Particles[static_cast<size_t>(LastSpawned)].Next = Slot;
  LastSpawned = Slot;
}

bool TZelvo3D_ParticleEmitter::AttachParticleMesh(int Slot) {
  TZelvo3D_Particle& P = Particles[static_cast<size_t>(Slot)];
  // The name is built from the emitter name and the slot, so a slot that spawns again asks for the
  // same name.
  const std::string MeshInfoName = "?P" + Name + IntToStr(Slot);
  try {
    const int Index = MeshList->AddMeshInfo(MeshInfoName, TextureName, MeshName);
    P.MeshID = MeshList->MeshInfos[static_cast<size_t>(Index)]->GetID();
  } catch (const std::exception& Error) {
    // A mesh file that cannot be read would otherwise end every frame that spawns, each time
    // leaving an instance behind that is never drawn.
    const int Left = MeshList->MeshInfoCount() - 1;
    // Only the last entry, and only if it carries this name, is taken as the instance that the
    // failed call left behind.
    if (Left >= 0 && MeshList->MeshInfos[static_cast<size_t>(Left)]->Name == MeshInfoName) MeshList->DeleteMeshInfo(Left);
    if (Zelvo3DLogForm) Zelvo3DLogForm->Error("Particle mesh " + MeshName + " of emitter " + Name + ": " + Error.what());
    return false;
  }
  PlaceParticleMesh(P);
  return true;
}

void TZelvo3D_ParticleEmitter::MoveParticle(int Slot, float T) {
  TZelvo3D_Particle& P = Particles[static_cast<size_t>(Slot)];
  // Gravity changes the velocity before the position moves, so the position uses this step's
  // velocity.
  AddScaled(P.Velocity, P.Gravity, T);
  AddScaled(P.Position, P.Velocity, T);
  AddScaled(P.Rotation, P.RotVelocity, T);
  AddScaled(P.Scale, P.ScaleVelocity, T);
  P.Color.R = Fade(P.Color.R, P.EndColor.R, P.Life, T);
  P.Color.G = Fade(P.Color.G, P.EndColor.G, P.Life, T);
  P.Color.B = Fade(P.Color.B, P.EndColor.B, P.Life, T);
  if (HasMesh(P)) PlaceParticleMesh(P);
}

void TZelvo3D_ParticleEmitter::PlaceParticleMesh(const TZelvo3D_Particle& P) const {
  if (!MeshList) return;
  const int Index = MeshList->IndexOfMeshInfoID(P.MeshID);
  if (Index == -1) return;
  TZelvo3D_MeshInfo& Info = *MeshList->MeshInfos[static_cast<size_t>(Index)];
  Info.Position = P.Position;
  Info.Rotation = P.Rotation;
  Info.Scale = P.Scale;
}

int TZelvo3D_ParticleEmitter::BatchSize(float DeltaTime, float& Step) {
  SpawnTimer -= DeltaTime;
  if (SpawnTimer >= 0) return 0;
  // Example: DeltaTime 0.1 and SpawnInterval 0.03 give 0.1 / 0.03 ≈ 3.33, rounded to 3, plus 1, so
  // 4 spawn. An interval of zero or less makes the quotient infinite or not a number, and the
  // bounds test below sends that to the else branch.
  const double Batch = 1 + std::nearbyint(static_cast<double>(DeltaTime) / SpawnInterval);
  int N;
  if (SpawnInterval > 0 && Batch >= 1 && Batch <= std::numeric_limits<int32_t>::max()) {
    N = static_cast<int>(Batch);
    // SpawnTimer is negative here. Example: interval 0.03 and timer -0.07 give 0.1 before the next
    // batch.
    SpawnTimer = SpawnInterval - SpawnTimer;
  } else {
    // No interval to wait: as many as there are slots, and again next frame.
    N = static_cast<int>(Particles.size());
    SpawnTimer = 0;
  }
  // Step * N equals DeltaTime, so each spawn in a batch moves by a shrinking share of the frame.
  Step = N > 0 ? DeltaTime / static_cast<float>(N) : 0;
  return N;
}

void TZelvo3D_ParticleEmitter::Update(float DeltaTime) {
  float Step = 0;
  int N = BatchSize(DeltaTime, Step);
  for (int Slot = 0; Slot < static_cast<int>(Particles.size()); ++Slot) {
    TZelvo3D_Particle& P = Particles[static_cast<size_t>(Slot)];
    if (P.Alive) {
      P.Life -= DeltaTime;
      // A particle dies when less than one more frame of life is left. Example: Life 0.15,
      // DeltaTime 0.1 leaves 0.05, which is below 0.1, so it dies now.
      if (P.Life < DeltaTime) {
        if (HasMesh(P)) DeleteParticleMesh(Slot);
        P.Alive = false;
      }
    }
    if (P.Alive) {
      MoveParticle(Slot, DeltaTime);
    } else if (N > 0 && Enabled) {
      SpawnParticle(Slot);
      // With N = 4 and Step 0.025, the new particles move by 0.1, 0.075, 0.05 and 0.025. This
      // spreads them as if they were born across the frame.
      MoveParticle(Slot, static_cast<float>(N) * Step);
      --N;
    }
  }
}

// --- The list ---

int TZelvo3D_ParticleEngine::Add(const std::string& Name) {
  // The ID is drawn first and entered into the set only once the emitter exists.
  const int32_t ID = FIDs.DrawFree();
  Emitters.push_back(std::make_unique<TZelvo3D_ParticleEmitter>(ID, Name));
  FIDs.Add(ID);
  // Set before any LoadFromString, because the texture and mesh instances go through this list.
  Emitters.back()->MeshList = MeshList;
  return Count() - 1;
}

int TZelvo3D_ParticleEngine::IndexOfName(const std::string& Name) const {
  // Searched from the end, so the most recently added emitter with that name wins.
  for (int I = Count() - 1; I >= 0; --I)
    if (Emitters[static_cast<size_t>(I)]->Name == Name) return I;
  return -1;
}

int TZelvo3D_ParticleEngine::IndexOfID(int32_t ID) const { return zelvo::IndexOfID(Emitters, ID); }

void TZelvo3D_ParticleEngine::Delete(int Index) {
  // Clearing first gives up the particles' mesh instances while the emitter and its MeshList are
  // still at hand.
  Items(Index)->ClearParticles();
  FIDs.Remove(Items(Index)->ID);
  Emitters.erase(Emitters.begin() + Index);
}

void TZelvo3D_ParticleEngine::Clear() {
  // Deleting from the end keeps the remaining indices valid.
  for (int I = Count() - 1; I >= 0; --I) Delete(I);
}

void TZelvo3D_ParticleEngine::Update(float DeltaTime) {
  for (const auto& Emitter : Emitters) Emitter->Update(DeltaTime);
}

bool TZelvo3D_ParticleEngine::LoadMapBlock(std::string_view Text) {
  return ReadActorBlock(Text, "{?EMITTERS", [this](const std::string& Line) {
    // Each line makes a new emitter with a random placeholder name, replaced by an "emitter" pair
    // in the line if there is one.
    Items(Add("$EmitterCreateFromFile" + IntToStr(Random(99999))))->LoadFromString(Line);
  });
}

}  // namespace zelvo
