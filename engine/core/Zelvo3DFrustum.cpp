#include "engine/core/Zelvo3DFrustum.h"

#include <cmath>

namespace zelvo {

namespace {

// Column 3 of M plus Sign times column J, scaled so that (a, b, c) has unit length. The near plane
// adds column 2 instead of taking it alone, so it lies halfway to the eye rather than at the clip
// plane; the mesh pass culls with it as it is.
TZelvo3D_Plane PlaneOf(const gpu::TMatrix& M, int J, float Sign) {
  TZelvo3D_Plane P{M.m[0][3] + Sign * M.m[0][J], M.m[1][3] + Sign * M.m[1][J], M.m[2][3] + Sign * M.m[2][J],
                   M.m[3][3] + Sign * M.m[3][J]};
  const float Length = std::sqrt(P.a * P.a + P.b * P.b + P.c * P.c);
  // A degenerate matrix (a zero field of view, equal clip distances) gives no direction: such a
  // plane rejects nothing rather than everything.
  if (!(Length > 0)) return {0, 0, 0, INFINITY};
  return {P.a / Length, P.b / Length, P.c / Length, P.d / Length};
}

}  // namespace

void TZelvo3D_Frustum::Update(const gpu::TMatrix& View, const gpu::TMatrix& Projection) {
  const gpu::TMatrix M = gpu::MatrixMultiply(View, Projection);
  Planes[fpLeft] = PlaneOf(M, 0, 1);
  Planes[fpRight] = PlaneOf(M, 0, -1);
  Planes[fpBottom] = PlaneOf(M, 1, 1);
  Planes[fpTop] = PlaneOf(M, 1, -1);
  Planes[fpNear] = PlaneOf(M, 2, 1);
  Planes[fpFar] = PlaneOf(M, 2, -1);
}

bool TZelvo3D_Frustum::SphereInside(const TZelvo3D_Vector& Center, float Radius) const {
  for (const TZelvo3D_Plane& P : Planes)
    if (P.a * Center.x + P.b * Center.y + P.c * Center.z + P.d <= -Radius) return false;
  return true;
}

}  // namespace zelvo
