#pragma once
// Matrix helpers behind the physics interface (not for engine code): a placed object's matrix
// split into the scale it is drawn with and the rigid pose a body moves with.
#include "platform/physics/Physics.h"

namespace zelvo::physics {

// A matrix as scale x rotation x translation; Rotation rows are orthonormal with determinant +1.
struct TRigidPose {
  float Rotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  TVector3 Scale{1, 1, 1};
  TVector3 Translation;
};

// Splits Matrix (its last column ignored); false when an element is not a finite number. Rows
// without length give the identity rotation; a mirroring matrix gets a negative z scale.
bool SplitMatrix(const TMatrix& Matrix, TRigidPose& Pose);
// Scale x rotation x translation.
TMatrix ComposeMatrix(const TRigidPose& Pose);

}  // namespace zelvo::physics
