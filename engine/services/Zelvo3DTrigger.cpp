#include "engine/services/Zelvo3DTrigger.h"

namespace zelvo {

bool TZelvo3D_TriggerList::LoadMapBlock(const std::string& Text) {
  KeptBlocks.push_back(Text);
  return false;
}

}  // namespace zelvo
