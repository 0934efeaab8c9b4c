/*
 * Turns a mesh file into levels of detail. The whole file is read into memory and split into
 * lines; each "distance=" line appends a level, and each "{?MESH" ... "END}" block is handed to
 * the newest level's object. Every level's radius is then computed from its positions, and PickLOD
 * chooses among the levels by camera distance.
 */
#include "engine/core/Zelvo3DMesh.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/core/Zelvo3DLog.h"
#include "engine/core/Zelvo3DUtils.h"
#include "platform/os/Files.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

namespace {

const std::string MeshHeader = "{?MESH";
const std::string BlockEnd = "END}";

}  // namespace

int TZelvo3D_Mesh::AddLOD(float Distance) {
  TZelvo3D_MeshLOD LOD;
  LOD.Object = std::make_unique<TZelvo3D_Object>(ID, false);
  LOD.Distance = Distance;
  LODs.push_back(std::move(LOD));
  return LODCount() - 1;
}

bool TZelvo3D_Mesh::LoadFromFile(const std::string& Folder, const std::string& FileName) {
  const std::string Path = DataFile(Folder, FileName);
  if (!FileExists(Path)) return false;
  std::ifstream File(ResolvePath(Path), std::ios::binary);
  std::stringstream Text;
  Text << File.rdbuf();
  if (!File) {
    if (Zelvo3DLogForm) Zelvo3DLogForm->Error("Unable to read mesh file " + FileName);
    return false;
  }
  ReadLines(SplitTextLines(Text.str()), FileName);
  Name = FileName;
  if (Zelvo3DLogForm) {
    Zelvo3DLogForm->Debug("Mesh loaded " + FileName);
    if (LODs.empty()) Zelvo3DLogForm->Error("Mesh file " + FileName + " has no \"distance=\" line: nothing to draw");
  }
  CalcLODRadii();
  return true;
}

void TZelvo3D_Mesh::ReadLines(const std::vector<std::string>& Lines, const std::string& FileName) {
  std::vector<std::string_view> Block;
  size_t BlockStart = 0;
  bool Collecting = false;
  for (size_t I = 0; I < Lines.size(); ++I) {
    const std::string& Line = Lines[I];
    // Matched case-insensitively and checked even inside a block, so such a line there still
    // appends a level, and the block then goes to that newer level.
    if (LowerCase(Line).starts_with("distance=")) {
      try {
        // Skips the 9 characters of "distance="; the line number in the error counts from 1.
        AddLOD(FixedStrToFloat(Line.substr(9)));
      } catch (const Exception& E) {
        throw EConvertError(FileName + ", line " + IntToStr(static_cast<int64_t>(I) + 1) + ": " + E.Message());
      }
    }
    if (Line == MeshHeader && !Collecting) {
      Collecting = true;
      BlockStart = I;
    }
    if (!Collecting) continue;
    // Block holds views into Lines, which outlives it; the header and END} lines are included.
    Block.push_back(Line);
    if (Line != BlockEnd) continue;
    // A block before the first level has nowhere to go.
    if (!LODs.empty())
      LODs.back().Object->LoadFromLines(Block, MeshHeader, FileName, static_cast<int>(BlockStart) + 1);
    Block.clear();
    Collecting = false;
  }
  // A file cut short keeps the levels it finished; the one it ends inside is dropped, and said so.
  if (Collecting && Zelvo3DLogForm)
    Zelvo3DLogForm->Error("Mesh file " + FileName + " ends inside block " + MeshHeader.substr(2) + " at line " +
                          IntToStr(static_cast<int64_t>(BlockStart) + 1) + ": that block is dropped");
}

void TZelvo3D_Mesh::CalcLODRadii() {
  for (TZelvo3D_MeshLOD& LOD : LODs) {
    LOD.Radius = 1.0f;
    const std::vector<TZelvo3D_Vector>& Positions = LOD.Object->Positions;
    // The radius starts at 1, so position 0 and nearer vertices never shrink it: positions (0,0,0)
    // and (3,4,0) give 5, and a single position gives 1.
    for (size_t I = 1; I < Positions.size(); ++I)
      LOD.Radius = std::max(LOD.Radius, VectorDistance(Positions[I], TZelvo3D_Vector{}));
  }
}

int TZelvo3D_Mesh::PickLOD(float Distance) const {
  int Index = LODCount() - 1;
  while (Index > 0 && Distance < LODs[static_cast<size_t>(Index)].Distance) --Index;
  return Index;
}

}  // namespace zelvo
