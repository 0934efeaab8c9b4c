#pragma once
// The engine's three fixed-function vertex layouts, byte for byte as the device reads them.
#include <cstddef>
#include <cstdint>

#include "engine/core/Zelvo3DUtils.h"

namespace zelvo {

// Format codes: position, normal, diffuse, one texture set.
constexpr uint32_t FVF_LITVERTEX = 0x152;
// Position, diffuse, two texture sets.
constexpr uint32_t FVF_LIGHTMAPVERTEX = 0x242;
// Pre-transformed position, diffuse, one texture set.
constexpr uint32_t FVF_SCREENVERTEX = 0x144;

// Lit vertex (36 bytes): position, normal, ARGB colour, texture coordinates.
struct TZelvo3D_LitVertex {
  float X, Y, Z;
  float NX, NY, NZ;
  uint32_t Colour;
  float U, V;
};

// Lightmapped vertex (32 bytes): position, ARGB colour, base and lightmap coordinates.
struct TZelvo3D_LightmapVertex {
  float X, Y, Z;
  uint32_t Colour;
  float U, V;
  float LU, LV;
};

// Screen vertex (28 bytes): pixel position with Z and RHW 1, ARGB colour, texture coordinates.
struct TZelvo3D_ScreenVertex {
  float X, Y, Z, RHW;
  uint32_t Colour;
  float U, V;
};

static_assert(sizeof(TZelvo3D_LitVertex) == 36 && offsetof(TZelvo3D_LitVertex, Colour) == 24);
static_assert(sizeof(TZelvo3D_LightmapVertex) == 32 && offsetof(TZelvo3D_LightmapVertex, LU) == 24);
static_assert(sizeof(TZelvo3D_ScreenVertex) == 28 && offsetof(TZelvo3D_ScreenVertex, Colour) == 16);

// One entry of the published format table; Stride 0 where none is given.
struct TZelvo3D_VertexFormat {
  uint32_t FVF;
  uint32_t Stride;
};

// The format table that InitVertexFormats fills: $152/36, $242/32, $342/40 and $302.
extern TZelvo3D_VertexFormat Zelvo3D_VertexFormats[4];

// A lit vertex; the normal is left zero for the caller to write.
TZelvo3D_LitVertex MakeLitVertex(uint32_t Colour, float X, float Y, float Z, float U, float V);
// A lightmapped vertex.
TZelvo3D_LightmapVertex MakeLightmapVertex(uint32_t Colour, float X, float Y, float Z, float U, float V, float LU,
                                           float LV);
// A screen vertex with Z and RHW 1.
TZelvo3D_ScreenVertex MakeScreenVertex(uint32_t Colour, float X, float Y, float U, float V);
// (C - A) x (B - A), not normalised: twice the triangle's area long.
TZelvo3D_Vector FaceNormal(const TZelvo3D_Vector& A, const TZelvo3D_Vector& B, const TZelvo3D_Vector& C);
// Fills the format table; the engine constructor calls it once.
void InitVertexFormats();

}  // namespace zelvo
