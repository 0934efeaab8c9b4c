#pragma once
// The lightmapper: bakes the lights into one lightmap texture per static object after a map load.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Zelvo3DOccluders.h"
#include "engine/core/Zelvo3DUtils.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelPrimitives;
class TOstrelScreen;
class TZelvo3D_Geometry;
class TZelvo3D_Lights;
class TZelvo3D_StaticTexture;
class TZelvo3D_Textures;
struct TZelvo3D_Triangle;

// The working record of one baked triangle.
struct TZelvo3D_LightmapTriangle {
  int32_t ObjectIndex = 0;
  int32_t TriangleIndex = 0;
  int32_t Axis = 3;  // dominant axis of the normal: 1 x, 2 y, 3 z
  float MinU = 0, MaxU = 0, MinV = 0, MaxV = 0;
  float U[3] = {}, V[3] = {};
  TZelvo3D_Vector P0{}, P1{}, P2{};
  TZelvo3D_Vector Normal{};
  // The plane's point over (MinU, MinV) and its steps to (MaxU, MinV) and (MinU, MaxV).
  TZelvo3D_Vector O{}, EdgeU{}, EdgeV{};
  // No plane or no extent to spread the cell over: its texels keep the ambient value.
  bool Degenerate = false;
};

class TZelvo3D_Lightmapper : public TObject {
public:
  // Makes Primitives with AOwner (the engine window) as its owner.
  explicit TZelvo3D_Lightmapper(TComponent* AOwner);
  ~TZelvo3D_Lightmapper() override;
  // Keeps the lights, the geometry, the screen and the texture manager; gives Primitives the screen.
  void Initialize(TZelvo3D_Lights* ALights, TZelvo3D_Geometry* AGeometry, TOstrelScreen* AScreen,
                  TZelvo3D_Textures* ATextures);
  // Bakes every static object's lightmap "*LightMaps\<n>" and rebuilds its vertex buffer.
  void Build();

  // The cell grid for TriangleCount cells of TexelSize texels; false when it exceeds the limit.
  bool GridSize(int32_t& W, int32_t& H, int32_t TriangleCount) const;
  // Appends a working record; its index.
  int AddWork(int32_t ObjectIndex, int32_t TriangleIndex);
  // Normal, dominant axis and the corners' coordinates in the projected box.
  void PrepareTriangle(TZelvo3D_LightmapTriangle& Record) const;
  void TriangleNormal(TZelvo3D_LightmapTriangle& Record) const;
  // Lights the triangle's cell at (X, Y) of Texture's level 0.
  void BakeTriangle(TZelvo3D_LightmapTriangle& Record, TZelvo3D_StaticTexture* Texture, int32_t X, int32_t Y);
  // Whether a triangle of another static object lies between the light and Point.
  bool InShadow(const TZelvo3D_Vector& LightPosition, const TZelvo3D_Vector& Point, int32_t TriangleIndex,
                int32_t ObjectIndex) const;

  TZelvo3D_Geometry* Geometry = nullptr;
  TZelvo3D_Lights* Lights = nullptr;
  TZelvo3D_Textures* Textures = nullptr;
  TOstrelScreen* Screen = nullptr;
  float Progress = 0;
  bool Abort = false;
  int32_t TexelSize = 16;
  TOstrelPrimitives* Primitives = nullptr;
  std::vector<TZelvo3D_LightmapTriangle> Work;
  float AmbientR = 0, AmbientG = 0, AmbientB = 0;
  bool Shadows = true;
  int32_t DefaultTexelSize = 16;
  bool UseDefaultTexelSize = false;
  // Each triangle's cell is blurred BlurPasses + 1 times within itself once it is lit.
  bool Blur = true;
  int32_t BlurPasses = 1;
  // Threads that compute an object's texels; 0 takes one per processor. The texels are the same
  // whatever the number.
  int32_t ThreadCount = 0;

private:
  struct TBakeLight;
  struct TBakeSettings;
  class TCellWorkers;

  // Bakes the object's triangles into the texture entry; false when the bake stops (Abort).
  bool BakeObject(int ObjectIndex, int TextureIndex, int32_t W, int32_t H);
  // The entry for a lightmap of that name: the one that holds the name, emptied, or a new one.
  int LightmapEntry(const std::string& Name);
  TZelvo3D_StaticTexture* StaticTextureAt(int Index) const;
  // BakeTriangle's plane and the record's O, EdgeU and EdgeV.
  void FramePlane(TZelvo3D_LightmapTriangle& Record) const;
  // The texels of one framed triangle's cell, Cell[j x TexelSize + i].
  static void LightCell(const TZelvo3D_LightmapTriangle& Record, const TBakeSettings& Settings,
                        const TZelvo3D_Occluders& Occluders, uint32_t* Cell);
  void WriteCell(const uint32_t* Cell, TZelvo3D_StaticTexture* Texture, int32_t X, int32_t Y) const;
  void SetLightmapCoordinates(const TZelvo3D_LightmapTriangle& Record, TZelvo3D_Triangle& Triangle, int32_t X,
                              int32_t Y, int32_t W, int32_t H) const;
  TBakeSettings SettingsNow() const;

  std::unique_ptr<TOstrelPrimitives> FOwnPrimitives;  // only without an owner
  TZelvo3D_Occluders FOccluders;
  int FOccluderObjects = -1;  // object count the occluders were built for
  bool FBaking = false;
};

}  // namespace zelvo
