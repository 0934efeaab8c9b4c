#pragma once
// Matrix, vector and quaternion routines of the device layer. Conventions: left-handed coordinates,
// row vectors (a point transforms as p x M), clip depth 0..1.
#include <cstdint>

namespace zelvo::gpu {

// Three floats, the layout of every position, normal and direction the layer takes.
struct TVector3 {
  float x = 0, y = 0, z = 0;
};

// A rotation as a unit quaternion (x, y, z vector part, w scalar part).
struct TQuaternion {
  float x = 0, y = 0, z = 0, w = 1;
};

// A 4x4 matrix in row-major order: m[row][column]; the translation sits in row 3.
struct TMatrix {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// The identity matrix.
TMatrix MatrixIdentity();
// Scaling by (sx, sy, sz) along the axes.
TMatrix MatrixScaling(float sx, float sy, float sz);
// Translation by (x, y, z).
TMatrix MatrixTranslation(float x, float y, float z);
// Rotation applying roll about z, then pitch about x, then yaw about y (radians).
TMatrix MatrixRotationYawPitchRoll(float Yaw, float Pitch, float Roll);
// The product a x b: transforming by the result is transforming by a, then by b.
TMatrix MatrixMultiply(const TMatrix& a, const TMatrix& b);
// The inverse of m; false (and the identity) when m is singular. Determinant goes to *Determinant when given.
bool MatrixInverse(const TMatrix& m, TMatrix& Inverse, float* Determinant = nullptr);
// Left-handed perspective: vertical field of view fovy (radians), aspect = width / height, depth 0..1
// between the near plane zn and the far plane zf.
TMatrix MatrixPerspectiveFovLH(float FovY, float Aspect, float zn, float zf);
// The quaternion of the same rotation as MatrixRotationYawPitchRoll.
TQuaternion QuaternionRotationYawPitchRoll(float Yaw, float Pitch, float Roll);
// The rotation matrix of a unit quaternion.
TMatrix MatrixRotationQuaternion(const TQuaternion& q);
// p x m with the division by w (w = 1 assumed on input).
TVector3 Vec3TransformCoord(const TVector3& p, const TMatrix& m);

}  // namespace zelvo::gpu
