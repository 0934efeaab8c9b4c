/*
 * Builds the three vertex layouts field by field and fills the published format table, which stays
 * all zero until InitVertexFormats runs.
 */
#include "engine/core/Zelvo3DVertexDefs.h"

namespace zelvo {

TZelvo3D_VertexFormat Zelvo3D_VertexFormats[4] = {};

TZelvo3D_LitVertex MakeLitVertex(uint32_t Colour, float X, float Y, float Z, float U, float V) {
  return TZelvo3D_LitVertex{X, Y, Z, 0, 0, 0, Colour, U, V};
}

TZelvo3D_LightmapVertex MakeLightmapVertex(uint32_t Colour, float X, float Y, float Z, float U, float V, float LU,
                                           float LV) {
  return TZelvo3D_LightmapVertex{X, Y, Z, Colour, U, V, LU, LV};
}

TZelvo3D_ScreenVertex MakeScreenVertex(uint32_t Colour, float X, float Y, float U, float V) {
  return TZelvo3D_ScreenVertex{X, Y, 1.0f, 1.0f, Colour, U, V};
}

// With A at the origin, B = (1,0,0) and C = (0,1,0), (0,1,0) x (1,0,0) gives (0,0,-1): length 1,
// twice the triangle's area of 0.5.
TZelvo3D_Vector FaceNormal(const TZelvo3D_Vector& A, const TZelvo3D_Vector& B, const TZelvo3D_Vector& C) {
  return VectorCross(VectorSubtract(C, A), VectorSubtract(B, A));
}

void InitVertexFormats() {
  Zelvo3D_VertexFormats[0] = {0x152, 36};
  Zelvo3D_VertexFormats[1] = {0x242, 32};
  Zelvo3D_VertexFormats[2] = {0x342, 40};
  Zelvo3D_VertexFormats[3] = {0x302, 0};
}

}  // namespace zelvo
