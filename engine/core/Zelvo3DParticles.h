#pragma once
// The particle emitters.
#include <string>
#include <vector>

#include "platform/os/Classes.h"

namespace zelvo {

class TZelvo3D_MeshList;

// The particle engine. Emitters are not built yet: an "{?EMITTERS" block is kept as handed over
// and the frame update does nothing.
class TZelvo3D_ParticleEngine : public TObject {
public:
  TZelvo3D_ParticleEngine() = default;
  // Keeps the mesh list that mesh particles use.
  void SetMeshList(TZelvo3D_MeshList* AMeshList) { MeshList = AMeshList; }
  // Advances every emitter; does nothing yet.
  void Update(float DeltaTime);
  // Forgets the kept blocks.
  void Clear() { KeptBlocks.clear(); }
  // Appends the block to KeptBlocks; false, as no emitter is read.
  bool LoadMapBlock(const std::string& Text);

  TZelvo3D_MeshList* MeshList = nullptr;
  std::vector<std::string> KeptBlocks;
};

}  // namespace zelvo
