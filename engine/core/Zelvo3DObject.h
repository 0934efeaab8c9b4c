#pragma once
// Renderable geometry: positions and textured triangles with one vertex buffer built from them, read
// from the object blocks that mesh files and maps share.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Zelvo3DUtils.h"
#include "platform/gpu/Gpu.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;

// One corner: the position it uses, base texture and lightmap coordinates.
struct TZelvo3D_TriangleCorner {
  int32_t PositionIndex = 0;
  float U = 0;
  float V = 0;
  float LU = 0;
  float LV = 0;
};

struct TZelvo3D_Triangle {
  TZelvo3D_TriangleCorner Corners[3];
};

// The lines of a text, split at CR, LF or CR LF; a final break ends the last line.
std::vector<std::string> SplitTextLines(std::string_view Text);

class TZelvo3D_Object : public TObject {
public:
  TZelvo3D_Object(int32_t AID, bool ALightmapped);

  // Reads an object block that starts at a line equal to Header; appends, does not build. A
  // number that does not convert raises EConvertError naming the line.
  void LoadFromBlock(std::string_view Text, const std::string& Header);
  // The same for text already split into lines; the error names Source and the line, counting
  // Lines[0] as line FirstLine.
  void LoadFromLines(const std::vector<std::string_view>& Lines, const std::string& Header, const std::string& Source,
                     int FirstLine);
  // Makes the vertex buffer from Positions and Triangles on the screen's device; true on success.
  // A triangle with a corner that names no position is dropped from Triangles with a log line.
  bool Build(TOstrelScreen* Screen);
  // The same on a device; false without one.
  bool Build(gpu::TDevice* Device);
  // Renderable and built.
  bool IsDrawable() const { return Renderable && Built; }
  void AddPosition(float x, float y, float z);
  void AddTriangle(const TZelvo3D_TriangleCorner& A, const TZelvo3D_TriangleCorner& B,
                   const TZelvo3D_TriangleCorner& C);
  int32_t GetID() const { return ID; }
  void SetID(int32_t Value) { ID = Value; }
  // Triangles in the vertex buffer.
  int32_t TriangleCount() const { return FTriangleCount; }
  // Not built, cull mode, texture and colour back to their defaults.
  void Reset();
  // Empties Positions and Triangles, Reset, lets the vertex buffer go.
  void Clear();

  int32_t ID;
  bool Built = false;
  bool Lightmapped;
  std::string Name;
  bool Renderable = true;
  bool Collides = true;
  int32_t CullMode = 2;
  bool NoDepthTest = false;
  int32_t TextureIndex = -1;
  std::string TextureName;
  int32_t LightmapIndex = -1;
  std::string LightmapName;
  int32_t LightmapTexelSize = 16;
  uint32_t Colour = 0xFFFFFFFF;
  std::vector<TZelvo3D_Vector> Positions;
  std::vector<TZelvo3D_Triangle> Triangles;
  gpu::PVertexBuffer VertexBuffer;

private:
  // One line of a block: Header starts the reading, a line without "=" ends it; Number names the
  // line in the error of a value that does not convert.
  void ReadLine(std::string_view Line, const std::string& Header, bool& Reading, const std::string& Source,
                int64_t Number);
  void ApplyKey(std::string_view Key, std::string_view Value);
  void ReadCorners(std::string_view Value, bool Lightmap);
  void DropBrokenTriangles();
  bool FillBuffer(gpu::TDevice* Device);

  int32_t FTriangleCount = 0;
};

}  // namespace zelvo
