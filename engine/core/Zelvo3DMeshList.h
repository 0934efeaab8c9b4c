#pragma once
// The loaded meshes and the placed mesh instances.
#include <string>
#include <vector>

#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;
class TZelvo3D_Textures;

// The mesh list. Reading mesh-instance lines is not built yet: a "{?MESHLIST" block is kept as
// handed over.
class TZelvo3D_MeshList : public TObject {
public:
  explicit TZelvo3D_MeshList(const std::string& ABasePath) : BasePath(ABasePath) {}
  // Keeps the screen, the texture manager and the physics world.
  void Initialize(TOstrelScreen* AScreen, TZelvo3D_Textures* ATextures, void* APhysicsWorld);
  // Appends the block to KeptBlocks.
  void LoadMapBlock(const std::string& Text) { KeptBlocks.push_back(Text); }
  // Forgets the kept blocks.
  void Clear() { KeptBlocks.clear(); }

  TOstrelScreen* Screen = nullptr;
  TZelvo3D_Textures* Textures = nullptr;
  std::string BasePath;
  void* PhysicsWorld = nullptr;
  std::vector<std::string> KeptBlocks;
};

}  // namespace zelvo
