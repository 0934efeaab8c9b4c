/*
 * Exports on mesh instances, the TZelvo3D_MeshInfo objects that the geometry's mesh list owns
 * through MeshInfos. A handle is the address of one instance, and InstanceOf casts it back without
 * a lookup. Creation and deletion grow or search the list by index. The setters and getters copy
 * fields between the host's arguments and the instance, and the physics exports switch a body on
 * or off and copy the collision parameters. Each export first checks LibraryRunning or GateOpen,
 * and the forms that take a handle also refuse a nil handle.
 */
#include "engine/api/EngineMeshFunctions.h"

#include <string>

#include "engine/api/EngineForm.h"
#include "engine/core/Zelvo3DEngine.h"
#include "engine/core/Zelvo3DGeometry.h"
#include "engine/core/Zelvo3DMeshInfo.h"
#include "engine/core/Zelvo3DMeshList.h"
#include "engine/core/Zelvo3DTextures.h"

namespace zelvo {

namespace {

TZelvo3D_MeshList& Meshes() { return *Zelvo3D_Engine->Geometry->MeshList; }

// Index must lie within MeshInfos. The callers pass an index taken from the list itself: from
// IndexOfMeshInfo after the -1 check, from AddMeshInfo, or from a loop below MeshInfoCount.
TZelvo3D_MeshInfo* InstanceAt(int Index) { return Meshes().MeshInfos[static_cast<size_t>(Index)].get(); }

TZelvo3D_MeshInfo& InstanceOf(TZelvo3DHandle Handle) { return *static_cast<TZelvo3D_MeshInfo*>(Handle); }

}  // namespace

TZelvo3DHandle Zelvo3DMeshGetByName(TZelvo3DShortText Name) {
  const std::string AName = ShortToString(Name);
  if (!LibraryRunning()) return nullptr;
  const int Index = Meshes().IndexOfMeshInfo(AName);
  // A -1 from IndexOfMeshInfo means no instance has that name, and it becomes a nil handle.
  return Index == -1 ? nullptr : InstanceAt(Index);
}

TZelvo3DHandle Zelvo3DMeshCreate(TZelvo3DShortText Name, TZelvo3DShortText MeshFile, TZelvo3DShortText Texture) {
  const std::string AName = ShortToString(Name);
  const std::string AMeshFile = ShortToString(MeshFile);
  const std::string ATexture = ShortToString(Texture);
  if (!GateOpen()) return nullptr;
  // AddMeshInfo takes the texture before the mesh file, the reverse of this export's argument
  // order; the index it returns becomes the handle.
  return InstanceAt(Meshes().AddMeshInfo(AName, ATexture, AMeshFile));
}

void Zelvo3DMeshDelete(TZelvo3DHandle Handle) {
  if (!GateOpen() || !Handle) return;
  // Instances are matched by address, not by name, so an unknown handle deletes nothing.
  for (int I = 0; I < Meshes().MeshInfoCount(); ++I) {
    if (InstanceAt(I) == Handle) {
      Meshes().DeleteMeshInfo(I);
      return;
    }
  }
}

void Zelvo3DMeshSetPosition(TZelvo3DHandle Handle, float X, float Y, float Z) {
  if (GateOpen(Handle)) InstanceOf(Handle).Position = MakeVector(X, Y, Z);
}

void Zelvo3DMeshGetPosition(TZelvo3DHandle Handle, float* X, float* Y, float* Z) {
  if (LibraryRunning(Handle)) SplitVector(InstanceOf(Handle).Position, *X, *Y, *Z);
}

void Zelvo3DMeshSetRotation(TZelvo3DHandle Handle, float X, float Y, float Z) {
  if (GateOpen(Handle)) InstanceOf(Handle).Rotation = MakeVector(X, Y, Z);
}

void Zelvo3DMeshGetRotation(TZelvo3DHandle Handle, float* X, float* Y, float* Z) {
  if (LibraryRunning(Handle)) SplitVector(InstanceOf(Handle).Rotation, *X, *Y, *Z);
}

void Zelvo3DMeshSetScale(TZelvo3DHandle Handle, float X, float Y, float Z) {
  if (LibraryRunning(Handle)) InstanceOf(Handle).Scale = MakeVector(X, Y, Z);
}

void Zelvo3DMeshGetScale(TZelvo3DHandle Handle, float* X, float* Y, float* Z) {
  if (GateOpen(Handle)) SplitVector(InstanceOf(Handle).Scale, *X, *Y, *Z);
}

void Zelvo3DMeshSetTexture(TZelvo3DHandle Handle, TZelvo3DShortText Texture) {
  const std::string ATexture = ShortToString(Texture);
  if (!GateOpen(Handle)) return;
  TZelvo3D_MeshInfo& Instance = InstanceOf(Handle);
  Instance.Texture = ATexture;
  // Both the texture name and the index LoadTexture returns for it are stored on the instance.
  Instance.TextureIndex = Zelvo3D_Engine->Textures->LoadTexture(ATexture);
}

void Zelvo3DMeshGetTexture(TZelvo3DHandle Handle, uint8_t* Buffer, int32_t MaxLength) {
  if (LibraryRunning(Handle)) WriteShortText(Buffer, MaxLength, InstanceOf(Handle).Texture);
}

void Zelvo3DMeshSetVisible(TZelvo3DHandle Handle, TZelvo3DBool Visible) {
  if (GateOpen(Handle)) InstanceOf(Handle).Visible = BoolArg(Visible);
}

void Zelvo3DMeshGetVisible(TZelvo3DHandle Handle, uint8_t* Visible) {
  if (LibraryRunning(Handle)) *Visible = InstanceOf(Handle).Visible ? 1 : 0;
}

void Zelvo3DMeshSetPhysicsEnabled(TZelvo3DHandle Handle, TZelvo3DBool Enabled) {
  if (!LibraryRunning(Handle)) return;
  // Physics is switched through EnablePhysics and DisablePhysics, and Zelvo3DMeshGetPhysicsEnabled
  // reports it by whether Body is set.
  if (BoolArg(Enabled)) InstanceOf(Handle).EnablePhysics();
  else InstanceOf(Handle).DisablePhysics();
}

void Zelvo3DMeshGetPhysicsEnabled(TZelvo3DHandle Handle, uint8_t* Enabled) {
  if (LibraryRunning(Handle)) *Enabled = InstanceOf(Handle).Body ? 1 : 0;
}

void Zelvo3DMeshSetPhysicsData(TZelvo3DHandle Handle, TZelvo3D_PhysicsData Data) {
  if (!LibraryRunning(Handle)) return;
  TZelvo3D_MeshInfo& Instance = InstanceOf(Handle);
  Instance.Mass = Data.Mass;
  // Any non-zero FixedPos means fixed; reading it back writes exactly 1 or 0.
  Instance.FixedPos = Data.FixedPos != 0;
  Instance.ColType = Data.ColType;
  // The shape values go into the instance's Collision record, while Mass, FixedPos and ColType
  // stay on the instance itself.
  Instance.Collision.PyX = Data.PyX;
  Instance.Collision.PyY = Data.PyY;
  Instance.Collision.PyZ = Data.PyZ;
  Instance.Collision.PyParam2 = Data.PyParam2;
  Instance.Collision.PyParam3 = Data.PyParam3;
}

void Zelvo3DMeshGetPhysicsData(TZelvo3DHandle Handle, TZelvo3D_PhysicsData* Data) {
  if (!LibraryRunning(Handle)) return;
  const TZelvo3D_MeshInfo& Instance = InstanceOf(Handle);
  Data->Mass = Instance.Mass;
  Data->FixedPos = Instance.FixedPos ? 1 : 0;
  Data->ColType = Instance.ColType;
  Data->PyX = Instance.Collision.PyX;
  Data->PyY = Instance.Collision.PyY;
  Data->PyZ = Instance.Collision.PyZ;
  Data->PyParam2 = Instance.Collision.PyParam2;
  Data->PyParam3 = Instance.Collision.PyParam3;
}

void Zelvo3DMeshForEach(TZelvo3DForEachCallback Callback) {
  if (!LibraryRunning()) return;
  // Same backward walk as the lights: the count is read again at each step, so a callback that
  // deletes instances does not make the walk index past the end.
  ForEachBackwards(
      Callback, [] { return Meshes().MeshInfoCount(); }, [](int I) { return InstanceAt(I); });
}

}  // namespace zelvo
