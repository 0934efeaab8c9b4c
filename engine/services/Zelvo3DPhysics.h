#pragma once
// Rigid-body physics of mesh instances over the static world of the map.
#include "platform/os/Classes.h"

namespace zelvo {

class TZelvo3D_Geometry;
class TZelvo3D_MeshInfo;
class TZelvo3D_TerrainEngine;

// The physics object. The physics world is not built yet: there is no world, no body is made,
// and stepping, resetting and building the static world do nothing.
class TZelvo3D_Physics : public TObject {
public:
  TZelvo3D_Physics() = default;
  // Keeps the geometry and the terrains.
  void Initialize(TZelvo3D_Geometry* AGeometry, TZelvo3D_TerrainEngine* ATerrain);
  // Builds the static collision world; does nothing yet.
  void BuildStaticWorld();
  // Steps the world; does nothing yet.
  void Update(float TimeStep);
  // Destroys every body and builds the static world again; does nothing yet.
  void Reset();
  // Makes the instance's body from its physics fields; makes none yet.
  void CreateBody(TZelvo3D_MeshInfo* Info);
  // Destroys the instance's body; there is none yet.
  void DestroyBody(TZelvo3D_MeshInfo* Info);

  void* World = nullptr;
  TZelvo3D_Geometry* Geometry = nullptr;
  TZelvo3D_TerrainEngine* TerrainEngine = nullptr;
};

}  // namespace zelvo
