#include "engine/services/Zelvo3DScripts.h"

namespace zelvo {

void TZelvo3D_ScriptList::Update(float) {}

void TZelvo3D_ScriptList::DeleteMapScripts(bool) { KeptBlocks.clear(); }

void TZelvo3D_ScriptList::StartMapScripts() {}

}  // namespace zelvo
