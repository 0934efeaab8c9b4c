#include "engine/core/Zelvo3DShader.h"

namespace zelvo {

void TZelvo3D_ShaderList::Clear() {}

int TZelvo3D_ShaderList::LoadShader(const std::string&) { return -1; }

}  // namespace zelvo
