#include "engine/core/Zelvo3DCamera.h"

namespace zelvo {

void TZelvo3D_Camera::Apply(TOstrelScreen*) {}

void TZelvo3D_Camera::ApplyProjection(TOstrelScreen*) {}

void TZelvo3D_Camera::UpdateShake(float) {}

void TZelvo3D_CameraList::Update(float) {}

void TZelvo3D_CameraList::Clear() {}

}  // namespace zelvo
