#pragma once
// Rigid-body physics of mesh instances over the static world of the map.
#include "platform/os/Classes.h"

namespace zelvo {

class TZelvo3D_Geometry;
class TZelvo3D_TerrainEngine;

// The physics object. The physics world is not built yet: there is no world, and stepping,
// resetting and building the static world do nothing.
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

  void* World = nullptr;
  TZelvo3D_Geometry* Geometry = nullptr;
  TZelvo3D_TerrainEngine* TerrainEngine = nullptr;
};

}  // namespace zelvo
