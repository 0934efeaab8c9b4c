#pragma once
// Rigid-body physics of mesh instances over the static world of the map.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/Classes.h"
#include "platform/physics/Physics.h"

namespace zelvo {

class TZelvo3D_Geometry;
class TZelvo3D_MeshInfo;
class TZelvo3D_TerrainEngine;

// A named material group of the world.
struct TZelvo3D_Material {
  std::string Name;
  int32_t GroupID = 0;
};

// One material pair; no collision behaviour of its own.
class TZelvo3D_PhysicsEffectDefault : public TObject {
public:
  std::string Name;
  bool Enabled = true;
};

// The world's material groups and pairs: the group "Default" and the pair "Default_Default".
class TZelvo3D_PhysicsEffectList : public TObject {
public:
  // Stores the world, then Reset.
  void SetWorld(physics::World* AWorld);
  // Appends a material with a new group of the world and returns it in Material.
  void AddMaterial(const std::string& Name, TZelvo3D_Material& Material);
  // Sets how the two materials' groups meet and appends an effect named Name.
  void AddPair(const std::string& Name, const TZelvo3D_Material& Material1, const TZelvo3D_Material& Material2,
               bool Collidable, float Softness, float StaticFriction, float KineticFriction, float Elasticity);
  // The group of the last material of that name, any letter case; -1 when none.
  int32_t GroupIDOfName(const std::string& Name) const;
  // Frees the effects, then adds another "Default" material and the pair "Default_Default";
  // the materials already there stay.
  void Reset();

  physics::World* World = nullptr;
  std::vector<std::unique_ptr<TZelvo3D_PhysicsEffectDefault>> Effects;
  std::vector<TZelvo3D_Material> Materials;
};

// The physics object: one world, the static body of the map's colliding objects and terrains, and
// the bodies of mesh instances, whose motion the world's callbacks write back into them.
class TZelvo3D_Physics : public TObject {
public:
  // The world with the "Default" material and pair.
  TZelvo3D_Physics();
  ~TZelvo3D_Physics() override;
  // Keeps the geometry and the terrains and logs the physics library's version.
  void Initialize(TZelvo3D_Geometry* AGeometry, TZelvo3D_TerrainEngine* ATerrain);
  // Replaces the static body with one of the faces of the colliding static objects and of the
  // terrains, records the box around them as the world's size and wakes every body.
  void BuildStaticWorld();
  // Steps the world by TimeStep simulated seconds.
  void Update(float TimeStep);
  // A new "Default" material, every body destroyed, the static world built again.
  void Reset();
  // Makes the instance's body from its physics fields; none for ColType 7 (logged) or above 7.
  void CreateBody(TZelvo3D_MeshInfo* Info);
  // Destroys the instance's body; the destroy notification clears HasCol and Body.
  void DestroyBody(TZelvo3D_MeshInfo* Info);
  // Wakes the body of every mesh instance that has one.
  void UnfreezeAll();
  // The shape of the instance's ColType, sized by its Scale and Collision; nullptr for none (ColType
  // 7 logs that meshes do not collide).
  static std::shared_ptr<physics::Collision> ShapeOf(const TZelvo3D_MeshInfo& Info);

  TZelvo3D_Geometry* Geometry = nullptr;
  TZelvo3D_TerrainEngine* TerrainEngine = nullptr;
  physics::Body* StaticBody = nullptr;
  std::unique_ptr<physics::World> World;
  std::unique_ptr<TZelvo3D_PhysicsEffectList> EffectList;
};

}  // namespace zelvo
