#pragma once
// Meshes of the maps' scenery and of the capture debris, in the world's frame (y up).
#include <string>
#include <vector>

#include "Geometry.h"

namespace zelvo::datatools {

struct SceneryMesh {
  std::string File;  // path under the data folder, with "/"
  std::vector<Lod> Lods;
};

// A jagged chunk of about one unit across, flat-shaded.
Object DebrisChunk(uint64_t Seed);
// A long splinter, flat-shaded.
Object DebrisShard(uint64_t Seed);
// Every scenery mesh the maps place.
std::vector<SceneryMesh> SceneryMeshes();

}  // namespace zelvo::datatools
