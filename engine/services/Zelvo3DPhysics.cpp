#include "engine/services/Zelvo3DPhysics.h"

namespace zelvo {

void TZelvo3D_Physics::Initialize(TZelvo3D_Geometry* AGeometry, TZelvo3D_TerrainEngine* ATerrain) {
  Geometry = AGeometry;
  TerrainEngine = ATerrain;
}

void TZelvo3D_Physics::BuildStaticWorld() {}

void TZelvo3D_Physics::Update(float) {}

void TZelvo3D_Physics::Reset() {}

void TZelvo3D_Physics::CreateBody(TZelvo3D_MeshInfo*) {}

void TZelvo3D_Physics::DestroyBody(TZelvo3D_MeshInfo*) {}

}  // namespace zelvo
