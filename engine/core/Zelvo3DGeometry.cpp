#include "engine/core/Zelvo3DGeometry.h"

namespace zelvo {

TZelvo3D_Geometry::TZelvo3D_Geometry(const std::string& BasePath)
    : MeshList(std::make_unique<TZelvo3D_MeshList>(BasePath)) {}

void TZelvo3D_Geometry::Initialize(TOstrelScreen* AScreen, TZelvo3D_Textures* ATextures, void* PhysicsWorld) {
  Screen = AScreen;
  Textures = ATextures;
  MeshList->Initialize(AScreen, ATextures, PhysicsWorld);
}

void TZelvo3D_Geometry::ResolveTextures() {}

void TZelvo3D_Geometry::Clear() {
  KeptBlocks.clear();
  MeshList->Clear();
}

}  // namespace zelvo
