#include "engine/services/Zelvo3DScriptDefs.h"

#include "platform/script/Script.h"

namespace zelvo {

void TZelvo3D_ScriptDefs::RegisterFunctions(TScriptComponent*, const std::string& AScriptName) {
  ScriptName = AScriptName;
  // The engine's function library registers its declarations with the component here.
}

}  // namespace zelvo
