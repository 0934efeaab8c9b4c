/*
 * Holds the map's lightmapped objects in a vector, with an identity set that hands each new object
 * an identity. The mesh list is owned here and shares the screen and texture manager given to
 * Initialize. After loading, texture names are turned into indices through the texture manager.
 */
#include "engine/core/Zelvo3DGeometry.h"

#include "engine/core/Zelvo3DTextures.h"

namespace zelvo {

TZelvo3D_Geometry::TZelvo3D_Geometry(const std::string& BasePath)
    : MeshList(std::make_unique<TZelvo3D_MeshList>(BasePath)) {}

void TZelvo3D_Geometry::Initialize(TOstrelScreen* AScreen, TZelvo3D_Textures* ATextures, void* PhysicsWorld) {
  Screen = AScreen;
  Textures = ATextures;
  MeshList->Initialize(AScreen, ATextures, PhysicsWorld);
}

int32_t TZelvo3D_Geometry::AddObject(const std::string& Name) {
  // The identity is recorded in the set only after the object has been appended.
  const int32_t ID = FObjectIDs.DrawFree();
  Objects.push_back(std::make_unique<TZelvo3D_Object>(ID, true));
  FObjectIDs.Add(ID);
  Objects.back()->Name = Name;
  return ID;
}

int TZelvo3D_Geometry::IndexOfObjectID(int32_t ID) const { return IndexOfID(Objects, ID); }

void TZelvo3D_Geometry::LoadMapBlock(std::string_view Text) {
  // The new object is the last entry, and IndexOfObjectID returns the last entry with that
  // identity.
  const int Index = IndexOfObjectID(AddObject(""));
  TZelvo3D_Object& Object = *Objects[static_cast<size_t>(Index)];
  // A half-read object would still reach the lightmapper and the physics, which read its lists.
  try {
    Object.LoadFromBlock(Text, "{?OBJECT");
  } catch (...) {
    // The identity and the entry are both removed before the error goes on, so the object count is
    // the same as before the block.
    FObjectIDs.Remove(Object.GetID());
    Objects.erase(Objects.begin() + Index);
    throw;
  }
  // Build runs only for a block that was read without raising.
  Object.Build(Screen);
}

void TZelvo3D_Geometry::ResolveTextures() {
  for (const std::unique_ptr<TZelvo3D_Object>& Object : Objects) {
    Object->TextureIndex = LoadTexture(Object->TextureName);
    Object->LightmapIndex = LoadTexture(Object->LightmapName);
  }
  for (const std::unique_ptr<TZelvo3D_MeshInfo>& Info : MeshList->MeshInfos) Info->TextureIndex = LoadTexture(Info->Texture);
}

void TZelvo3D_Geometry::Clear() {
  for (auto Object = Objects.rbegin(); Object != Objects.rend(); ++Object) (*Object)->Clear();
  Objects.clear();
  FObjectIDs.Clear();
  MeshList->Clear();
}

// Returns -1 for every name when Initialize gave no texture manager.
int TZelvo3D_Geometry::LoadTexture(const std::string& Name) { return Textures ? Textures->LoadTexture(Name) : -1; }

}  // namespace zelvo
