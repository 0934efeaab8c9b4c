#include "engine/core/Zelvo3DDummyActor.h"

namespace zelvo {

bool TZelvo3D_DummyActorList::LoadMapBlock(const std::string& Text) {
  KeptBlocks.push_back(Text);
  return false;
}

}  // namespace zelvo
