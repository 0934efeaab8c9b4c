#pragma once
// A loaded mesh file: its levels of detail, each with its own object, switch distance and radius.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Zelvo3DObject.h"
#include "platform/os/Classes.h"

namespace zelvo {

struct TZelvo3D_MeshLOD {
  std::unique_ptr<TZelvo3D_Object> Object;  // lit, never lightmapped
  float Distance = 0;                        // camera distance from which this level is used
  float Radius = 0;                          // bounding radius about the mesh origin
};

class TZelvo3D_Mesh : public TObject {
public:
  explicit TZelvo3D_Mesh(int32_t AID) : ID(AID) {}

  void SetName(const std::string& Value) { Name = Value; }
  const std::string& GetName() const { return Name; }
  int32_t GetID() const { return ID; }
  int LODCount() const { return static_cast<int>(LODs.size()); }
  // Appends a level with a new object of the mesh's ID; returns its index.
  int AddLOD(float Distance);
  // Reads Folder + FileName as a mesh file without building it; false when there is no such file.
  // A number that does not convert raises EConvertError naming the file and line; a file that ends
  // inside a block logs the block, which is dropped.
  bool LoadFromFile(const std::string& Folder, const std::string& FileName);
  // Every level's radius: the farthest position from the origin, position 0 left out, at least 1.
  void CalcLODRadii();
  // The level to draw at a camera distance; -1 for a mesh without levels.
  int PickLOD(float Distance) const;

  std::string Name;
  int32_t ID;
  std::vector<TZelvo3D_MeshLOD> LODs;

private:
  void ReadLines(const std::vector<std::string>& Lines, const std::string& FileName);
};

}  // namespace zelvo
