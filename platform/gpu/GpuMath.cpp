/*
 * Builds and combines 4x4 matrices in the header's row-vector, left-handed convention. Every
 * constructor starts from TMatrix's identity default and overwrites only the entries it needs.
 * Rotations either compose three axis matrices through MatrixMultiply or come from a quaternion.
 * MatrixInverse and Vec3TransformCoord then apply the results. No function keeps state: each
 * returns a new value or writes only through its out parameters.
 */
#include "platform/gpu/GpuMath.h"

#include <cmath>

namespace zelvo::gpu {

TMatrix MatrixIdentity() { return TMatrix{}; }

TMatrix MatrixScaling(float sx, float sy, float sz) {
  TMatrix r;
  r.m[0][0] = sx;
  r.m[1][1] = sy;
  r.m[2][2] = sz;
  return r;
}

TMatrix MatrixTranslation(float x, float y, float z) {
  TMatrix r;
  // Row 3 holds the translation because a point is a row vector with w = 1, so p x M adds
  // m[3][0..2] to x, y and z.
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

TMatrix MatrixRotationYawPitchRoll(float Yaw, float Pitch, float Roll) {
  const float cy = std::cos(Yaw), sy = std::sin(Yaw);
  const float cp = std::cos(Pitch), sp = std::sin(Pitch);
  const float cr = std::cos(Roll), sr = std::sin(Roll);
  TMatrix rz, rx, ry;
  rz.m[0][0] = cr;  rz.m[0][1] = sr;
  rz.m[1][0] = -sr; rz.m[1][1] = cr;
  rx.m[1][1] = cp;  rx.m[1][2] = sp;
  rx.m[2][1] = -sp; rx.m[2][2] = cp;
  ry.m[0][0] = cy;  ry.m[0][2] = -sy;
  ry.m[2][0] = sy;  ry.m[2][2] = cy;
  // The order rz x rx x ry applies roll, then pitch, then yaw to a row vector; swapping the
  // factors changes the rotation for nonzero angles.
  return MatrixMultiply(MatrixMultiply(rz, rx), ry);
}

TMatrix MatrixMultiply(const TMatrix& a, const TMatrix& b) {
  TMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      // Entry (i, j) is row i of a dotted with column j of b; it is built in the local r, so a
      // call such as M = MatrixMultiply(M, N) reads its inputs unchanged.
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

bool MatrixInverse(const TMatrix& m, TMatrix& Inverse, float* Determinant) {
  // Cofactor expansion through the 2x2 minors of the upper and lower row pairs.
  const float* a = &m.m[0][0];
  // a views the 16 floats row by row as a[4*row+col]; s0..s5 are the 2x2 minors of rows 0 and 1,
  // and c0..c5 those of rows 2 and 3.
  double s0 = a[0] * a[5] - a[4] * a[1], s1 = a[0] * a[6] - a[4] * a[2];
  double s2 = a[0] * a[7] - a[4] * a[3], s3 = a[1] * a[6] - a[5] * a[2];
  double s4 = a[1] * a[7] - a[5] * a[3], s5 = a[2] * a[7] - a[6] * a[3];
  double c5 = a[10] * a[15] - a[14] * a[11], c4 = a[9] * a[15] - a[13] * a[11];
  double c3 = a[9] * a[14] - a[13] * a[10], c2 = a[8] * a[15] - a[12] * a[11];
  double c1 = a[8] * a[14] - a[12] * a[10], c0 = a[8] * a[13] - a[12] * a[9];
  // Laplace expansion by complementary minors: each upper minor times the lower minor on the other
  // two columns, with alternating signs. Example: for scaling by 2, 3, 4 only s0 = 6 and c5 = 4
  // are nonzero, so det = 24.
  const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  // The determinant is reported even when inversion fails, so a caller can tell zero from
  // non-finite.
  if (Determinant) *Determinant = static_cast<float>(det);
  // Only an exact zero or a NaN/infinity is refused; a nearly singular matrix still inverts,
  // possibly to huge values.
  if (det == 0 || !std::isfinite(det)) {
    Inverse = TMatrix{};
    return false;
  }
  const double d = 1.0 / det;
  float* r = &Inverse.m[0][0];
  // Each entry is a cofactor from one row's elements and the opposite minors, times 1/det; for the
  // scaling example r[0] = 3 * 4 / 24 = 0.5.
  r[0] = static_cast<float>((a[5] * c5 - a[6] * c4 + a[7] * c3) * d);
  r[1] = static_cast<float>((-a[1] * c5 + a[2] * c4 - a[3] * c3) * d);
  r[2] = static_cast<float>((a[13] * s5 - a[14] * s4 + a[15] * s3) * d);
  r[3] = static_cast<float>((-a[9] * s5 + a[10] * s4 - a[11] * s3) * d);
  r[4] = static_cast<float>((-a[4] * c5 + a[6] * c2 - a[7] * c1) * d);
  r[5] = static_cast<float>((a[0] * c5 - a[2] * c2 + a[3] * c1) * d);
  r[6] = static_cast<float>((-a[12] * s5 + a[14] * s2 - a[15] * s1) * d);
  r[7] = static_cast<float>((a[8] * s5 - a[10] * s2 + a[11] * s1) * d);
  r[8] = static_cast<float>((a[4] * c4 - a[5] * c2 + a[7] * c0) * d);
  r[9] = static_cast<float>((-a[0] * c4 + a[1] * c2 - a[3] * c0) * d);
  r[10] = static_cast<float>((a[12] * s4 - a[13] * s2 + a[15] * s0) * d);
  r[11] = static_cast<float>((-a[8] * s4 + a[9] * s2 - a[11] * s0) * d);
  r[12] = static_cast<float>((-a[4] * c3 + a[5] * c1 - a[6] * c0) * d);
  r[13] = static_cast<float>((a[0] * c3 - a[1] * c1 + a[2] * c0) * d);
  r[14] = static_cast<float>((-a[12] * s3 + a[13] * s1 - a[14] * s0) * d);
  r[15] = static_cast<float>((a[8] * s3 - a[9] * s1 + a[10] * s0) * d);
  return true;
}

TMatrix MatrixPerspectiveFovLH(float FovY, float Aspect, float zn, float zf) {
  // yScale is the cotangent of half the field of view: FovY = pi/2 gives tan(pi/4) = 1, so yScale
  // = 1 and x is scaled by 1 / Aspect.
  const float yScale = 1.0f / std::tan(FovY / 2);
  TMatrix r;
  r.m[0][0] = yScale / Aspect;
  r.m[1][1] = yScale;
  // After division by w = z, depth z' = zf(z - zn) / ((zf - zn) z), which is 0 at z = zn and 1 at
  // z = zf.
  r.m[2][2] = zf / (zf - zn);
  // This copies view-space z into w, and m[3][3] = 0 drops the constant 1, so w = z.
  r.m[2][3] = 1;
  r.m[3][2] = -zn * zf / (zf - zn);
  r.m[3][3] = 0;
  return r;
}

TQuaternion QuaternionRotationYawPitchRoll(float Yaw, float Pitch, float Roll) {
  // Half angles are used because a quaternion rotates by twice its angle; all angles zero give (0,
  // 0, 0, 1), the identity.
  const float cy = std::cos(Yaw / 2), sy = std::sin(Yaw / 2);
  const float cp = std::cos(Pitch / 2), sp = std::sin(Pitch / 2);
  const float cr = std::cos(Roll / 2), sr = std::sin(Roll / 2);
  TQuaternion q;
  q.x = cy * sp * cr + sy * cp * sr;
  q.y = sy * cp * cr - cy * sp * sr;
  q.z = cy * cp * sr - sy * sp * cr;
  q.w = cy * cp * cr + sy * sp * sr;
  return q;
}

TMatrix MatrixRotationQuaternion(const TQuaternion& q) {
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  TMatrix r;
  // The usual unit-quaternion matrix, laid out for row vectors; q must have unit length, otherwise
  // the result is not a pure rotation.
  r.m[0][0] = 1 - 2 * (yy + zz); r.m[0][1] = 2 * (xy + wz);     r.m[0][2] = 2 * (xz - wy);
  r.m[1][0] = 2 * (xy - wz);     r.m[1][1] = 1 - 2 * (xx + zz); r.m[1][2] = 2 * (yz + wx);
  r.m[2][0] = 2 * (xz + wy);     r.m[2][1] = 2 * (yz - wx);     r.m[2][2] = 1 - 2 * (xx + yy);
  return r;
}

TVector3 Vec3TransformCoord(const TVector3& p, const TMatrix& m) {
  float v[4];
  // v is (x, y, z, 1) times m: row 3 adds the translation and column 3 yields w.
  for (int j = 0; j < 4; ++j) v[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
  // w = 0, as for a point on the eye plane of a projection, falls back to 1, so that point comes
  // back undivided instead of infinite.
  const float w = v[3] != 0 ? v[3] : 1;
  return {v[0] / w, v[1] / w, v[2] / w};
}

}  // namespace zelvo::gpu
