#pragma once
// Rigid-body physics for the engine: bodies of primitive shapes moving over a static world of
// triangles, material groups whose pairs set friction and bounce, and callbacks that hand each
// body's motion back to whoever owns it.
// Conventions: left-handed, y up, row vectors (a point transforms as p x M); a matrix is the
// engine's 4x4 in Direct3D's layout, m[row][column] with the translation in row 3. Time is in
// seconds of simulated time, which the world splits into sub-steps of at most MaxSubStep.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zelvo::physics {

// Three floats: a point, a direction, a force or a set of angles.
struct TVector3 {
  float x = 0, y = 0, z = 0;
};

// The engine's 4x4 matrix, identity by default.
struct TMatrix {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// Mass and the moments of inertia about the body's own x, y and z axes; mass 0 is a static body.
struct TMassMatrix {
  float Mass = 0, Ixx = 0, Iyy = 0, Izz = 0;
};

// How contacts between two material groups behave. The defaults hold for every pair never set.
struct TMaterialPair {
  float Elasticity = 0.4f;       // share of the approach speed a contact gives back: 0 none, 1 all
  float StaticFriction = 0.9f;   // friction coefficient while the contact sticks
  float KineticFriction = 0.5f;  // friction coefficient while it slides
  float Softness = 0.1f;         // 0 pushes penetration out at once, 1 only very slowly
  bool Collidable = true;        // false: the two groups pass through each other
};

// Longest sub-step of an update, in simulated seconds.
inline constexpr float MaxSubStep = 1.0f / 60.0f;
// Most sub-steps of one update: a longer time step simulates only this many sub-steps.
inline constexpr int MaxSubSteps = 600;
// Shape sizes below this (and sizes that are not finite numbers) count as this.
inline constexpr float MinShapeSize = 0.01f;

// The version of the physics underneath: major x 100 + minor.
int32_t Version();

// The yaw (x, about y), pitch (y, about x) and roll (z, about z) in radians whose yaw-pitch-roll
// rotation is the rotation of Matrix; any scale in its rows is ignored.
TVector3 EulerAngles(const TMatrix& Matrix);

// A collision shape, shared by the bodies made from it; it lives while anyone holds it.
class Collision {
public:
  virtual ~Collision() = default;
  // The axis-aligned box around the shape placed at Matrix (its scale ignored, as for a body).
  virtual void CalculateAABB(const TMatrix& Matrix, TVector3& Min, TVector3& Max) const = 0;
};

// An ellipsoid with the radii along x, y and z (a sphere when they are equal).
std::shared_ptr<Collision> CreateSphere(float RadiusX, float RadiusY, float RadiusZ);
// A box with the full sizes along x, y and z.
std::shared_ptr<Collision> CreateBox(float SizeX, float SizeY, float SizeZ);
// A cone along x with its base towards -x and its tip towards +x, centred on half its height.
std::shared_ptr<Collision> CreateCone(float Radius, float Height);
// A capsule along x; Height runs from end to end, the rounded caps included.
std::shared_ptr<Collision> CreateCapsule(float Radius, float Height);
// A cylinder along x.
std::shared_ptr<Collision> CreateCylinder(float Radius, float Height);
// A cylinder along x whose rim is rounded with a radius of half its height; the outer radius is Radius.
std::shared_ptr<Collision> CreateChamferCylinder(float Radius, float Height);

// Gathers the triangles of a static world; faces collide from both sides.
class TriangleCollisionBuilder {
public:
  // Adds the triangle a, b, c; Attribute is the material group contacts with this face use.
  // Faces without area or with coordinates that are not finite numbers are left out.
  void AddFace(const TVector3& a, const TVector3& b, const TVector3& c, int32_t Attribute);
  // The collision of the faces added so far (none is also a valid, empty collision); the builder
  // is empty again afterwards.
  std::shared_ptr<Collision> EndBuild();

private:
  std::vector<TVector3> FVertices;
  std::vector<int32_t> FAttributes;
};

// A rigid body of the world. The world creates, owns and frees it; the owner hears of its motion
// and its end through the callbacks.
class Body {
public:
  virtual ~Body() = default;
  // Places the body. A scale in the rows is kept for Matrix() and the transform callback while the
  // body itself moves rigidly; a matrix with numbers that are not finite is ignored. Wakes the body.
  virtual void SetMatrix(const TMatrix& Matrix) = 0;
  // Where the body is: its scale x its rotation x its translation.
  virtual TMatrix Matrix() const = 0;
  // Mass 0 makes the body static, anything else dynamic (negative or not finite counts as 0;
  // a moment of inertia of 0 or less stops turning about that axis). Bodies of triangles stay static.
  virtual void SetMassMatrix(const TMassMatrix& Mass) = 0;
  // Mass and inertia as set.
  virtual TMassMatrix MassMatrix() const = 0;
  // Adds a force through the centre of mass for the coming sub-step (world axes); the force and
  // torque callback calls it.
  virtual void AddForce(const TVector3& Force) = 0;
  // Adds a torque about the centre of mass for the coming sub-step (world axes).
  virtual void AddTorque(const TVector3& Torque) = 0;
  // The material group of the body's contacts (a static world's faces use their own attributes).
  virtual void SetMaterialGroupID(int32_t GroupID) = 0;
  // The body's material group.
  virtual int32_t MaterialGroupID() const = 0;
  // Wakes a body that came to rest.
  virtual void Unfreeze() = 0;
  // True while a dynamic body rests and is left out of the steps; static bodies are never frozen.
  virtual bool Frozen() const = 0;

  // Before each sub-step, for every awake dynamic body: add the forces and torques here.
  std::function<void(Body& Sender)> OnForceAndTorque;
  // At the end of an update, for every body that moved, with its new Matrix().
  std::function<void(Body& Sender, const TMatrix& Matrix)> OnTransform;
  // When the world destroys the body (DestroyBody, DestroyAllBodies), before it is freed.
  std::function<void(Body& Sender)> OnDestroy;
  // The owner's own pointer; the world never touches it.
  void* UserData = nullptr;
};

// A world of bodies. Gravity is not built in: each body's force callback applies what it wants.
// Turning loses a tenth of its speed each second, so that rolling and rocking bodies come to rest.
class World {
public:
  // A world without bodies and with the default material group only.
  static std::unique_ptr<World> Create();
  // Frees the bodies left without calling their OnDestroy.
  virtual ~World() = default;

  // A static body of Shape at the identity, in the default material group; nullptr without a shape.
  virtual Body* CreateBody(std::shared_ptr<const Collision> Shape) = 0;
  // Calls OnDestroy, then frees the body; bodies it touched wake up. A pointer that is not a
  // live body of this world is ignored. Allowed inside the callbacks.
  virtual void DestroyBody(Body* Which) = 0;
  // DestroyBody for every body, in the order they were created.
  virtual void DestroyAllBodies() = 0;
  // The number of live bodies.
  virtual int BodyCount() const = 0;

  // The group every body and face starts in.
  virtual int32_t DefaultGroupID() const = 0;
  // A new material group: 1, 2, 3, ... in the order they are asked for.
  virtual int32_t CreateGroupID() = 0;
  // Sets how contacts between the two groups (in either order) behave.
  virtual void SetMaterialPair(int32_t Group1, int32_t Group2, const TMaterialPair& Pair) = 0;
  // How contacts between the two groups behave.
  virtual TMaterialPair MaterialPair(int32_t Group1, int32_t Group2) const = 0;

  // Records the box the static world spans; bodies outside it move as they do inside.
  virtual void SetWorldSize(const TVector3& Min, const TVector3& Max) = 0;
  // The box last recorded (empty at the origin at first).
  virtual void WorldSize(TVector3& Min, TVector3& Max) const = 0;

  // Advances the world by TimeStep simulated seconds (nothing for 0, less or not finite); the
  // callbacks run on the calling thread. Calls from inside a callback are ignored.
  virtual void Update(float TimeStep) = 0;
};

}  // namespace zelvo::physics
