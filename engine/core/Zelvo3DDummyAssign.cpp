#include "engine/core/Zelvo3DDummyAssign.h"

namespace zelvo {

void AssignDummyClasses() {}

}  // namespace zelvo
