#include "engine/core/Zelvo3DMeshList.h"

namespace zelvo {

void TZelvo3D_MeshList::Initialize(TOstrelScreen* AScreen, TZelvo3D_Textures* ATextures, void* APhysicsWorld) {
  Screen = AScreen;
  Textures = ATextures;
  PhysicsWorld = APhysicsWorld;
}

}  // namespace zelvo
