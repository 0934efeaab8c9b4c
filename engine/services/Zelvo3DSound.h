#pragma once
// Sound emitters and the sound manager.
#include <string>
#include <vector>

#include "platform/os/Classes.h"

namespace zelvo {

// The sound manager. The sound component is not made yet: a "{?SOUNDS" block is kept as handed
// over, and loading and stopping sounds do nothing.
class TZelvo3D_Sound : public TObject {
public:
  TZelvo3D_Sound(TComponent* AOwner, const std::string& ADataPath) : Owner(AOwner), DataPath(ADataPath) {}
  // Makes the audio paths; does nothing yet.
  void Initialize();
  // Stops and frees every emitter; forgets the kept blocks.
  void Clear() { KeptBlocks.clear(); }
  // Appends the block to KeptBlocks; false, as no emitter is read.
  bool LoadMapBlock(const std::string& Text);
  // Loads the sound of every emitter; does nothing yet.
  void LoadAll();

  TComponent* Owner;
  std::string DataPath;
  std::vector<std::string> KeptBlocks;
};

}  // namespace zelvo
