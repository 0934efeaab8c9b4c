/*
 * Builds Bullet collision shapes for the physics interface. Each Create function clamps its sizes
 * with Size and wraps a new Bullet shape in a BtCollision that owns it. TriangleCollisionBuilder
 * gathers finite, non-degenerate triangles with one attribute each and hands them to BtCollision's
 * triangle constructor. ToTransform and FromTransform carry rotation and translation between a
 * TRigidPose and a Bullet transform, and CalculateAABB uses them with SplitMatrix to bound a shape
 * placed by an engine matrix.
 */
#include "platform/physics/bullet/BtShapes.h"

#include <BulletCollision/CollisionShapes/btConvexInternalShape.h>

#include <algorithm>
#include <cmath>

namespace zelvo::physics {
namespace {

// An ellipsoid: Bullet's spheres take no uneven scale. The inner ellipsoid is the shape less its
// margin, so the margin's rounding keeps the outer radii where they were asked for.
ATTRIBUTE_ALIGNED16(class) EllipsoidShape : public btConvexInternalShape {
public:
  BT_DECLARE_ALIGNED_ALLOCATOR();

  explicit EllipsoidShape(const btVector3& Radii) : FRadii(Radii) {
    m_shapeType = CUSTOM_CONVEX_SHAPE_TYPE;
    const btScalar Smallest = btMin(btMin(Radii.x(), Radii.y()), Radii.z());
    // The margin is at most half the smallest radius, so every inner radius stays at least half
    // its outer one: with a smallest radius of 0.02 the margin is at most 0.01, leaving 0.01.
    const btScalar Margin = btMin(btScalar(CONVEX_DISTANCE_MARGIN), Smallest / 2);
    btConvexInternalShape::setMargin(Margin);
    FInner = Radii - btVector3(Margin, Margin, Margin);
  }

  // The point a^2 d / |a d| of the inner ellipsoid farthest along Direction.
  btVector3 localGetSupportingVertexWithoutMargin(const btVector3& Direction) const override {
    // With a the inner radii and d the direction, Scaled is a d, so the result is a times a d over
    // its length; a zero direction returns the tip on x.
    const btVector3 Scaled = FInner * Direction;
    const btScalar Length = Scaled.length();
    if (Length < SIMD_EPSILON) return btVector3(FInner.x(), 0, 0);
    return FInner * Scaled / Length;
  }

  void batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3* Directions, btVector3* Out,
                                                         int Count) const override {
    for (int i = 0; i < Count; ++i) Out[i] = localGetSupportingVertexWithoutMargin(Directions[i]);
  }

  void getAabb(const btTransform& Transform, btVector3& Min, btVector3& Max) const override {
    const btMatrix3x3& Basis = Transform.getBasis();
    btVector3 Extent;
    // For an ellipsoid, row i of the basis scaled by the radii has exactly the half-extent along
    // world axis i as its length; the margin is added for the outer surface.
    for (int i = 0; i < 3; ++i) Extent[i] = (Basis[i] * FInner).length() + getMargin();
    Min = Transform.getOrigin() - Extent;
    Max = Transform.getOrigin() + Extent;
  }

  void calculateLocalInertia(btScalar Mass, btVector3& Inertia) const override {
    const btVector3 r2 = FRadii * FRadii;
    // Solid-ellipsoid moments, m/5 times the sum of the other two squared outer radii.
    Inertia.setValue(Mass / 5 * (r2.y() + r2.z()), Mass / 5 * (r2.x() + r2.z()), Mass / 5 * (r2.x() + r2.y()));
  }

  const char* getName() const override { return "Ellipsoid"; }

private:
  btVector3 FRadii;
  btVector3 FInner;
};

// NaN, infinities and sizes below MinShapeSize all become MinShapeSize.
float Size(float Value) { return std::isfinite(Value) && Value >= MinShapeSize ? Value : MinShapeSize; }

std::shared_ptr<Collision> Make(btCollisionShape* Shape) {
  // Takes ownership of the raw pointer each Create function passes.
  return std::make_shared<BtCollision>(std::unique_ptr<btCollisionShape>(Shape));
}

bool Finite(const TVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

btVector3 ToBt(const TVector3& v) { return btVector3(v.x, v.y, v.z); }

}  // namespace

btTransform ToTransform(const TRigidPose& Pose) {
  const auto& R = Pose.Rotation;
  // A row-vector matrix is the transpose of the column-vector basis.
  const btMatrix3x3 Basis(R[0][0], R[1][0], R[2][0], R[0][1], R[1][1], R[2][1], R[0][2], R[1][2], R[2][2]);
  return btTransform(Basis, ToBt(Pose.Translation));
}

void FromTransform(const btTransform& Transform, TRigidPose& Pose) {
  const btMatrix3x3& Basis = Transform.getBasis();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) Pose.Rotation[r][c] = Basis[c][r];
  const btVector3& Origin = Transform.getOrigin();
  Pose.Translation = {Origin.x(), Origin.y(), Origin.z()};
}

BtCollision::BtCollision(std::unique_ptr<btCollisionShape> Primitive) : FShape(std::move(Primitive)) {}

BtCollision::BtCollision(std::vector<TVector3> Vertices, std::vector<int32_t> Attributes)
    : FTriangles(true), FVertices(std::move(Vertices)), FAttributes(std::move(Attributes)) {
  // A builder that kept no faces still yields a shape, one that meets nothing.
  if (FAttributes.empty()) {
    FShape = std::make_unique<btEmptyShape>();
    return;
  }
  FMesh = std::make_unique<btTriangleMesh>(true, false);
  // Vertices beyond the last whole triangle are left out.
  for (size_t i = 0; i + 2 < FVertices.size(); i += 3)
    FMesh->addTriangle(ToBt(FVertices[i]), ToBt(FVertices[i + 1]), ToBt(FVertices[i + 2]));
  // The BVH shape refers to FMesh, which the header declares first so it is destroyed last.
  FShape = std::make_unique<btBvhTriangleMeshShape>(FMesh.get(), true, true);
}

BtCollision::~BtCollision() = default;

void BtCollision::CalculateAABB(const TMatrix& Matrix, TVector3& Min, TVector3& Max) const {
  TRigidPose Pose;
  if (!SplitMatrix(Matrix, Pose)) {
    Min = Max = TVector3{};
    return;
  }
  // Primitives are bounded by Bullet from the rigid pose alone; the matrix's scale does not enter.
  if (!FTriangles) {
    btVector3 Low, High;
    FShape->getAabb(ToTransform(Pose), Low, High);
    Min = {Low.x(), Low.y(), Low.z()};
    Max = {High.x(), High.y(), High.z()};
    return;
  }
  // With no vertices the box is the single point at the translation; the scale is ignored here as
  // well.
  Min = Max = Pose.Translation;
  const auto& R = Pose.Rotation;
  for (size_t i = 0; i < FVertices.size(); ++i) {
    const TVector3& v = FVertices[i];
    // Row vector times rotation, plus translation.
    const float p[3] = {v.x * R[0][0] + v.y * R[1][0] + v.z * R[2][0] + Pose.Translation.x,
                        v.x * R[0][1] + v.y * R[1][1] + v.z * R[2][1] + Pose.Translation.y,
                        v.x * R[0][2] + v.y * R[1][2] + v.z * R[2][2] + Pose.Translation.z};
    if (i == 0) {
      Min = Max = {p[0], p[1], p[2]};
      continue;
    }
    Min = {std::min(Min.x, p[0]), std::min(Min.y, p[1]), std::min(Min.z, p[2])};
    Max = {std::max(Max.x, p[0]), std::max(Max.y, p[1]), std::max(Max.z, p[2])};
  }
}

int32_t BtCollision::FaceAttribute(int Index, int32_t Fallback) const {
  // Primitives and indices outside the triangle count get Fallback.
  if (!FTriangles || Index < 0 || static_cast<size_t>(Index) >= FAttributes.size()) return Fallback;
  return FAttributes[Index];
}

std::shared_ptr<Collision> CreateSphere(float RadiusX, float RadiusY, float RadiusZ) {
  const btVector3 Radii(Size(RadiusX), Size(RadiusY), Size(RadiusZ));
  // Equal radii take Bullet's own sphere; any difference takes the ellipsoid.
  if (Radii.x() == Radii.y() && Radii.y() == Radii.z()) return Make(new btSphereShape(Radii.x()));
  return Make(new EllipsoidShape(Radii));
}

// With its faces known, a box meets a triangle on a whole face at once rather than one corner a step.
std::shared_ptr<Collision> CreateBox(float SizeX, float SizeY, float SizeZ) {
  // Bullet's box takes half extents.
  auto* Shape = new btBoxShape(btVector3(Size(SizeX), Size(SizeY), Size(SizeZ)) / 2);
  Shape->initializePolyhedralFeatures();
  return Make(Shape);
}

std::shared_ptr<Collision> CreateCone(float Radius, float Height) {
  // Bullet's X cone and cylinders lie along x.
  return Make(new btConeShapeX(Size(Radius), Size(Height)));
}

std::shared_ptr<Collision> CreateCapsule(float Radius, float Height) {
  const float r = Size(Radius);
  // Bullet's capsule height excludes the two hemispheres: radius 0.5, height 3 gives 2, and a
  // height under the diameter gives 0, a sphere.
  return Make(new btCapsuleShapeX(r, std::max(0.0f, Size(Height) - 2 * r)));
}

std::shared_ptr<Collision> CreateCylinder(float Radius, float Height) {
  const float r = Size(Radius);
  return Make(new btCylinderShapeX(btVector3(Size(Height) / 2, r, r)));
}

// A cylinder whose margin is half its height is a disc swept by a sphere: a flat top and bottom
// and a rounded rim, with the outer sizes of the plain cylinder.
std::shared_ptr<Collision> CreateChamferCylinder(float Radius, float Height) {
  const float r = Size(Radius), h = Size(Height);
  auto* Shape = new btCylinderShapeX(btVector3(h / 2, r, r));
  // Radius 1, height 0.4 gives a margin of 0.2.
  Shape->setMargin(std::min(r, h / 2));
  return Make(Shape);
}

void TriangleCollisionBuilder::AddFace(const TVector3& a, const TVector3& b, const TVector3& c,
                                       int32_t Attribute) {
  if (!Finite(a) || !Finite(b) || !Finite(c)) return;
  const btVector3 Normal = (ToBt(b) - ToBt(a)).cross(ToBt(c) - ToBt(a));
  // Zero-area triangles and those whose normal overflows are dropped; the vertices and attribute
  // are pushed together, so triangle i keeps attribute i.
  if (!(Normal.length2() > 0) || !std::isfinite(Normal.length2())) return;
  FVertices.insert(FVertices.end(), {a, b, c});
  FAttributes.push_back(Attribute);
}

std::shared_ptr<Collision> TriangleCollisionBuilder::EndBuild() {
  auto Result = std::make_shared<BtCollision>(std::move(FVertices), std::move(FAttributes));
  // Clearing leaves the builder empty for another build.
  FVertices.clear();
  FAttributes.clear();
  return Result;
}

}  // namespace zelvo::physics
