/*
 * Converts between board squares and 3D cells, and moves points toward targets by a frame-time
 * fraction.
 */
#include "chess/Defs.h"

#include <cmath>

namespace zelvo {

TCell SquareToCell(Square S) {
  // Index 0 gives cell (7, 0), and CellToSquare(7, 0) yields square 1 again, so the two functions
  // invert each other.
  const int32_t Index = Ord(S) - 1;
  return {7 - Index % 8, Index / 8};
}

Square CellToSquare(int32_t X, int32_t Y) { return ToSquare(Y * 8 + 8 - X); }

void GlideToward(TZelvo3D_Vector& Point, const TZelvo3D_Vector& Target, float Time, float DeltaTime) {
  if (DeltaTime <= 0) return;
  if (Time <= 0 || DeltaTime >= Time) {
    Point = Target;
    return;
  }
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
