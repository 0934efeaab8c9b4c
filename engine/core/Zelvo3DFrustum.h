#pragma once
// The view frustum of a camera, for culling what cannot be seen.
#include "engine/core/Zelvo3DUtils.h"
#include "platform/gpu/GpuMath.h"
#include "platform/os/Classes.h"

namespace zelvo {

// A plane a·x + b·y + c·z + d = 0 with (a, b, c) of unit length; the inside is where the sum is
// positive.
struct TZelvo3D_Plane {
  float a = 0;
  float b = 0;
  float c = 0;
  float d = 0;
};

// Six planes in the order left, right, bottom, top, near, far.
class TZelvo3D_Frustum : public TObject {
public:
  enum { fpLeft, fpRight, fpBottom, fpTop, fpNear, fpFar, PlaneCount };

  // Takes the planes from View x Projection (row vectors).
  void Update(const gpu::TMatrix& View, const gpu::TMatrix& Projection);
  // False when a plane has the whole sphere behind it (touching from outside counts as behind).
  bool SphereInside(const TZelvo3D_Vector& Center, float Radius) const;

  TZelvo3D_Plane Planes[PlaneCount];
};

}  // namespace zelvo
