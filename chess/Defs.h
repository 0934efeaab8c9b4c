#pragma once
// Small geometric routines the parts of the 3D game share.
#include "engine/api/EngineBoundary.h"

namespace zelvo {

// Moves Point the fraction DeltaTime / Time of its way to Target; a frame longer than Time
// overshoots, and the following frames bring the point back.
void GlideToward(TZelvo3D_Vector& Point, const TZelvo3D_Vector& Target, float Time, float DeltaTime);

// The distance of (X1, Z1) and (X2, Z2) in the horizontal plane.
float PlanarDistance(float X1, float Z1, float X2, float Z2);

}  // namespace zelvo
