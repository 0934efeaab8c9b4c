#include "engine/core/Zelvo3DShader.h"

namespace zelvo {

void TZelvo3D_ShaderList::Clear() {}

}  // namespace zelvo
