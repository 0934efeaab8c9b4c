#include "engine/core/Zelvo3DFog.h"

namespace zelvo {

void TZelvo3D_Fog::Apply() {}

}  // namespace zelvo
