#include "engine/services/Zelvo3DNetwork.h"

namespace zelvo {

TZelvo3D_Network::TZelvo3D_Network() = default;

}  // namespace zelvo
