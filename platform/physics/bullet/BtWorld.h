#pragma once
// The world and its bodies on Bullet's discrete dynamics world.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/physics/bullet/BtShapes.h"

namespace zelvo::physics {

class BtWorld;

// A body: Bullet's rigid body, the scale it is drawn with, its mass and material group.
class BtBody final : public Body {
public:
  BtBody(BtWorld& Owner, std::shared_ptr<const BtCollision> Shape);
  ~BtBody() override;

  void SetMatrix(const TMatrix& Matrix) override;
  TMatrix Matrix() const override;
  void SetMassMatrix(const TMassMatrix& Mass) override;
  TMassMatrix MassMatrix() const override { return FMass; }
  void AddForce(const TVector3& Force) override;
  void AddTorque(const TVector3& Torque) override;
  void SetMaterialGroupID(int32_t GroupID) override { FGroup = GroupID; }
  int32_t MaterialGroupID() const override { return FGroup; }
  void Unfreeze() override;
  bool Frozen() const override;

  btRigidBody& Rigid() { return *FRigid; }
  const btRigidBody& Rigid() const { return *FRigid; }
  // Moves under forces: a mass above 0 and a shape that is not triangles.
  bool Dynamic() const;
  // Dynamic and not resting.
  bool Awake() const { return Dynamic() && FRigid->isActive(); }
  // The material group of a contact with part Index of the shape (a triangle, for triangles).
  int32_t ContactGroup(int Index) const { return FShape->FaceAttribute(Index, FGroup); }
  // Whether the body moved since it was placed or last asked; remembers where it is now.
  bool TakeMoved();
  // Takes the body out of the Bullet world for good.
  void Detach();
  // Set once the world has destroyed the body.
  bool Destroyed() const { return FDestroyed; }

private:
  BtWorld& FOwner;
  std::shared_ptr<const BtCollision> FShape;  // outlives FRigid, which refers to its shape
  std::unique_ptr<btRigidBody> FRigid;
  btTransform FLastReported;
  TVector3 FScale{1, 1, 1};
  TMassMatrix FMass;
  int32_t FGroup = 0;
  bool FInWorld = false;
  bool FDestroyed = false;
};

// A world: Bullet's pipeline with a solver that takes friction, bounce and give from the pairs.
class BtWorld final : public World {
public:
  BtWorld();
  ~BtWorld() override;

  Body* CreateBody(std::shared_ptr<const Collision> Shape) override;
  void DestroyBody(Body* Which) override;
  void DestroyAllBodies() override;
  int BodyCount() const override { return static_cast<int>(FBodies.size()); }
  int32_t DefaultGroupID() const override { return 0; }
  int32_t CreateGroupID() override { return ++FLastGroup; }
  void SetMaterialPair(int32_t Group1, int32_t Group2, const TMaterialPair& Pair) override;
  TMaterialPair MaterialPair(int32_t Group1, int32_t Group2) const override;
  void SetWorldSize(const TVector3& Min, const TVector3& Max) override;
  void WorldSize(TVector3& Min, TVector3& Max) const override;
  void Update(float TimeStep) override;

  btDiscreteDynamicsWorld& Dynamics() { return *FDynamics; }
  // Whether the materials of part PartA of A and part PartB of B collide (a part is a triangle of
  // triangles; anything that is not a body of this world collides).
  bool Collidable(const btCollisionObject& A, int PartA, const btCollisionObject& B, int PartB) const;
  // Sets the points' friction, bounce and give from their pairs and drops the points of pairs
  // that do not collide.
  void ApplyMaterials(btPersistentManifold& Manifold) const;

private:
  std::vector<BtBody*> Snapshot() const;
  void WakeTouching(const BtBody& Which);
  void RunForceCallbacks();
  void ReportMotion();

  std::unique_ptr<btDefaultCollisionConfiguration> FConfiguration;
  std::unique_ptr<btCollisionDispatcher> FDispatcher;
  std::unique_ptr<btBroadphaseInterface> FBroadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> FSolver;
  std::unique_ptr<btDiscreteDynamicsWorld> FDynamics;
  std::vector<std::unique_ptr<BtBody>> FBodies;     // in the order they were created
  std::vector<std::unique_ptr<BtBody>> FGraveyard;  // destroyed during an update, freed after it
  std::unordered_map<uint64_t, TMaterialPair> FPairs;
  int32_t FLastGroup = 0;
  TVector3 FWorldMin, FWorldMax;
  bool FUpdating = false;
};

}  // namespace zelvo::physics
