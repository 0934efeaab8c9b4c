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

// What a fast body's sweep may stop at: another body that its materials collide with.
struct SweepFilter {
  const BtWorld& Owner;
  btCollisionObject& Me;
  btDispatcher& Dispatcher;

  // Gives a query the body's own collision filter.
  template <class Query>
  void ApplyTo(Query& Which) const {
    Which.m_collisionFilterGroup = Me.getBroadphaseHandle()->m_collisionFilterGroup;
    Which.m_collisionFilterMask = Me.getBroadphaseHandle()->m_collisionFilterMask;
  }

  bool Considers(const btBroadphaseProxy& Proxy) const {
    auto* Other = static_cast<btCollisionObject*>(Proxy.m_clientObject);
    return Other != &Me && Dispatcher.needsCollision(&Me, Other) && Dispatcher.needsResponse(&Me, Other);
  }

  // Part is the triangle met, for triangles.
  bool Stops(const btCollisionObject& Other, const btCollisionWorld::LocalShapeInfo* Part) const {
    return &Other != &Me && Other.hasContactResponse() &&
           Owner.Collidable(Me, -1, Other, Part ? Part->m_triangleIndex : -1);
  }
};

// The first thing the body's shape meets on its way.
class ShapeSweep final : public btCollisionWorld::ClosestConvexResultCallback {
public:
  // The body moves by Linear and turns by Angular (about its centre, as a rotation vector) on its way.
  ShapeSweep(const SweepFilter& Filter, const btVector3& Linear, const btVector3& Angular, btScalar AllowedPenetration)
      : ClosestConvexResultCallback(Filter.Me.getWorldTransform().getOrigin(),
                                    Filter.Me.getWorldTransform().getOrigin() + Linear),
        FFilter(Filter),
        FLinear(Linear),
        FAngular(Angular),
        FAllowedPenetration(AllowedPenetration) {
    Filter.ApplyTo(*this);
  }

  bool needsCollision(btBroadphaseProxy* Proxy) const override {
    return ClosestConvexResultCallback::needsCollision(Proxy) && FFilter.Considers(*Proxy);
  }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& Result, bool NormalInWorld) override {
    if (!FFilter.Stops(*Result.m_hitCollisionObject, Result.m_localShapeInfo)) return 1;
    if (Result.m_hitFraction <= 0 && !Closing(Result, NormalInWorld)) return 1;
    return ClosestConvexResultCallback::addSingleResult(Result, NormalInWorld);
  }

private:
  // Whether the body, touching at the start, presses into the contact: one it leaves, slides along
  // or barely presses into is the solver's, not an obstacle. The way of the body's point there
  // counts the turn, as a long body's end swings into the floor. (A contact met later on the way
  // is one the body closed in on; near contact the sweep's normal is unreliable.)
  bool Closing(const btCollisionWorld::LocalConvexResult& Result, bool NormalInWorld) const {
    const btVector3 Normal = NormalInWorld ? Result.m_hitNormalLocal
                                           : Result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                 Result.m_hitNormalLocal;
    const btVector3 PointWay = FLinear + FAngular.cross(Result.m_hitPointLocal - m_convexFromWorld);
    return Normal.dot(PointWay) < -FAllowedPenetration;
  }

  const SweepFilter& FFilter;
  btVector3 FLinear, FAngular;
  btScalar FAllowedPenetration;
};

// The first thing a point of the body meets on its way.
class PointSweep final : public btCollisionWorld::ClosestRayResultCallback {
public:
  PointSweep(const SweepFilter& Filter, const btVector3& From, const btVector3& To)
      : ClosestRayResultCallback(From, To), FFilter(Filter) {
    Filter.ApplyTo(*this);
  }

  bool needsCollision(btBroadphaseProxy* Proxy) const override {
    return ClosestRayResultCallback::needsCollision(Proxy) && FFilter.Considers(*Proxy);
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& Result, bool NormalInWorld) override {
    if (!FFilter.Stops(*Result.m_collisionObject, Result.m_localShapeInfo)) return 1;
    return ClosestRayResultCallback::addSingleResult(Result, NormalInWorld);
  }

private:
  const SweepFilter& FFilter;
};

// Bullet's world, but a body whose surface moves further in a sub-step than its motion threshold
// sweeps its own shape, turn included, along the way rather than a sphere at its centre: a long
// body falling on end, a cone tip first or a stick swinging down would otherwise reach the floor
// with its end long before the sphere does.
class SweptWorld final : public btDiscreteDynamicsWorld {
public:
  SweptWorld(const BtWorld& Owner, btDispatcher* Dispatcher, btBroadphaseInterface* Broadphase,
             btConstraintSolver* Solver, btCollisionConfiguration* Configuration)
      : btDiscreteDynamicsWorld(Dispatcher, Broadphase, Solver, Configuration), FOwner(Owner) {}

protected:
  void integrateTransforms(btScalar TimeStep) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody& Rigid = *m_nonStaticRigidBodies[i];
      Rigid.setHitFraction(1);
      if (!Rigid.isActive() || Rigid.isStaticOrKinematicObject()) continue;
      btTransform Predicted;
      Rigid.predictIntegratedTransform(TimeStep, Predicted);
      const btScalar Free = FreeFraction(Rigid, Predicted, TimeStep);
      if (Free < 1) {
        // It stops where it touches, keeping its speed for the contact to take up.
        Rigid.predictIntegratedTransform(TimeStep * Free, Predicted);
        Rigid.setHitFraction(0);
      }
      Rigid.proceedToTransform(Predicted);
    }
  }

private:
  // The share of the way to Predicted that the body moves before it runs into something.
  btScalar FreeFraction(btRigidBody& Rigid, const btTransform& Predicted, btScalar TimeStep) {
    const btScalar Threshold = Rigid.getCcdMotionThreshold();
    if (!(Threshold > 0) || !Rigid.getCollisionShape()->isConvex()) return 1;
    const auto& Shape = *static_cast<const btConvexShape*>(Rigid.getCollisionShape());
    const btTransform& Now = Rigid.getWorldTransform();
    const btVector3 Linear = Predicted.getOrigin() - Now.getOrigin();
    const btVector3 Angular = Rigid.getAngularVelocity() * TimeStep;
    if (Linear.length() + Angular.length() * Shape.getAngularMotionDisc() <= Threshold) return 1;
    const SweepFilter Filter{FOwner, Rigid, *getDispatcher()};
    // Stopping short of the contact rather than within it: inside a face the sweep's normal points
    // along the face where the body meets an edge, and such a hit would be taken for a graze.
    ShapeSweep Whole(Filter, Linear, Angular, getDispatchInfo().m_allowedCcdPenetration);
    convexSweepTest(&Shape, Now, Predicted, Whole, 0);
    return std::min(Whole.hasHit() ? Whole.m_closestHitFraction : 1, LeadFraction(Filter, Shape, Predicted));
  }

  // The shape's sweep can miss a sharp tip or rim that leads the way, and a ray from it cannot. The
  // ray starts a margin back, so that it also meets what the point touches at the start.
  btScalar LeadFraction(const SweepFilter& Filter, const btConvexShape& Shape, const btTransform& Predicted) {
    const btTransform& Now = Filter.Me.getWorldTransform();
    const btVector3 Lead = Shape.localGetSupportingVertex((Predicted.getOrigin() - Now.getOrigin()) * Now.getBasis());
    const btVector3 From = Now * Lead, To = Predicted * Lead;
    const btScalar Way = (To - From).length(), Back = Shape.getMargin();
    if (!(Way > SIMD_EPSILON)) return 1;
    PointSweep Point(Filter, From - (To - From) * (Back / Way), To);
    rayTest(Point.m_rayFromWorld, Point.m_rayToWorld, Point);
    if (!Point.hasHit()) return 1;
    return btMax(btScalar(0), (Point.m_closestHitFraction * (Way + Back) - Back) / Way);
  }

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
    // A sub-step that moves the body's surface further than its thinnest half sweeps the body along
    // the way (SweptWorld), so that a fast body stops at a floor instead of passing into or through
    // it; Bullet's contacts ahead of such a body take a sphere of that half at its centre.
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
      FDynamics(std::make_unique<SweptWorld>(*this, FDispatcher.get(), FBroadphase.get(), FSolver.get(),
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

bool BtWorld::Collidable(const btCollisionObject& A, int PartA, const btCollisionObject& B, int PartB) const {
  const auto* BodyA = static_cast<const BtBody*>(A.getUserPointer());
  const auto* BodyB = static_cast<const BtBody*>(B.getUserPointer());
  return !BodyA || !BodyB || MaterialPair(BodyA->ContactGroup(PartA), BodyB->ContactGroup(PartB)).Collidable;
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
