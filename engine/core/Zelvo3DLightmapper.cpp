#include "engine/core/Zelvo3DLightmapper.h"

namespace zelvo {

void TZelvo3D_Lightmapper::Initialize(TZelvo3D_Lights* ALights, TZelvo3D_Geometry* AGeometry, TOstrelScreen* AScreen,
                                      TZelvo3D_Textures* ATextures) {
  Lights = ALights;
  Geometry = AGeometry;
  Screen = AScreen;
  Textures = ATextures;
}

void TZelvo3D_Lightmapper::Build() {}

}  // namespace zelvo
