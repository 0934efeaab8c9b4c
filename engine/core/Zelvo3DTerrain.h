#pragma once
// Height-map terrains: a regular grid of cells over a rectangle, lit once from the scene's lights
// and drawn from one lightmapped vertex buffer with a base texture and optional splat layers.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Zelvo3DUtils.h"
#include "platform/gpu/Gpu.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;
class TZelvo3D_Lights;

// A splat layer: its file name and its index in the texture list (-1 when it could not be loaded).
struct TZelvo3D_TerrainTexture {
  int TextureIndex = -1;
  std::string Texture;
};

// One grid point: its height above the terrain's location and the light baked into it.
struct TZelvo3D_TerrainPoint {
  float Height = 0;
  uint32_t Colour = 0;
};

class TZelvo3D_Terrain : public TObject {
public:
  // Stores the sizes, cell counts clamped into 3..256, and gives every grid point height 0 and no
  // light. Length and Width are stored one larger than given.
  void SetSize(int ATotalX, int ATotalY, float ALength, float AWidth);
  // Appends a layer with this file name, loaded through the engine's texture list.
  void AddSplatTexture(const std::string& AName);
  // Bakes the lights into the grid points and fills the vertex buffer; false (and not built) when
  // there is no device or the buffer cannot be made.
  bool Build(TOstrelScreen* Screen, const TZelvo3D_Lights* Lights);
  // Not built any more, no heights, no vertex buffer.
  void Release();
  bool IsBuilt() const { return Built; }
  int GetTriangleCount() const { return TriangleCount; }
  // The entry of grid point (X, Z) in Heights; X runs 0..TotalX, Z 0..TotalY. Rows are TotalX entries
  // apart, so point (TotalX, Z) shares its entry with point (0, Z + 1): stored height maps rely on it.
  int HeightIndex(int X, int Z) const { return X + Z * TotalX; }
  // Where grid point (X, Z) lies in the world; a point outside the heights array lies at height 0.
  TZelvo3D_Vector PointPosition(int X, int Z) const;

  int TriangleCount = 0;
  bool Built = false;
  bool UseSplat = false;
  std::vector<TZelvo3D_TerrainTexture> SplatTextures;
  int32_t ID = 0;
  std::string Name;
  std::string Texture;
  int TextureIndex = -1;
  TZelvo3D_Vector Location;
  int TotalX = 0;
  int TotalY = 0;
  float Length = 0;
  float Width = 0;
  float TextureU = 0;
  float TextureV = 0;
  int HeightMultiplier = 0;
  std::vector<TZelvo3D_TerrainPoint> Heights;
  gpu::PVertexBuffer VertexBuffer;

private:
  void BakeLights(const TZelvo3D_Lights* Lights);
  bool FillVertexBuffer(gpu::TDevice& Device);
};

// The engine's terrains, in the order their blocks named them.
class TZelvo3D_TerrainEngine : public TObject {
public:
  // Keeps the screen and the lights the terrains are built with.
  void Initialize(TOstrelScreen* AScreen, TZelvo3D_Lights* ALights);
  // Appends a terrain of 32 x 32 cells over 2049 x 2049 units; returns its index.
  int Add(const std::string& AName);
  int Count() const { return static_cast<int>(Terrains.size()); }
  TZelvo3D_Terrain* Items(int Index) const { return Terrains.at(static_cast<size_t>(Index)).get(); }
  // Releases and frees every terrain.
  void Clear();
  // Reads a "{?TERRAIN" block; false when a line without "=" broke it off. Raises EConvertError for
  // a number that is none.
  bool LoadMapBlock(std::string_view Text);
  // The next number of a height-map value (a separator, then numbers each ended by Separator, the
  // last by ";"), read from ReadPos on; 0 and a logged line once the numbers have run out.
  float ReadHeight(const std::string& Text, char Separator);

  TOstrelScreen* Screen = nullptr;
  TZelvo3D_Lights* Lights = nullptr;
  int ReadPos = 1;  // 1-based
  std::vector<std::unique_ptr<TZelvo3D_Terrain>> Terrains;

private:
  void ApplyKey(TZelvo3D_Terrain& T, const std::string& Key, const std::string& Value, int& SplatKey);
  void ReadHeightMap(TZelvo3D_Terrain& T, const std::string& Value);
};

}  // namespace zelvo
