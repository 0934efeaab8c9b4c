/*
 * Connects the engine's scene to a rigid-body world. The effect list gives the world a "Default"
 * material group and its pair. BuildStaticWorld folds the faces of colliding objects and terrains
 * into one static body, and CreateBody gives a mesh instance its own body. That body's callbacks
 * apply gravity, write each new matrix back into the instance and clear the instance's link when
 * the body goes. Initialize must run before BuildStaticWorld or Reset for the static body to hold
 * any geometry, since both read the kept Geometry and TerrainEngine pointers, which start null.
 */
#include "engine/services/Zelvo3DPhysics.h"

#include "engine/core/Zelvo3DGeometry.h"
#include "engine/core/Zelvo3DLog.h"
#include "engine/core/Zelvo3DMeshInfo.h"
#include "engine/core/Zelvo3DTerrain.h"
#include "platform/os/SysUtils.h"

namespace zelvo {
namespace {

// Acceleration along -y; ForceAndTorque multiplies it by each body's mass.
constexpr float Gravity = 9.8f;

// Copies all sixteen elements row by row, so both matrix types must share one layout; FromPhysics
// below is the same copy the other way.
physics::TMatrix ToPhysics(const TZelvo3D_Matrix& Matrix) {
  physics::TMatrix Out;
  for (int R = 0; R < 4; ++R)
    for (int C = 0; C < 4; ++C) Out.m[R][C] = Matrix.m[R][C];
  return Out;
}

TZelvo3D_Matrix FromPhysics(const physics::TMatrix& Matrix) {
  TZelvo3D_Matrix Out;
  for (int R = 0; R < 4; ++R)
    for (int C = 0; C < 4; ++C) Out.m[R][C] = Matrix.m[R][C];
  return Out;
}

physics::TVector3 ToPhysics(const TZelvo3D_Vector& V) { return {V.x, V.y, V.z}; }

// The instance CreateBody stored in UserData; null for the static body, which is never given one,
// so Transform and Destroyed return early for it.
TZelvo3D_MeshInfo* InstanceOf(const physics::Body& Sender) { return static_cast<TZelvo3D_MeshInfo*>(Sender.UserData); }

// Called by the world for each body: a body of mass 2 gets the force (0, -19.6, 0) and zero
// torque, so gravity is the only push applied here.
void ForceAndTorque(physics::Body& Sender) {
  const float Mass = Sender.MassMatrix().Mass;
  Sender.AddForce({0, -Gravity * Mass, 0});
  Sender.AddTorque({0, 0, 0});
}

// Rotation holds the engine's own yaw, pitch and roll, so that the instance's fields rebuild the
// body's matrix when the body is gone.
void Transform(physics::Body& Sender, const physics::TMatrix& Matrix) {
  TZelvo3D_MeshInfo* Info = InstanceOf(Sender);
  if (!Info) return;
  Info->PhysicsMatrix = FromPhysics(Matrix);
  const physics::TVector3 Angles = physics::EulerAngles(Matrix);
  Info->Rotation = MakeVector(Angles.x, Angles.y, Angles.z);
  // The translation is read from row 3, the row ToPhysics fills from row 3 of the engine's matrix.
  Info->Position = MakeVector(Matrix.m[3][0], Matrix.m[3][1], Matrix.m[3][2]);
}

// The instance forgets the body too, so that nothing reaches it once it is freed. The static body
// carries no instance.
void Destroyed(physics::Body& Sender) {
  TZelvo3D_MeshInfo* Info = InstanceOf(Sender);
  if (!Info) return;
  Info->HasCol = false;
  Info->Body = nullptr;
}

}  // namespace

// --- Material groups and pairs ---

void TZelvo3D_PhysicsEffectList::SetWorld(physics::World* AWorld) {
  // The world must be stored before Reset, because Reset's AddMaterial asks it for a new group.
  World = AWorld;
  Reset();
}

void TZelvo3D_PhysicsEffectList::AddMaterial(const std::string& Name, TZelvo3D_Material& Material) {
  Material.Name = Name;
  // The name and group are written into the caller's Material as well as the stored copy, so Reset
  // can pass the same Default on to AddPair.
  Material.GroupID = World->CreateGroupID();
  Materials.push_back(Material);
}

void TZelvo3D_PhysicsEffectList::AddPair(const std::string& Name, const TZelvo3D_Material& Material1,
                                         const TZelvo3D_Material& Material2, bool Collidable, float Softness,
                                         float StaticFriction, float KineticFriction, float Elasticity) {
  // The effect keeps only the name; how the two groups meet is stored in the world by
  // SetMaterialPair.
  auto Effect = std::make_unique<TZelvo3D_PhysicsEffectDefault>();
  Effect->Name = Name;
  physics::TMaterialPair Pair;
  Pair.Elasticity = Elasticity;
  Pair.StaticFriction = StaticFriction;
  Pair.KineticFriction = KineticFriction;
  Pair.Collidable = Collidable;
  Pair.Softness = Softness;
  World->SetMaterialPair(Material1.GroupID, Material2.GroupID, Pair);
  Effects.push_back(std::move(Effect));
}

int32_t TZelvo3D_PhysicsEffectList::GroupIDOfName(const std::string& Name) const {
  // Searched from the back because Reset appends another "Default" each time without removing
  // older ones, so the newest group is the one found.
  for (auto M = Materials.rbegin(); M != Materials.rend(); ++M)
    if (SameText(M->Name, Name)) return M->GroupID;
  return -1;
}

void TZelvo3D_PhysicsEffectList::Reset() {
  Effects.clear();
  TZelvo3D_Material Default;
  AddMaterial("Default", Default);
  // Collidable, softness 0.5, static and kinetic friction 1, elasticity 0.3, in the order of
  // AddPair's parameters.
  AddPair("Default_Default", Default, Default, true, 0.5f, 1.0f, 1.0f, 0.3f);
}

// --- The physics object ---

TZelvo3D_Physics::TZelvo3D_Physics()
    : World(physics::World::Create()), EffectList(std::make_unique<TZelvo3D_PhysicsEffectList>()) {
  EffectList->SetWorld(World.get());
}

// The world frees its bodies without notifying their instances, which may be gone already.
TZelvo3D_Physics::~TZelvo3D_Physics() = default;

void TZelvo3D_Physics::Initialize(TZelvo3D_Geometry* AGeometry, TZelvo3D_TerrainEngine* ATerrain) {
  Geometry = AGeometry;
  TerrainEngine = ATerrain;
  // The number carries major and minor version together: 283 is logged as "2.83".
  const int32_t Version = physics::Version();
  WriteLog("Initializing Bullet " + IntToStr(Version / 100) + "." + IntToStr(Version % 100));
}

void TZelvo3D_Physics::BuildStaticWorld() {
  physics::TriangleCollisionBuilder Tree;
  const int32_t Default = EffectList->GroupIDOfName("Default");
  // Falls back to attribute 1 when no "Default" group exists; terrain faces below always get 1.
  const int32_t ObjectAttribute = Default == -1 ? 1 : Default;
  // Faces go in with their winding reversed.
  for (int I = 0; Geometry && I < Geometry->ObjectCount(); ++I) {
    const TZelvo3D_Object& Object = *Geometry->Objects[static_cast<size_t>(I)];
    if (!Object.Collides) continue;
    const auto Corner = [&Object](const TZelvo3D_Triangle& Face, int K, physics::TVector3& Out) {
      const int32_t Index = Face.Corners[K].PositionIndex;
      // A corner whose position index lies outside the object's positions drops the whole face
      // instead of reading past the vector.
      if (Index < 0 || static_cast<size_t>(Index) >= Object.Positions.size()) return false;
      Out = ToPhysics(Object.Positions[static_cast<size_t>(Index)]);
      return true;
    };
    for (const TZelvo3D_Triangle& Face : Object.Triangles) {
      physics::TVector3 A, B, C;
      // Corners taken as 2, 1, 0 give the reversed winding; a face is added only when all three
      // corners resolve.
      if (Corner(Face, 2, A) && Corner(Face, 1, B) && Corner(Face, 0, C)) Tree.AddFace(A, B, C, ObjectAttribute);
    }
  }
  for (int I = 0; TerrainEngine && I < TerrainEngine->Count(); ++I) {
    const TZelvo3D_Terrain& Terrain = *TerrainEngine->Items(I);
    const auto P = [&Terrain](int X, int Z) { return ToPhysics(Terrain.PointPosition(X, Z)); };
    for (int X = 0; X < Terrain.TotalX; ++X)
      for (int Z = 0; Z < Terrain.TotalY; ++Z) {
        // Each grid cell (X, Z) becomes two triangles: (X, Z+1), (X+1, Z), (X, Z) and (X, Z+1),
        // (X+1, Z+1), (X+1, Z).
        Tree.AddFace(P(X, Z + 1), P(X + 1, Z), P(X, Z), 1);
        Tree.AddFace(P(X, Z + 1), P(X + 1, Z + 1), P(X + 1, Z), 1);
      }
  }
  const std::shared_ptr<physics::Collision> Shape = Tree.EndBuild();
  // The new static world holds all static geometry there is; the last one may still hold a terrain
  // that the scene clear freed after the physics reset.
  if (StaticBody) World->DestroyBody(StaticBody);
  // Placed with the identity matrix, so face coordinates are world coordinates.
  StaticBody = World->CreateBody(Shape);
  StaticBody->SetMatrix(physics::TMatrix{});
  physics::TVector3 Min, Max;
  // The box uses the same identity matrix, so the world's size is exactly the extent of the static
  // geometry.
  Shape->CalculateAABB(physics::TMatrix{}, Min, Max);
  World->SetWorldSize(Min, Max);
  UnfreezeAll();
}

void TZelvo3D_Physics::Update(float TimeStep) { World->Update(TimeStep); }

void TZelvo3D_Physics::Reset() {
  EffectList->Reset();
  World->DestroyAllBodies();
  // DestroyAllBodies frees the static body too; clearing the pointer keeps BuildStaticWorld from
  // destroying it a second time.
  StaticBody = nullptr;
  BuildStaticWorld();
}

std::shared_ptr<physics::Collision> TZelvo3D_Physics::ShapeOf(const TZelvo3D_MeshInfo& Info) {
  const TZelvo3D_Vector& S = Info.Scale;
  const TZelvo3D_CollisionParameters& C = Info.Collision;
  // Scale (2, 1, 4) with PyParam2 0.5 gives Radius (2 + 4) / 2 * 0.5 = 1.5; Height is PyParam3
  // scaled by y.
  const float Radius = (S.x + S.z) / 2 * C.PyParam2;
  const float Height = C.PyParam3 * S.y;
  switch (Info.ColType) {
    case 1: return physics::CreateSphere(C.PyX * S.x, C.PyY * S.y, C.PyZ * S.z);
    case 2: return physics::CreateBox(C.PyX * S.x, C.PyY * S.y, C.PyZ * S.z);
    case 3: return physics::CreateCone(Radius, Height);
    case 4: return physics::CreateCapsule(Radius, Height);
    case 5: return physics::CreateCylinder(Radius, Height);
    case 6: return physics::CreateChamferCylinder(Radius, Height);
    case 7: WriteLog("Mesh collision not yet supported!"); return nullptr;
    default: return nullptr;
  }
}

void TZelvo3D_Physics::CreateBody(TZelvo3D_MeshInfo* Info) {
  const std::shared_ptr<physics::Collision> Shape = ShapeOf(*Info);
  // With no shape the instance keeps its Body and HasCol as they were.
  if (!Shape) return;
  physics::Body* Body = World->CreateBody(Shape);
  Info->Body = Body;
  Info->HasCol = true;
  if (Info->FixedPos) {
    // A fixed instance gets zero mass and zero inertia.
    Body->SetMassMatrix({0, 0, 0, 0});
  } else {
    // A mass of 0 is replaced by 1 in the instance itself, so the body and the instance agree.
    if (Info->Mass == 0) Info->Mass = 1.0f;
    // Mass 2 gives 0.4 * 2 * 10 * 10 = 80 on each axis.
    const float Inertia = 0.4f * Info->Mass * 10 * 10;
    Body->SetMassMatrix({Info->Mass, Inertia, Inertia, Inertia});
  }
  // CalcWorldMatrix fills PhysicsMatrix from the instance's fields, so the body starts where the
  // instance stands.
  Info->CalcWorldMatrix(Info->PhysicsMatrix);
  Body->SetMatrix(ToPhysics(Info->PhysicsMatrix));
  const int32_t Default = EffectList->GroupIDOfName("Default");
  // Without a "Default" group the body keeps whatever group the world gave it.
  if (Default != -1) Body->SetMaterialGroupID(Default);
  Body->OnTransform = Transform;
  Body->OnForceAndTorque = ForceAndTorque;
  Body->OnDestroy = Destroyed;
  // With UserData set, the callbacks above find this instance for every later step and for the
  // destroy notification.
  Body->UserData = Info;
}

void TZelvo3D_Physics::DestroyBody(TZelvo3D_MeshInfo* Info) {
  World->DestroyBody(static_cast<physics::Body*>(Info->Body));
}

void TZelvo3D_Physics::UnfreezeAll() {
  // Without geometry or a mesh list there are no instances to wake.
  if (!Geometry || !Geometry->MeshList) return;
  for (const auto& Info : Geometry->MeshList->MeshInfos)
    if (Info->HasCol && Info->Body) static_cast<physics::Body*>(Info->Body)->Unfreeze();
}

}  // namespace zelvo
