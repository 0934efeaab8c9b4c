#pragma once
// The terrains.
#include <string>
#include <vector>

#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;
class TZelvo3D_Lights;

// The terrain engine. Terrains are not built yet: a "{?TERRAIN" block is kept as handed over.
class TZelvo3D_TerrainEngine : public TObject {
public:
  TZelvo3D_TerrainEngine() = default;
  // Keeps the screen and the lights.
  void Initialize(TOstrelScreen* AScreen, TZelvo3D_Lights* ALights);
  // Forgets the kept blocks.
  void Clear() { KeptBlocks.clear(); }
  // Appends the block to KeptBlocks; false, as no terrain is read.
  bool LoadMapBlock(const std::string& Text);

  TOstrelScreen* Screen = nullptr;
  TZelvo3D_Lights* Lights = nullptr;
  std::vector<std::string> KeptBlocks;
};

}  // namespace zelvo
