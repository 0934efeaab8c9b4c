/*
 * Checks the matrix and quaternion helpers against hand-written results and geometric effects:
 * points are row vectors transformed by the left matrix of a product first, rotations are
 * left-handed with roll applied before pitch before yaw, inverses report their determinant and
 * fail on singular input, and perspective maps near and far depth to 0 and 1.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gpu/GpuMath.h"

namespace zelvo::gpu {
namespace {

constexpr float kPi = 3.14159265358979f;

// Every one of the 16 elements is checked, and a failure names its row and column.
void ExpectMatrixNear(const TMatrix& a, const TMatrix& b, float tol = 1e-5f) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << "element " << i << "," << j;
}

// Expects exactly 16 values, consumed in row order.
TMatrix Rows(std::initializer_list<float> v) {
  TMatrix m;
  auto it = v.begin();
  for (auto& row : m.m)
    for (float& x : row) x = *it++;
  return m;
}

TEST(GpuMath, BuildersMatchHandWrittenMatrices) {
  ExpectMatrixNear(MatrixScaling(2, 3, 4), Rows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}));
  // Row vectors put the translation in the bottom row.
  ExpectMatrixNear(MatrixTranslation(1, 2, 3), Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
  // Left-handed row-vector rotations: yaw about y, pitch about x, roll about z.
  ExpectMatrixNear(MatrixRotationYawPitchRoll(kPi / 2, 0, 0), Rows({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}));
  ExpectMatrixNear(MatrixRotationYawPitchRoll(0, kPi / 2, 0), Rows({1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}));
  ExpectMatrixNear(MatrixRotationYawPitchRoll(0, 0, kPi / 2), Rows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  // fovy 90 degrees, aspect 2, depth 1..101.
  ExpectMatrixNear(MatrixPerspectiveFovLH(kPi / 2, 2, 1, 101),
                   Rows({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0}));
}

TEST(GpuMath, RotationAppliesRollThenPitchThenYaw) {
  const TVector3 p = Vec3TransformCoord({0, 1, 0}, MatrixRotationYawPitchRoll(kPi / 2, kPi / 2, 0));
  // Pitch turns +y to +z, then yaw turns +z to +x (yaw first would leave +y on the axis and give +z).
  EXPECT_NEAR(p.x, 1, 1e-5f);
  EXPECT_NEAR(p.y, 0, 1e-5f);
  EXPECT_NEAR(p.z, 0, 1e-5f);
}

TEST(GpuMath, MultiplyTransformsByTheLeftMatrixFirst) {
  // Scaling then translating takes x = 1 to 2 + 1 = 3; translating then scaling gives (1 + 1) * 2
  // = 4.
  const TVector3 st = Vec3TransformCoord({1, 0, 0}, MatrixMultiply(MatrixScaling(2, 2, 2), MatrixTranslation(1, 0, 0)));
  const TVector3 ts = Vec3TransformCoord({1, 0, 0}, MatrixMultiply(MatrixTranslation(1, 0, 0), MatrixScaling(2, 2, 2)));
  EXPECT_NEAR(st.x, 3, 1e-6f);
  EXPECT_NEAR(ts.x, 4, 1e-6f);
}

TEST(GpuMath, InverseUndoesAWorldMatrixAndRefusesSingularOnes) {
  const TMatrix m = MatrixMultiply(MatrixMultiply(MatrixScaling(2, 3, 4), MatrixRotationYawPitchRoll(0.3f, 0.2f, 0.1f)),
                                   MatrixTranslation(5, 6, 7));
  TMatrix inv;
  float det = 0;
  ASSERT_TRUE(MatrixInverse(m, inv, &det));
  // Rotation and translation keep the determinant, so it is the scaling's 2 * 3 * 4 = 24.
  EXPECT_NEAR(det, 24, 1e-3f);
  ExpectMatrixNear(MatrixMultiply(m, inv), MatrixIdentity(), 1e-5f);
  ASSERT_TRUE(MatrixInverse(MatrixTranslation(1, 2, 3), inv));
  ExpectMatrixNear(inv, MatrixTranslation(-1, -2, -3));
  // A zero y scale gives determinant 0, so no inverse exists.
  EXPECT_FALSE(MatrixInverse(MatrixScaling(1, 0, 1), inv));
}

TEST(GpuMath, PerspectiveMapsNearAndFarToDepthZeroAndOne) {
  const TMatrix p = MatrixPerspectiveFovLH(kPi / 3, 4.0f / 3, 1, 10000);
  EXPECT_NEAR(Vec3TransformCoord({0, 0, 1}, p).z, 0, 1e-6f);
  EXPECT_NEAR(Vec3TransformCoord({0, 0, 10000}, p).z, 1, 1e-6f);
  // The top edge of the field of view at depth 1 is y = tan(30 degrees).
  EXPECT_NEAR(Vec3TransformCoord({0, std::tan(kPi / 6), 1}, p).y, 1, 1e-5f);
}

TEST(GpuMath, QuaternionOfYawPitchRollGivesTheSameRotation) {
  const TQuaternion yaw = QuaternionRotationYawPitchRoll(kPi / 2, 0, 0);
  EXPECT_NEAR(yaw.x, 0, 1e-6f);
  // A quarter turn about y has a half-angle of pi/4, whose sine and cosine are both sqrt(0.5).
  EXPECT_NEAR(yaw.y, std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(yaw.z, 0, 1e-6f);
  EXPECT_NEAR(yaw.w, std::sqrt(0.5f), 1e-6f);
  // Single-axis and mixed angles, some beyond a quarter turn, so the combined ordering is covered
  // too.
  const float angles[][3] = {{0.3f, 0, 0}, {0, 0.4f, 0}, {0, 0, 0.5f}, {0.3f, -0.7f, 1.1f}, {2.5f, 1.2f, -0.4f}};
  for (const auto& a : angles)
    ExpectMatrixNear(MatrixRotationQuaternion(QuaternionRotationYawPitchRoll(a[0], a[1], a[2])),
                     MatrixRotationYawPitchRoll(a[0], a[1], a[2]));
}

}  // namespace
}  // namespace zelvo::gpu
