/*
 * Gives the size of the Models container and empties it.
 */
#include "engine/core/Zelvo3DModels.h"

namespace zelvo {

int TZelvo3D_ModelList::Count() const { return static_cast<int>(Models.size()); }

void TZelvo3D_ModelList::Clear() { Models.clear(); }

}  // namespace zelvo
