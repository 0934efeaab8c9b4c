/*
 * Clear and the per-frame Update both have empty bodies here.
 */
#include "engine/core/Zelvo3DAttachList.h"

namespace zelvo {

void TZelvo3D_AttachList::Clear() {}

void TZelvo3D_AttachList::Update() {}

}  // namespace zelvo
