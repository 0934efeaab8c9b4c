#pragma once
// Collision shapes on Bullet, and the conversions between the engine's row-vector matrices and
// Bullet's column-vector transforms.
#include <btBulletCollisionCommon.h>

#include <memory>
#include <vector>

#include "platform/physics/PhysicsMath.h"

namespace zelvo::physics {

// The rigid part of Pose as a Bullet transform (its scale is not part of it).
btTransform ToTransform(const TRigidPose& Pose);
// Rotation and translation of Pose from Transform; the scale is left as it is.
void FromTransform(const btTransform& Transform, TRigidPose& Pose);

// A shape: a primitive, or the triangles of a static world with one material attribute each.
class BtCollision final : public Collision {
public:
  explicit BtCollision(std::unique_ptr<btCollisionShape> Primitive);
  BtCollision(std::vector<TVector3> Vertices, std::vector<int32_t> Attributes);
  ~BtCollision() override;

  void CalculateAABB(const TMatrix& Matrix, TVector3& Min, TVector3& Max) const override;
  // Bullet's shape; bodies only read it.
  btCollisionShape* Shape() const { return FShape.get(); }
  // Triangles never move, whatever mass their body is given.
  bool IsTriangles() const { return FTriangles; }
  // The attribute of triangle Index; Fallback when there is no such triangle.
  int32_t FaceAttribute(int Index, int32_t Fallback) const;

private:
  bool FTriangles = false;
  std::vector<TVector3> FVertices;  // three per triangle
  std::vector<int32_t> FAttributes;
  std::unique_ptr<btTriangleMesh> FMesh;  // outlives FShape, which refers to it
  std::unique_ptr<btCollisionShape> FShape;
};

}  // namespace zelvo::physics
