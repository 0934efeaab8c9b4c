#pragma once
// The lightmapper: bakes the lights into the static objects' lightmaps.
#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;
class TZelvo3D_Geometry;
class TZelvo3D_Lights;
class TZelvo3D_Textures;

// The lightmapper. Baking is not built yet: Build does nothing.
class TZelvo3D_Lightmapper : public TObject {
public:
  explicit TZelvo3D_Lightmapper(TComponent* AOwner) : Owner(AOwner) {}
  // Keeps the lights, the geometry, the screen and the texture manager.
  void Initialize(TZelvo3D_Lights* ALights, TZelvo3D_Geometry* AGeometry, TOstrelScreen* AScreen,
                  TZelvo3D_Textures* ATextures);
  // Bakes every static object; does nothing yet.
  void Build();

  TComponent* Owner;
  TZelvo3D_Lights* Lights = nullptr;
  TZelvo3D_Geometry* Geometry = nullptr;
  TOstrelScreen* Screen = nullptr;
  TZelvo3D_Textures* Textures = nullptr;
};

}  // namespace zelvo
