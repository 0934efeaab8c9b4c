#include "chess/Defs.h"

#include <cmath>

namespace zelvo {

void GlideToward(TZelvo3D_Vector& Point, const TZelvo3D_Vector& Target, float Time, float DeltaTime) {
  // A frame time of 0 gives an infinite divisor and leaves the point where it is.
  const float K = Time / DeltaTime;
  Point.x -= (Point.x - Target.x) / K;
  Point.y -= (Point.y - Target.y) / K;
  Point.z -= (Point.z - Target.z) / K;
}

float PlanarDistance(float X1, float Z1, float X2, float Z2) {
  const float DX = X2 - X1;
  const float DZ = Z2 - Z1;
  return std::sqrt(DX * DX + DZ * DZ);
}

}  // namespace zelvo
