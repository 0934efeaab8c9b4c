#pragma once
// The loaded meshes, one per file name, and the placed mesh instances.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/core/Zelvo3DMesh.h"
#include "engine/core/Zelvo3DMeshInfo.h"
#include "engine/core/Zelvo3DUtils.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;
class TZelvo3D_Textures;

class TZelvo3D_MeshList : public TObject {
public:
  explicit TZelvo3D_MeshList(const std::string& ABasePath) : BasePath(ABasePath) {}
  // Keeps the screen, the texture manager and the physics world.
  void Initialize(TOstrelScreen* AScreen, TZelvo3D_Textures* ATextures, void* APhysicsWorld);

  // Appends an empty mesh with a new identity and the name; returns the identity.
  int32_t AddMesh(const std::string& Name);
  // The index of the mesh of that name, loading and building it when there is none; -1 when it
  // cannot be loaded.
  int GetMesh(const std::string& FileName);
  // Loads BasePath + FileName as a new mesh without building it; its index, -1 when there is no
  // such file (logged once a name until the list is cleared). A mesh that fails half way is taken
  // out of the list and the error passed on.
  int LoadMesh(const std::string& FileName);
  // Last mesh of that exact name, -1 when none.
  int IndexOfMesh(const std::string& Name) const;
  // Last mesh of that identity, -1 when none.
  int IndexOfMeshID(int32_t ID) const;
  int MeshCount() const { return static_cast<int>(Meshes.size()); }

  // A new instance of a mesh file with a texture; returns its index.
  int AddMeshInfo(const std::string& Name, const std::string& Texture, const std::string& MeshFile);
  // A new instance read from an instance line; returns its index.
  int AddMeshInfoFromLine(const std::string& Line);
  int MeshInfoCount() const { return static_cast<int>(MeshInfos.size()); }
  // Last instance of that exact name, -1 when none.
  int IndexOfMeshInfo(const std::string& Name) const;
  // Last instance of that identity, -1 when none.
  int IndexOfMeshInfoID(int32_t ID) const;
  // Destroys the instance's body, frees it and closes the gap; an index outside the list does nothing.
  void DeleteMeshInfo(int Index);

  // Reads a "{?MESHLIST" block: every line but the first and the last is an instance line.
  void LoadMapBlock(std::string_view Text);
  // Deletes every instance, the last first, then clears and frees every mesh, the last first.
  void Clear();

  TOstrelScreen* Screen = nullptr;
  TZelvo3D_Textures* Textures = nullptr;
  std::string BasePath;
  void* PhysicsWorld = nullptr;
  std::vector<std::unique_ptr<TZelvo3D_Mesh>> Meshes;
  std::vector<std::unique_ptr<TZelvo3D_MeshInfo>> MeshInfos;

private:
  // Gives the instance a fresh identity, drawn while it still holds its old one.
  void GiveMeshInfoID(TZelvo3D_MeshInfo& Info);
  // Takes the last mesh out of the list.
  void DropLastMesh();
  int LoadTexture(const std::string& Name);
  void BindMeshInfo(TZelvo3D_MeshInfo& Info);

  TZelvo3D_IDSet FMeshIDs;
  TZelvo3D_IDSet FMeshInfoIDs;
  std::unordered_set<std::string> FMissing;  // mesh files found missing since the last clear
};

}  // namespace zelvo
