/*
 * Keeps one loaded mesh per file name and the instances placed from them. GetMesh looks a file up
 * by name before loading, so instances of a file share one mesh and its built objects. An instance
 * starts with identity 0, gets its mesh and texture indices, then a fresh identity, and is finally
 * bound to the mesh pointer it draws with. Two identity sets track the mesh and instance
 * identities in use.
 */
#include "engine/core/Zelvo3DMeshList.h"

#include "engine/core/Zelvo3DLog.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/core/Zelvo3DUtils.h"
#include "platform/os/Files.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

void TZelvo3D_MeshList::Initialize(TOstrelScreen* AScreen, TZelvo3D_Textures* ATextures, void* APhysicsWorld) {
  Screen = AScreen;
  Textures = ATextures;
  PhysicsWorld = APhysicsWorld;
}

int32_t TZelvo3D_MeshList::AddMesh(const std::string& Name) {
  const int32_t ID = FMeshIDs.DrawFree();
  Meshes.push_back(std::make_unique<TZelvo3D_Mesh>(ID));
  FMeshIDs.Add(ID);
  Meshes.back()->SetName(Name);
  return ID;
}

int TZelvo3D_MeshList::GetMesh(const std::string& FileName) {
  const int Found = IndexOfMesh(FileName);
  if (Found != -1) return Found;
  const int Index = LoadMesh(FileName);
  if (Index == -1) return -1;
  // Only a freshly loaded mesh is built here, once per level; a mesh found by name was built when
  // it was first loaded.
  for (TZelvo3D_MeshLOD& LOD : Meshes[static_cast<size_t>(Index)]->LODs) LOD.Object->Build(Screen);
  return Index;
}

int TZelvo3D_MeshList::LoadMesh(const std::string& FileName) {
  if (!FileExists(DataFile(BasePath, FileName))) {
    // Once a scene: every instance of a missing piece asks for it again. Named as the data names it.
    if (FMissing.insert(FileName).second) WriteLogParts("Error loading mesh ", FileName, ", No such file or directory");
    return -1;
  }
  AddMesh(FileName);
  const int Index = MeshCount() - 1;
  // Lookups by name would find a half-read mesh and draw it, so it goes whatever went wrong.
  bool Loaded = false;
  try {
    Loaded = Meshes.back()->LoadFromFile(BasePath, FileName);
  } catch (...) {
    DropLastMesh();
    throw;
  }
  if (!Loaded) {
    DropLastMesh();
    return -1;
  }
  return Index;
}

int TZelvo3D_MeshList::IndexOfMesh(const std::string& Name) const {
  for (int I = MeshCount() - 1; I >= 0; --I)
    if (Meshes[static_cast<size_t>(I)]->GetName() == Name) return I;
  return -1;
}

int TZelvo3D_MeshList::IndexOfMeshID(int32_t ID) const { return IndexOfID(Meshes, ID); }

int TZelvo3D_MeshList::AddMeshInfo(const std::string& Name, const std::string& Texture, const std::string& MeshFile) {
  MeshInfos.push_back(std::make_unique<TZelvo3D_MeshInfo>(Name, 0));
  // Identity 0 is held as a placeholder until GiveMeshInfoID swaps it for a fresh one.
  FMeshInfoIDs.Add(0);
  const int Index = MeshInfoCount() - 1;
  TZelvo3D_MeshInfo& Info = *MeshInfos.back();
  Info.MeshFile = MeshFile;
  Info.MeshIndex = -1;  // stays so when loading the mesh raises
  Info.MeshIndex = GetMesh(MeshFile);
  Info.Texture = Texture;
  Info.TextureIndex = LoadTexture(Texture);
  GiveMeshInfoID(Info);
  BindMeshInfo(Info);
  return Index;
}

int TZelvo3D_MeshList::AddMeshInfoFromLine(const std::string& Line) {
  // The random name is only a placeholder; a "mesh" key in the line replaces it.
  MeshInfos.push_back(std::make_unique<TZelvo3D_MeshInfo>("$Temp" + IntToStr(Random(9999)), 0));
  FMeshInfoIDs.Add(0);
  const int Index = MeshInfoCount() - 1;
  TZelvo3D_MeshInfo& Info = *MeshInfos.back();
  Info.MeshIndex = -1;  // stays so when reading the line or loading the mesh raises
  // Reading the line may already enable physics, before the mesh is bound.
  Info.LoadFromString(Line);
  Info.MeshIndex = GetMesh(Info.MeshFile);
  Info.TextureIndex = LoadTexture(Info.Texture);
  GiveMeshInfoID(Info);
  BindMeshInfo(Info);
  return Index;
}

int TZelvo3D_MeshList::IndexOfMeshInfo(const std::string& Name) const {
  for (int I = MeshInfoCount() - 1; I >= 0; --I)
    if (MeshInfos[static_cast<size_t>(I)]->GetName() == Name) return I;
  return -1;
}

int TZelvo3D_MeshList::IndexOfMeshInfoID(int32_t ID) const { return IndexOfID(MeshInfos, ID); }

void TZelvo3D_MeshList::DeleteMeshInfo(int Index) {
  if (Index < 0 || Index >= MeshInfoCount()) return;
  // The body goes first, because erase destroys the instance through its owning pointer.
  MeshInfos[static_cast<size_t>(Index)]->DisablePhysics();
  FMeshInfoIDs.Remove(MeshInfos[static_cast<size_t>(Index)]->GetID());
  MeshInfos.erase(MeshInfos.begin() + Index);
}

void TZelvo3D_MeshList::LoadMapBlock(std::string_view Text) {
  const std::vector<std::string_view> Lines = SplitLines(Text);
  std::string Line;  // one buffer for every line
  // Starting at 1 and stopping before the last line skips the header and closing line, so a block
  // of two lines or fewer adds nothing; blank lines are passed over.
  for (size_t I = 1; I + 1 < Lines.size(); ++I)
    if (!Lines[I].empty()) AddMeshInfoFromLine(Line.assign(Lines[I]));
}

void TZelvo3D_MeshList::Clear() {
  // Instances go first because they borrow pointers to the meshes freed below.
  for (int I = MeshInfoCount() - 1; I >= 0; --I) DeleteMeshInfo(I);
  for (auto Mesh = Meshes.rbegin(); Mesh != Meshes.rend(); ++Mesh)
    for (TZelvo3D_MeshLOD& LOD : (*Mesh)->LODs) LOD.Object->Clear();
  Meshes.clear();
  FMeshIDs.Clear();
  // Forgetting missing names lets the next scene log them again.
  FMissing.clear();
}

void TZelvo3D_MeshList::GiveMeshInfoID(TZelvo3D_MeshInfo& Info) {
  const int32_t ID = FMeshInfoIDs.DrawFree(9999999);
  FMeshInfoIDs.Remove(Info.GetID());
  FMeshInfoIDs.Add(ID);
  Info.SetID(ID);
}

void TZelvo3D_MeshList::DropLastMesh() {
  // Only called right after a failed load, when the mesh to drop is the last one added.
  FMeshIDs.Remove(Meshes.back()->GetID());
  Meshes.pop_back();
}

int TZelvo3D_MeshList::LoadTexture(const std::string& Name) { return Textures ? Textures->LoadTexture(Name) : -1; }

void TZelvo3D_MeshList::BindMeshInfo(TZelvo3D_MeshInfo& Info) {
  // An index of -1 leaves the mesh null, so Bind sets Bound false and IsVisible stays false; a
  // texture index outside the manager's range gives no texture.
  TZelvo3D_Mesh* Mesh = Info.MeshIndex == -1 ? nullptr : Meshes[static_cast<size_t>(Info.MeshIndex)].get();
  TZelvo3D_Texture* Texture = nullptr;
  if (Textures && Info.TextureIndex >= 0 && Info.TextureIndex < Textures->Count())
    Texture = Textures->Textures[static_cast<size_t>(Info.TextureIndex)].get();
  Info.Bind(Screen, Texture, Mesh);
}

}  // namespace zelvo
