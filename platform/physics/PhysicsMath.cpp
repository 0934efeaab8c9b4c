#include "platform/physics/PhysicsMath.h"

#include <algorithm>
#include <cmath>

namespace zelvo::physics {
namespace {

using Row = float[3];

float Dot(const Row& a, const Row& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Cross(const Row& a, const Row& b, Row& Out) {
  Out[0] = a[1] * b[2] - a[2] * b[1];
  Out[1] = a[2] * b[0] - a[0] * b[2];
  Out[2] = a[0] * b[1] - a[1] * b[0];
}

// Scales Out to unit length; false when it has next to none.
bool Normalize(Row& Out) {
  const float Length = std::sqrt(Dot(Out, Out));
  if (!(Length > 1e-12f)) return false;
  for (float& v : Out) v /= Length;
  return true;
}

// Gram-Schmidt on the first two rows; the third follows from them, so the result is a rotation.
bool Orthonormalize(const float (&Rows)[3][3], float (&Out)[3][3]) {
  std::copy(Rows[0], Rows[0] + 3, Out[0]);
  if (!Normalize(Out[0])) return false;
  const float Along = Dot(Rows[1], Out[0]);
  for (int c = 0; c < 3; ++c) Out[1][c] = Rows[1][c] - Along * Out[0][c];
  if (!Normalize(Out[1])) return false;
  Cross(Out[0], Out[1], Out[2]);
  return true;
}

}  // namespace

bool SplitMatrix(const TMatrix& Matrix, TRigidPose& Pose) {
  for (const auto& MatrixRow : Matrix.m)
    for (float v : MatrixRow)
      if (!std::isfinite(v)) return false;
  float Rows[3][3];
  float Lengths[3];
  for (int r = 0; r < 3; ++r) {
    std::copy(Matrix.m[r], Matrix.m[r] + 3, Rows[r]);
    Lengths[r] = std::sqrt(Dot(Rows[r], Rows[r]));
  }
  Pose = TRigidPose{};
  if (Orthonormalize(Rows, Pose.Rotation)) {
    if (Dot(Rows[2], Pose.Rotation[2]) < 0) Lengths[2] = -Lengths[2];
  } else {
    Pose = TRigidPose{};
  }
  Pose.Scale = {Lengths[0], Lengths[1], Lengths[2]};
  Pose.Translation = {Matrix.m[3][0], Matrix.m[3][1], Matrix.m[3][2]};
  return true;
}

TMatrix ComposeMatrix(const TRigidPose& Pose) {
  TMatrix Out;
  const float Scale[3] = {Pose.Scale.x, Pose.Scale.y, Pose.Scale.z};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) Out.m[r][c] = Scale[r] * Pose.Rotation[r][c];
    Out.m[r][3] = 0;
  }
  Out.m[3][0] = Pose.Translation.x;
  Out.m[3][1] = Pose.Translation.y;
  Out.m[3][2] = Pose.Translation.z;
  Out.m[3][3] = 1;
  return Out;
}

// With rows of roll x pitch x yaw: m[2] = (cos p sin y, -sin p, cos p cos y) and
// m[0][1], m[1][1] = sin r cos p, cos r cos p. At a right-angle pitch the roll is folded into the yaw.
TVector3 EulerAngles(const TMatrix& Matrix) {
  TRigidPose Pose;
  if (!SplitMatrix(Matrix, Pose)) return {};
  const auto& R = Pose.Rotation;
  const float SinPitch = std::clamp(-R[2][1], -1.0f, 1.0f);
  TVector3 Angles;
  Angles.y = std::asin(SinPitch);
  if (std::fabs(SinPitch) < 0.999999f) {
    Angles.x = std::atan2(R[2][0], R[2][2]);
    Angles.z = std::atan2(R[0][1], R[1][1]);
  } else {
    Angles.x = std::atan2(-R[0][2], R[0][0]);
  }
  return Angles;
}

}  // namespace zelvo::physics
