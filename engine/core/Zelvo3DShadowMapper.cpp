/*
 * Keeps the screen, the static geometry and the render object that the shadow mapper is given.
 */
#include "engine/core/Zelvo3DShadowMapper.h"

namespace zelvo {

void TZelvo3D_ShadowMapper::Initialize(TOstrelScreen* AScreen, TZelvo3D_Geometry* AGeometry, TZelvo3D_Render* ARender) {
  Screen = AScreen;
  Geometry = AGeometry;
  Render = ARender;
}

}  // namespace zelvo
