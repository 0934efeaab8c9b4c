#pragma once
// The shadow-volume builder of the render object. No scene pass asks for shadows, so it holds its
// buffer and its count and never builds a volume.
#include <cstdint>
#include <vector>

#include "engine/core/Zelvo3DUtils.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;
class TZelvo3D_Geometry;
class TZelvo3D_Render;

class TZelvo3D_ShadowMapper : public TObject {
public:
  static constexpr int MaxVertices = 32000;

  TZelvo3D_ShadowMapper() : Vertices(MaxVertices) {}
  // Keeps the screen, the static geometry and the render object.
  void Initialize(TOstrelScreen* AScreen, TZelvo3D_Geometry* AGeometry, TZelvo3D_Render* ARender);
  // Forgets the vertices of the last pass.
  void ResetVertexCount() { VertexCount = 0; }

  TOstrelScreen* Screen = nullptr;
  TZelvo3D_Geometry* Geometry = nullptr;
  TZelvo3D_Render* Render = nullptr;
  std::vector<TZelvo3D_Vector> Vertices;
  int32_t VertexCount = 0;
};

}  // namespace zelvo
