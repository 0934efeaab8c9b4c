/*
 * Checks the engine's vertex records byte by byte, the format table that InitVertexFormats fills
 * with codes and strides, and FaceNormal against a cross product built by hand.
 */
#include "engine/core/Zelvo3DVertexDefs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace zelvo {
namespace {

TEST(VertexFormats, RecordsHoldTheirFieldsInOrder) {
  // MakeLitVertex takes the colour first, then the position and the texture coordinates. Copied
  // into nine floats, the record shows position at floats 0 to 2, the normal at floats 3 to 5, the
  // colour at byte 24 (float 6), and U and V at floats 7 and 8.
  const TZelvo3D_LitVertex Lit = MakeLitVertex(0xFF102030, 1, 2, 3, 0.5f, 0.25f);
  float LitFloats[9];
  std::memcpy(LitFloats, &Lit, sizeof Lit);
  EXPECT_EQ(LitFloats[0], 1);
  EXPECT_EQ(LitFloats[2], 3);
  EXPECT_EQ(LitFloats[3], 0);  // the normal is for the caller
  uint32_t Colour;
  std::memcpy(&Colour, reinterpret_cast<const char*>(&Lit) + 24, 4);
  EXPECT_EQ(Colour, 0xFF102030u);
  EXPECT_EQ(LitFloats[7], 0.5f);
  EXPECT_EQ(LitFloats[8], 0.25f);

  const TZelvo3D_LightmapVertex Mapped = MakeLightmapVertex(7, 1, 2, 3, 4, 5, 6, 8);
  EXPECT_EQ(Mapped.Colour, 7u);
  EXPECT_EQ(Mapped.U, 4);
  EXPECT_EQ(Mapped.LV, 8);

  const TZelvo3D_ScreenVertex Screen = MakeScreenVertex(9, 640, 480, 1, 0);
  EXPECT_EQ(Screen.X, 640);
  EXPECT_EQ(Screen.Z, 1.0f);
  EXPECT_EQ(Screen.RHW, 1.0f);
  EXPECT_EQ(Screen.Colour, 9u);
}

TEST(VertexFormats, TableOfCodes) {
  // The table is filled by this call, so it must run before any entry is read.
  InitVertexFormats();
  EXPECT_EQ(Zelvo3D_VertexFormats[0].FVF, FVF_LITVERTEX);
  EXPECT_EQ(Zelvo3D_VertexFormats[0].Stride, sizeof(TZelvo3D_LitVertex));
  EXPECT_EQ(Zelvo3D_VertexFormats[1].FVF, FVF_LIGHTMAPVERTEX);
  EXPECT_EQ(Zelvo3D_VertexFormats[1].Stride, sizeof(TZelvo3D_LightmapVertex));
  EXPECT_EQ(Zelvo3D_VertexFormats[2].FVF, 0x342u);
  EXPECT_EQ(Zelvo3D_VertexFormats[2].Stride, 40u);
  EXPECT_EQ(Zelvo3D_VertexFormats[3].FVF, 0x302u);
}

TEST(VertexFormats, FaceNormalIsTwiceTheAreaLong) {
  // Corners passed as the object builder does: A = p2, B = p1, C = p0.
  const TZelvo3D_Vector P0{0, 0, 0}, P1{0, 0, 2}, P2{3, 0, 0};
  // Worked example: P0 - P2 = (-3,0,0) and P1 - P2 = (-3,0,2), whose cross product is (0, 0*(-3) -
  // (-3)*2, 0) = (0,6,0). Its length of 6 is twice the triangle's area of 3.
  const TZelvo3D_Vector N = FaceNormal(P2, P1, P0);
  EXPECT_EQ(N, VectorCross(VectorSubtract(P0, P2), VectorSubtract(P1, P2)));
  EXPECT_FLOAT_EQ(std::sqrt(VectorDot(N, N)), 2 * (0.5f * 3 * 2));
  EXPECT_FLOAT_EQ(N.y, 6);  // upward for this winding
  // Two equal corners make one edge zero, and the result is then the zero vector.
  EXPECT_EQ(FaceNormal(P0, P0, P2), TZelvo3D_Vector{});
}

}  // namespace
}  // namespace zelvo
