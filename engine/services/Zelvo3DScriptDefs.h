#pragma once
// The registry of the engine functions that one script may call.
#include <string>

#include "platform/os/Classes.h"

namespace zelvo {

class TScriptComponent;

// Registers the engine's functions with a script component while it compiles. The handlers act on
// the one engine object; a script that calls one while there is none ends with a run-time error.
class TZelvo3D_ScriptDefs : public TObject {
public:
  TZelvo3D_ScriptDefs() = default;
  // Remembers whose functions these are, then registers each engine function with Component by its
  // declaration text, in the order of the function table.
  void RegisterFunctions(TScriptComponent* Component, const std::string& AScriptName);

  std::string ScriptName;  // the owning script's name, for the lines scripts log
};

}  // namespace zelvo
