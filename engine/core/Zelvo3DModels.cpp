#include "engine/core/Zelvo3DModels.h"

namespace zelvo {

int TZelvo3D_ModelList::Count() const { return 0; }

void TZelvo3D_ModelList::Clear() {}

}  // namespace zelvo
