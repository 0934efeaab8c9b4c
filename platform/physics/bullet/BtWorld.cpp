#include "platform/physics/bullet/BtWorld.h"

#include <algorithm>
#include <cmath>

namespace zelvo::physics {
namespace {

// Below this tangential speed at a contact its static friction holds, above it the kinetic one. It
// stays above the jitter of contacts at rest; a body that static friction cannot hold reaches it
// within a few sub-steps.
constexpr btScalar SlidingSpeed = 0.1f;
// Share of a penetration pushed out per sub-step by the hardest and by the softest contact.
constexpr btScalar HardErp = 0.4f, SoftErp = 0.02f;
// A body slower than these for two seconds falls asleep. Bullet's own thresholds would freeze a
// heavy body still rocking on its edge.
constexpr btScalar LinearSleep = 0.2f, AngularSleep = 0.1f;
// Share of its turning a body loses per second; without it a cone on its side rolls for ever.
constexpr btScalar AngularDamping = 0.1f;

// Value within Low..High; Low for anything that is not a number.
float Bounded(float Value, float Low, float High) {
  if (!(Value >= Low)) return Low;
  return Value > High ? High : Value;
}

bool Finite(const TVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float Moment(float Value) { return std::isfinite(Value) && Value > 0 ? Value : 0; }

uint64_t PairKey(int32_t a, int32_t b) {
  if (a > b) std::swap(a, b);
  return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

// Whether the two sides of a contact point slide past each other.
bool Sliding(const btRigidBody& A, const btRigidBody& B, const btManifoldPoint& Point) {
  const btVector3 Va = A.getVelocityInLocalPoint(Point.getPositionWorldOnA() - A.getCenterOfMassPosition());
  const btVector3 Vb = B.getVelocityInLocalPoint(Point.getPositionWorldOnB() - B.getCenterOfMassPosition());
  const btVector3 Relative = Va - Vb;
  const btVector3& Normal = Point.m_normalWorldOnB;
  const btVector3 Tangential = Relative - Normal * Normal.dot(Relative);
  return Tangential.length2() > SlidingSpeed * SlidingSpeed;
}

// Bullet's solver, told the materials of every contact it is about to solve.
class MaterialSolver final : public btSequentialImpulseConstraintSolver {
public:
  explicit MaterialSolver(const BtWorld& Owner) : FOwner(Owner) {}

  btScalar solveGroup(btCollisionObject** Bodies, int BodyCount, btPersistentManifold** Manifolds,
                      int ManifoldCount, btTypedConstraint** Constraints, int ConstraintCount,
                      const btContactSolverInfo& Info, btIDebugDraw* Draw, btDispatcher* Dispatcher) override {
    for (int i = 0; i < ManifoldCount; ++i) FOwner.ApplyMaterials(*Manifolds[i]);
    return btSequentialImpulseConstraintSolver::solveGroup(Bodies, BodyCount, Manifolds, ManifoldCount, Constraints,
                                                          ConstraintCount, Info, Draw, Dispatcher);
  }

private:
  const BtWorld& FOwner;
};

}  // namespace

int32_t Version() { return btGetVersion(); }

std::unique_ptr<World> World::Create() { return std::make_unique<BtWorld>(); }

// --- bodies -------------------------------------------------------------------------------------

BtBody::BtBody(BtWorld& Owner, std::shared_ptr<const BtCollision> Shape) : FOwner(Owner), FShape(std::move(Shape)) {
  btRigidBody::btRigidBodyConstructionInfo Info(0, nullptr, FShape->Shape(), btVector3(0, 0, 0));
  FRigid = std::make_unique<btRigidBody>(Info);
  FRigid->setUserPointer(this);
  FRigid->setSleepingThresholds(LinearSleep, AngularSleep);
  FRigid->setDamping(0, AngularDamping);
  if (!FShape->IsTriangles()) {
    // A sub-step that moves the body further than its thinnest half sweeps a sphere of that half
    // along the way, so that a fast body stops at a floor instead of passing through it.
    btVector3 Low, High;
    FShape->Shape()->getAabb(btTransform::getIdentity(), Low, High);
    const btVector3 Half = (High - Low) / 2;
    const btScalar Thinnest = Half[Half.minAxis()];
    FRigid->setCcdMotionThreshold(Thinnest);
    FRigid->setCcdSweptSphereRadius(Thinnest);
  }
  FLastReported = FRigid->getWorldTransform();
  FOwner.Dynamics().addRigidBody(FRigid.get());
  FInWorld = true;
}

BtBody::~BtBody() { Detach(); }

void BtBody::Detach() {
  if (FInWorld) FOwner.Dynamics().removeRigidBody(FRigid.get());
  FInWorld = false;
  FDestroyed = true;
}

bool BtBody::Dynamic() const { return FMass.Mass > 0 && !FShape->IsTriangles(); }

void BtBody::SetMatrix(const TMatrix& Matrix) {
  TRigidPose Pose;
  if (!SplitMatrix(Matrix, Pose)) return;
  FScale = Pose.Scale;
  const btTransform Transform = ToTransform(Pose);
  FRigid->setCenterOfMassTransform(Transform);
  FLastReported = Transform;
  if (FInWorld) FOwner.Dynamics().updateSingleAabb(FRigid.get());
  if (Dynamic()) FRigid->activate(true);
}

TMatrix BtBody::Matrix() const {
  TRigidPose Pose;
  Pose.Scale = FScale;
  FromTransform(FRigid->getWorldTransform(), Pose);
  return ComposeMatrix(Pose);
}

void BtBody::SetMassMatrix(const TMassMatrix& Mass) {
  FMass = {Moment(Mass.Mass), Moment(Mass.Ixx), Moment(Mass.Iyy), Moment(Mass.Izz)};
  // Bullet files a body as static or dynamic when it enters the world, so it leaves and re-enters.
  if (FInWorld) FOwner.Dynamics().removeRigidBody(FRigid.get());
  if (Dynamic()) {
    FRigid->setMassProps(FMass.Mass, btVector3(FMass.Ixx, FMass.Iyy, FMass.Izz));
  } else {
    FRigid->setMassProps(0, btVector3(0, 0, 0));
    FRigid->setLinearVelocity(btVector3(0, 0, 0));
    FRigid->setAngularVelocity(btVector3(0, 0, 0));
  }
  FRigid->updateInertiaTensor();
  FRigid->clearForces();
  if (FInWorld) FOwner.Dynamics().addRigidBody(FRigid.get());
  if (Dynamic()) FRigid->activate(true);
}

void BtBody::AddForce(const TVector3& Force) {
  if (Dynamic() && Finite(Force)) FRigid->applyCentralForce(btVector3(Force.x, Force.y, Force.z));
}

void BtBody::AddTorque(const TVector3& Torque) {
  if (Dynamic() && Finite(Torque)) FRigid->applyTorque(btVector3(Torque.x, Torque.y, Torque.z));
}

void BtBody::Unfreeze() {
  if (Dynamic()) FRigid->activate(true);
}

bool BtBody::Frozen() const { return Dynamic() && FRigid->getActivationState() == ISLAND_SLEEPING; }

bool BtBody::TakeMoved() {
  const btTransform& Now = FRigid->getWorldTransform();
  if (Now == FLastReported) return false;
  FLastReported = Now;
  return true;
}

// --- world --------------------------------------------------------------------------------------

BtWorld::BtWorld()
    : FConfiguration(std::make_unique<btDefaultCollisionConfiguration>()),
      FDispatcher(std::make_unique<btCollisionDispatcher>(FConfiguration.get())),
      FBroadphase(std::make_unique<btDbvtBroadphase>()),
      FSolver(std::make_unique<MaterialSolver>(*this)),
      FDynamics(std::make_unique<btDiscreteDynamicsWorld>(FDispatcher.get(), FBroadphase.get(), FSolver.get(),
                                                           FConfiguration.get())) {
  FDynamics->setGravity(btVector3(0, 0, 0));
  // Boxes then meet a triangle with a whole face at once instead of one corner a sub-step.
  FDynamics->getDispatchInfo().m_enableSatConvex = true;
}

BtWorld::~BtWorld() {
  FGraveyard.clear();
  FBodies.clear();
}

Body* BtWorld::CreateBody(std::shared_ptr<const Collision> Shape) {
  auto Native = std::dynamic_pointer_cast<const BtCollision>(Shape);
  if (!Native) return nullptr;
  FBodies.push_back(std::make_unique<BtBody>(*this, std::move(Native)));
  return FBodies.back().get();
}

void BtWorld::DestroyBody(Body* Which) {
  const auto Found = std::find_if(FBodies.begin(), FBodies.end(), [Which](const auto& b) { return b.get() == Which; });
  if (Found == FBodies.end()) return;
  std::unique_ptr<BtBody> Owned = std::move(*Found);
  FBodies.erase(Found);
  BtBody* Dying = Owned.get();
  WakeTouching(*Dying);
  Dying->Detach();
  // An update may still hold the pointer in its snapshot; it sees Destroyed() and skips it.
  if (FUpdating) FGraveyard.push_back(std::move(Owned));
  if (Dying->OnDestroy) Dying->OnDestroy(*Dying);
}

void BtWorld::DestroyAllBodies() {
  for (BtBody* b : Snapshot())
    if (!b->Destroyed()) DestroyBody(b);
}

std::vector<BtBody*> BtWorld::Snapshot() const {
  std::vector<BtBody*> Bodies;
  Bodies.reserve(FBodies.size());
  for (const auto& b : FBodies) Bodies.push_back(b.get());
  return Bodies;
}

void BtWorld::WakeTouching(const BtBody& Which) {
  for (int i = 0; i < FDispatcher->getNumManifolds(); ++i) {
    const btPersistentManifold* Manifold = FDispatcher->getManifoldByIndexInternal(i);
    if (Manifold->getNumContacts() == 0) continue;
    if (Manifold->getBody0() == &Which.Rigid()) Manifold->getBody1()->activate();
    if (Manifold->getBody1() == &Which.Rigid()) Manifold->getBody0()->activate();
  }
}

void BtWorld::SetMaterialPair(int32_t Group1, int32_t Group2, const TMaterialPair& Pair) {
  FPairs[PairKey(Group1, Group2)] = Pair;
}

TMaterialPair BtWorld::MaterialPair(int32_t Group1, int32_t Group2) const {
  const auto Found = FPairs.find(PairKey(Group1, Group2));
  return Found == FPairs.end() ? TMaterialPair{} : Found->second;
}

void BtWorld::SetWorldSize(const TVector3& Min, const TVector3& Max) {
  FWorldMin = Min;
  FWorldMax = Max;
}

void BtWorld::WorldSize(TVector3& Min, TVector3& Max) const {
  Min = FWorldMin;
  Max = FWorldMax;
}

void BtWorld::ApplyMaterials(btPersistentManifold& Manifold) const {
  const auto* A = static_cast<const BtBody*>(Manifold.getBody0()->getUserPointer());
  const auto* B = static_cast<const BtBody*>(Manifold.getBody1()->getUserPointer());
  if (!A || !B) return;
  for (int i = Manifold.getNumContacts() - 1; i >= 0; --i) {
    btManifoldPoint& Point = Manifold.getContactPoint(i);
    const TMaterialPair Pair = MaterialPair(A->ContactGroup(Point.m_index0), B->ContactGroup(Point.m_index1));
    if (!Pair.Collidable) {
      Manifold.removeContactPoint(i);
      continue;
    }
    const bool Kinetic = Sliding(A->Rigid(), B->Rigid(), Point);
    Point.m_combinedRestitution = Bounded(Pair.Elasticity, 0, 1);
    Point.m_combinedFriction = Bounded(Kinetic ? Pair.KineticFriction : Pair.StaticFriction, 0, 1e6f);
    Point.m_contactERP = HardErp + (SoftErp - HardErp) * Bounded(Pair.Softness, 0, 1);
    Point.m_contactPointFlags |= BT_CONTACT_FLAG_HAS_CONTACT_ERP;
  }
}

void BtWorld::RunForceCallbacks() {
  for (BtBody* b : Snapshot())
    if (!b->Destroyed() && b->Awake() && b->OnForceAndTorque) b->OnForceAndTorque(*b);
}

void BtWorld::ReportMotion() {
  for (BtBody* b : Snapshot())
    if (!b->Destroyed() && b->TakeMoved() && b->OnTransform) b->OnTransform(*b, b->Matrix());
}

void BtWorld::Update(float TimeStep) {
  if (FUpdating || !std::isfinite(TimeStep) || !(TimeStep > 0)) return;
  struct Guard {
    BtWorld& Owner;
    ~Guard() {
      Owner.FUpdating = false;
      Owner.FGraveyard.clear();
    }
  } Leaving{*this};
  FUpdating = true;
  // A step a rounding error beyond a whole number of sub-steps takes no extra one.
  const double Wanted = std::ceil(static_cast<double>(TimeStep) / MaxSubStep - 1e-4);
  const int Steps = static_cast<int>(std::clamp(Wanted, 1.0, static_cast<double>(MaxSubSteps)));
  const float SubStep = Wanted > MaxSubSteps ? MaxSubStep : TimeStep / Steps;
  for (int i = 0; i < Steps; ++i) {
    RunForceCallbacks();
    FDynamics->stepSimulation(SubStep, 0, SubStep);
  }
  ReportMotion();
}

}  // namespace zelvo::physics
