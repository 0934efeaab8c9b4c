#pragma once
// The map's static objects and the mesh list.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Zelvo3DMeshList.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;
class TZelvo3D_Textures;

// The geometry. Reading static objects is not built yet: an "{?OBJECT" block is kept as handed
// over, and resolving texture names does nothing.
class TZelvo3D_Geometry : public TObject {
public:
  // Makes the mesh list with the same data folder.
  explicit TZelvo3D_Geometry(const std::string& BasePath);
  // Keeps the screen and the texture manager and initialises the mesh list.
  void Initialize(TOstrelScreen* AScreen, TZelvo3D_Textures* ATextures, void* PhysicsWorld);
  // Appends the block to KeptBlocks.
  void LoadMapBlock(const std::string& Text) { KeptBlocks.push_back(Text); }
  // Looks up the textures that objects and instances name; does nothing yet.
  void ResolveTextures();
  // Forgets the kept blocks, then clears the mesh list.
  void Clear();

  TOstrelScreen* Screen = nullptr;
  TZelvo3D_Textures* Textures = nullptr;
  std::unique_ptr<TZelvo3D_MeshList> MeshList;
  std::vector<std::string> KeptBlocks;
};

}  // namespace zelvo
