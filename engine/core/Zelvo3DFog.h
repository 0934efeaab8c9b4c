#pragma once
// The scene's linear range fog.
#include <string>
#include <vector>

#include "platform/os/Classes.h"

namespace zelvo {

// The fog. Its device states are not built yet: a "{?FOG" block is kept as handed over, and the
// reset to defaults and the apply do nothing.
class TZelvo3D_Fog : public TObject {
public:
  TZelvo3D_Fog() = default;
  // Appends the block to KeptBlocks.
  void LoadMapBlock(const std::string& Text) { KeptBlocks.push_back(Text); }
  // Back to the default fog; forgets the kept blocks.
  void Reset() { KeptBlocks.clear(); }
  // Sets the fog on the device again; does nothing yet.
  void Apply();

  std::vector<std::string> KeptBlocks;
};

}  // namespace zelvo
