#pragma once
// Dummies: named points of the scene with free-text variables.
#include <string>
#include <vector>

#include "platform/os/Classes.h"

namespace zelvo {

// The dummy list. Dummies are not built yet: a "{?DUMMYS" block is kept as handed over.
class TZelvo3D_DummyActorList : public TObject {
public:
  TZelvo3D_DummyActorList() = default;
  // Forgets the kept blocks.
  void Clear() { KeptBlocks.clear(); }
  // Appends the block to KeptBlocks; false, as no dummy is read.
  bool LoadMapBlock(const std::string& Text);

  std::vector<std::string> KeptBlocks;
};

}  // namespace zelvo
