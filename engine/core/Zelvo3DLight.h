#pragma once
// The scene's lights.
#include <string>
#include <vector>

#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;

// The light list. Lights are not built yet: a "{?LIGHTS" block is kept as handed over.
class TZelvo3D_Lights : public TObject {
public:
  TZelvo3D_Lights() = default;
  // Keeps the screen.
  void SetScreen(TOstrelScreen* AScreen) { Screen = AScreen; }
  // Forgets the kept blocks.
  void Clear() { KeptBlocks.clear(); }
  // Appends the block to KeptBlocks; false, as no light is read.
  bool LoadMapBlock(const std::string& Text);

  TOstrelScreen* Screen = nullptr;
  std::vector<std::string> KeptBlocks;
};

}  // namespace zelvo
