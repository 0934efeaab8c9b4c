#pragma once
// Trigger spheres that start scripts.
#include <string>
#include <vector>

#include "platform/os/Classes.h"

namespace zelvo {

class TZelvo3D_ScriptList;

// The trigger list. Triggers are not built yet: a "{?TRIGGERS" block is kept as handed over.
class TZelvo3D_TriggerList : public TObject {
public:
  TZelvo3D_TriggerList() = default;
  // Keeps the script list whose scripts the triggers start.
  void SetScriptList(TZelvo3D_ScriptList* AScripts) { ScriptList = AScripts; }
  // Forgets the kept blocks.
  void Clear() { KeptBlocks.clear(); }
  // Appends the block to KeptBlocks; false, as no trigger is read.
  bool LoadMapBlock(const std::string& Text);

  TZelvo3D_ScriptList* ScriptList = nullptr;
  std::vector<std::string> KeptBlocks;
};

}  // namespace zelvo
