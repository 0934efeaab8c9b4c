#pragma once
// The map's static, lightmapped objects and the mesh list.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Zelvo3DMeshList.h"
#include "engine/core/Zelvo3DObject.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;
class TZelvo3D_Textures;

class TZelvo3D_Geometry : public TObject {
public:
  // Makes the mesh list with the same data folder.
  explicit TZelvo3D_Geometry(const std::string& BasePath);
  // Keeps the screen and the texture manager and initialises the mesh list.
  void Initialize(TOstrelScreen* AScreen, TZelvo3D_Textures* ATextures, void* PhysicsWorld);
  // Appends a lightmapped object with a new identity and the name; returns the identity.
  int32_t AddObject(const std::string& Name);
  // Last object of that identity, -1 when none.
  int IndexOfObjectID(int32_t ID) const;
  int ObjectCount() const { return static_cast<int>(Objects.size()); }
  // Reads a "{?OBJECT" block into a new object and builds it. An object whose block raises is
  // taken out again and the error passed on.
  void LoadMapBlock(std::string_view Text);
  // After a map load: the texture and lightmap indices of every object and the texture index of
  // every mesh instance from their names.
  void ResolveTextures();
  // Clears and frees every object, the last first, then clears the mesh list.
  void Clear();

  TOstrelScreen* Screen = nullptr;
  TZelvo3D_Textures* Textures = nullptr;
  std::vector<std::unique_ptr<TZelvo3D_Object>> Objects;
  std::unique_ptr<TZelvo3D_MeshList> MeshList;

private:
  int LoadTexture(const std::string& Name);

  TZelvo3D_IDSet FObjectIDs;
};

}  // namespace zelvo
