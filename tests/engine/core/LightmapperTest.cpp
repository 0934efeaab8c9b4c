#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "LightmapReference.h"
#include "tests/support/RenderFixture.h"
#include "engine/core/Zelvo3DGeometry.h"
#include "engine/core/Zelvo3DLight.h"
#include "engine/core/Zelvo3DLightmapper.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/ostrel/OstrelUtils.h"

namespace zelvo::test {
namespace {

class LightmapperTest : public RenderTest {
protected:
  TZelvo3D_Engine& Baker() {
    TZelvo3D_Engine& E = Started();
    E.Lightmapper->Blur = false;
    return E;
  }
  static TZelvo3D_Object& NewObject(TZelvo3D_Engine& E) {
    E.Geometry->AddObject("");
    return *E.Geometry->Objects.back();
  }
  static TZelvo3D_Light& NewLight(TZelvo3D_Engine& E, TZelvo3D_Vector Position, float Radius, float R, float G,
                                  float B) {
    TZelvo3D_Light& L = *E.Lights->Items(E.Lights->Add("Lamp", false));
    L.Position = Position;
    L.Radius = Radius;
    L.R = R, L.G = G, L.B = B;
    return L;
  }
  static gpu::TTexture* Lightmap(TZelvo3D_Engine& E, const TZelvo3D_Object& Object) {
    if (Object.LightmapIndex < 0) return nullptr;
    auto* T = dynamic_cast<TZelvo3D_StaticTexture*>(E.Textures->Textures.at(size_t(Object.LightmapIndex)).get());
    return T ? T->Texture.get() : nullptr;
  }
  static TRgb Texel(gpu::TTexture* Texture, int X, int Y) {
    uint8_t R, G, B, A = 0;
    GetTexturePixel(Texture, X, Y, R, G, B, A);
    return {R, G, B};
  }
  // Level 0 packed as the reference packs it.
  static std::vector<uint32_t> Texels(gpu::TTexture* Texture) {
    gpu::TSurfaceDesc Desc;
    Texture->GetLevelDesc(0, Desc);
    std::vector<uint32_t> Result;
    for (uint32_t Y = 0; Y < Desc.Height; ++Y)
      for (uint32_t X = 0; X < Desc.Width; ++X) {
        const TRgb C = Texel(Texture, int(X), int(Y));
        Result.push_back(uint32_t(C.r) | uint32_t(C.g) << 8 | uint32_t(C.b) << 16);
      }
    return Result;
  }
};

// A square of 100 x 100 on the floor (y = 0) in two triangles.
TZelvo3D_Object& FloorQuad(TZelvo3D_Object& Object, float X0 = 0, float Z0 = 0, float Side = 100) {
  AddPanel(Object, {X0, 0, Z0}, {0, 0, Side}, {Side, 0, 0}, 1);
  return Object;
}

TEST_F(LightmapperTest, EveryTexelOfAFloorUnderOneLightFollowsTheLinearFalloffAboveTheAmbient) {
  TZelvo3D_Engine& E = Baker();
  TZelvo3D_Lightmapper& M = *E.Lightmapper;
  M.AmbientR = 10, M.AmbientG = 20, M.AmbientB = 30;
  TZelvo3D_Object& Floor = FloorQuad(NewObject(E));
  const TZelvo3D_Vector Lamp{30, 20, 60};
  NewLight(E, Lamp, 90, 300, 160, 40).Brightness = 256;
  NewLight(E, Lamp, 0, 255, 255, 255);              // radius 0: lights nothing
  NewLight(E, {500, 0, 500}, 100, 255, 255, 255);  // out of reach
  M.Build();
  ASSERT_EQ(Floor.LightmapName, "*LightMaps\\0");
  gpu::TTexture* Map = Lightmap(E, Floor);
  ASSERT_NE(Map, nullptr);
  gpu::TSurfaceDesc Desc;
  Map->GetLevelDesc(0, Desc);
  ASSERT_EQ(Desc.Width, 32u);  // two cells side by side
  ASSERT_EQ(Desc.Height, 16u);
  // Both triangles span the square's box: texel (i, j) of a cell samples x = 100 i / 16, z = 100 j / 16.
  const float Colour[3] = {300, 160, 40}, Ambient[3] = {10, 20, 30};
  for (int Cell = 0; Cell < 2; ++Cell)
    for (int I = 0; I < 16; ++I)
      for (int J = 0; J < 16; ++J) {
        const double D = std::hypot(100.0 * I / 16 - Lamp.x, 0 - Lamp.y, 100.0 * J / 16 - Lamp.z);
        int Expected[3];
        for (int C = 0; C < 3; ++C) {
          const double Lit = Ambient[C] + (D <= 90 ? Colour[C] * (1 - D / 90) : 0);
          Expected[C] = static_cast<int>(std::lround(std::max<double>(std::min(Lit, 255.0), Ambient[C])));
        }
        SCOPED_TRACE("cell " + std::to_string(Cell) + " texel " + std::to_string(I) + ", " + std::to_string(J));
        EXPECT_TRUE(Near(Texel(Map, Cell * 16 + I, J), {Expected[0], Expected[1], Expected[2]}, 1));
      }
}

TEST_F(LightmapperTest, TheBlurSmoothsEachCellWithinItselfAndLeavesTheNextCellsAlone) {
  // Six cells of 8 texels in a row: two saturated white, two out of every light's reach, two in a
  // falloff. The blur is on with the default passes.
  auto Bake = [this](bool Blur, int Passes = 1) {
    TZelvo3D_Engine& E = Baker();
    E.Lightmapper->Blur = Blur;
    E.Lightmapper->BlurPasses = Passes;
    E.Lightmapper->UseDefaultTexelSize = true;
    E.Lightmapper->DefaultTexelSize = 8;
    TZelvo3D_Object& Floor = NewObject(E);
    FloorQuad(Floor, 0, 0, 10);
    FloorQuad(Floor, 500, 0, 10);
    FloorQuad(Floor, 200, 0, 100);
    NewLight(E, {5, 5, 5}, 30, 255, 255, 255).Brightness = 2560;
    NewLight(E, {200, 10, 0}, 100, 255, 128, 64);
    E.Lightmapper->Build();
    return Texels(Lightmap(E, Floor));
  };
  const std::vector<uint32_t> Plain = Bake(false), Blurred = Bake(true);
  ASSERT_EQ(Blurred.size(), 64u * 8);
  auto Cell = [](const std::vector<uint32_t>& Texels, int C) {
    std::vector<uint32_t> Result;
    for (int J = 0; J < 8; ++J)
      for (int I = 0; I < 8; ++I) Result.push_back(Texels[size_t(J) * 64 + size_t(C) * 8 + size_t(I)]);
    return Result;
  };
  const std::vector<uint32_t> White(64, 0xFFFFFF), Dark(64, 0);
  for (int C = 0; C < 4; ++C) {
    SCOPED_TRACE("cell " + std::to_string(C));
    ASSERT_EQ(Cell(Plain, C), C < 2 ? White : Dark);
    EXPECT_EQ(Cell(Blurred, C), C < 2 ? White : Dark);
  }
  for (int C = 4; C < 6; ++C) {
    SCOPED_TRACE("cell " + std::to_string(C));
    const std::vector<uint32_t> Before = Cell(Plain, C), After = Cell(Blurred, C);
    EXPECT_NE(After, Before);
    // Averages of the cell's own texels: never beyond their range.
    for (int Shift : {0, 8, 16}) {
      auto Channel = [Shift](uint32_t T) { return int(T >> Shift & 255); };
      int Low = 255, High = 0;
      for (uint32_t T : Before) Low = std::min(Low, Channel(T)), High = std::max(High, Channel(T));
      for (uint32_t T : After) EXPECT_TRUE(Channel(T) >= Low && Channel(T) <= High) << Channel(T);
    }
  }
  // The blur runs BlurPasses + 1 times.
  for (int Passes : {0, 1, 3}) {
    const std::vector<uint32_t> Made = Passes == 1 ? Blurred : Bake(true, Passes);
    for (int C = 4; C < 6; ++C) {
      SCOPED_TRACE("BlurPasses " + std::to_string(Passes) + ", cell " + std::to_string(C));
      std::vector<uint32_t> Expected = Cell(Plain, C);
      for (int Run = 0; Run <= Passes; ++Run) ReferenceBlurCell(Expected, 8);
      EXPECT_EQ(Cell(Made, C), Expected);
    }
  }
}

struct TShadowCase {
  const char* Name;
  bool OccluderOfItsOwn, CastShadows, Shadows, Dark;
};

TEST_F(LightmapperTest, OnlyAnotherObjectsTrianglesShadowALightThatCastsShadows) {
  const TShadowCase Cases[] = {
      {"another object, shadows cast", true, true, true, true},
      {"another object, the light casts none", true, false, true, false},
      {"another object, shadows switched off", true, true, false, false},
      {"a triangle of the floor's own object", false, true, true, false},
  };
  for (const TShadowCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TZelvo3D_Engine& E = Baker();
    TZelvo3D_Object& Floor = FloorQuad(NewObject(E));
    // A plate at height 10 over x, z in 20 .. 60, under a lamp at height 50 above (40, 40).
    TZelvo3D_Object& Plate = Case.OccluderOfItsOwn ? NewObject(E) : Floor;
    AddPanel(Plate, {20, 10, 20}, {0, 0, 40}, {40, 0, 0}, 1);
    NewLight(E, {40, 50, 40}, 200, 255, 255, 255).CastShadows = Case.CastShadows;
    E.Lightmapper->Shadows = Case.Shadows;
    E.Lightmapper->Build();
    gpu::TTexture* Map = Lightmap(E, Floor);
    ASSERT_NE(Map, nullptr);
    // Texel (6, 6) of the first cell samples (37.5, 0, 37.5), under the plate; (1, 1) at 6.25 is not.
    const TRgb Under = Texel(Map, 6, 6), Beside = Texel(Map, 1, 1);
    if (Case.Dark) EXPECT_TRUE(Near(Under, Black, 0));
    else EXPECT_GT(Under.r, 150);
    EXPECT_GT(Beside.r, 100);
  }
}

struct TGridCase {
  int TexelSize, Triangles;
  bool Fits;
  int W, H;
};

TEST_F(LightmapperTest, TheGridFillsRowsOfPowersOfTwoUpToTheLimit) {
  const TGridCase Cases[] = {
      {16, 0, true, 1, 1},     {16, 1, true, 1, 1},    {16, 100, true, 64, 2},  {16, 4096, true, 64, 64},
      {16, 4097, false, 0, 0}, {24, 50, true, 32, 2},  {64, 256, true, 16, 16}, {64, 257, false, 0, 0},
      {2048, 1, false, 0, 0},  {1024, 1, true, 1, 1}, {0, 1, false, 0, 0},     {-16, 1, false, 0, 0},
  };
  TZelvo3D_Lightmapper M(nullptr);
  for (const TGridCase& Case : Cases) {
    SCOPED_TRACE(std::to_string(Case.TexelSize) + " texels, " + std::to_string(Case.Triangles) + " triangles");
    M.TexelSize = Case.TexelSize;
    int32_t W = 0, H = 0;
    ASSERT_EQ(M.GridSize(W, H, Case.Triangles), Case.Fits);
    if (Case.Fits) {
      EXPECT_EQ(W, Case.W);
      EXPECT_EQ(H, Case.H);
    }
  }
}

TEST_F(LightmapperTest, AHundredTrianglesFillTwoRowsOfSixtyFourCellsWithCoordinatesOneTexelInside) {
  TZelvo3D_Engine& E = Baker();
  TZelvo3D_Object& Strip = NewObject(E);
  AddPanel(Strip, {0, 0, 0}, {0, 0, 500}, {500, 0, 0}, 7);  // 98 triangles
  AddPanel(Strip, {0, 0, 600}, {0, 0, 10}, {10, 0, 0}, 1);  // and two more
  TZelvo3D_Object& TooMany = NewObject(E);
  TooMany.LightmapTexelSize = 64;
  TooMany.LightmapName = "Old.bmp";
  AddPanel(TooMany, {0, 0, 0}, {0, 0, 10}, {10, 0, 0}, 12);  // 288 triangles, 256 cells at most
  E.Lightmapper->Build();
  gpu::TTexture* Map = Lightmap(E, Strip);
  ASSERT_NE(Map, nullptr);
  gpu::TSurfaceDesc Desc;
  Map->GetLevelDesc(0, Desc);
  EXPECT_EQ(Desc.Width, 1024u);
  EXPECT_EQ(Desc.Height, 32u);
  EXPECT_EQ(TooMany.LightmapIndex, -1);
  EXPECT_EQ(TooMany.LightmapName, "");
  // Triangle 64 is the first of the second row: cell (0, 16). Its corner 0 lies at the box's
  // (MinU, MinV), so it sits one texel (1/16 of the cell) inside both edges of the cell.
  const TZelvo3D_TriangleCorner& C = Strip.Triangles[64].Corners[0];
  EXPECT_FLOAT_EQ(C.LU, 0.0f / 1024 + (1.0f / 16) / 64);
  EXPECT_FLOAT_EQ(C.LV, 16.0f / 32 + (1.0f / 16) / 2);
  // Corner 1 of triangle 65 at (MaxU, MaxV): cell (16, 16), one texel inside its far edges.
  const TZelvo3D_TriangleCorner& D = Strip.Triangles[65].Corners[1];
  EXPECT_FLOAT_EQ(D.LU, 16.0f / 1024 + (1 - 1.0f / 16) / 64);
  EXPECT_FLOAT_EQ(D.LV, 16.0f / 32 + (1 - 1.0f / 16) / 2);
}

TEST_F(LightmapperTest, LightsAddUpAndBrightnessScalesThemBeforeTheCutAt255) {
  // Each bake with a different set of lights; no shadows, so the sums are exact up to rounding.
  auto Bake = [this](const std::vector<int>& Lamps, float Brightness) {
    TZelvo3D_Engine& E = Baker();
    TZelvo3D_Object& Floor = FloorQuad(NewObject(E));
    const TZelvo3D_Vector Places[2] = {{20, 30, 30}, {80, 10, 70}};
    for (int L : Lamps) NewLight(E, Places[L], 120, 250, 90 + 40 * L, 30).Brightness = Brightness;
    E.Lightmapper->Build();
    return Texels(Lightmap(E, Floor));
  };
  const std::vector<uint32_t> A = Bake({0}, 256), B = Bake({1}, 256), Both = Bake({0, 1}, 256),
                              Double = Bake({0}, 512);
  ASSERT_EQ(A.size(), 512u);
  int Cut = 0;
  for (size_t I = 0; I < A.size(); ++I)
    for (int Shift : {0, 8, 16}) {
      const int a = A[I] >> Shift & 255, b = B[I] >> Shift & 255;
      EXPECT_NEAR(Both[I] >> Shift & 255, std::min(a + b, 255), 1) << I;
      EXPECT_NEAR(Double[I] >> Shift & 255, std::min(2 * a, 255), 1) << I;
      Cut += a + b > 255;
    }
  EXPECT_GT(Cut, 0);  // the cut was reached somewhere
}

TEST_F(LightmapperTest, ASecondBakeReusesTheLightmapsNumberedFromZero) {
  TZelvo3D_Engine& E = Baker();
  TZelvo3D_Object& First = FloorQuad(NewObject(E));
  TZelvo3D_Object& Second = FloorQuad(NewObject(E), 200);
  NewLight(E, {50, 20, 50}, 100, 255, 255, 255);
  E.Lightmapper->Build();
  const int Count = E.Textures->Count(), FirstIndex = First.LightmapIndex, SecondIndex = Second.LightmapIndex;
  EXPECT_EQ(Second.LightmapName, "*LightMaps\\1");
  E.Lights->Items(0)->R = 0;
  E.Lightmapper->Build();
  EXPECT_EQ(E.Textures->Count(), Count);
  EXPECT_EQ(First.LightmapIndex, FirstIndex);
  EXPECT_EQ(Second.LightmapIndex, SecondIndex);
  EXPECT_EQ(First.LightmapName, "*LightMaps\\0");
  EXPECT_EQ(Texel(Lightmap(E, First), 8, 8).r, 0);  // baked again with the red gone
  EXPECT_GT(Texel(Lightmap(E, First), 8, 8).g, 100);
}

TEST_F(LightmapperTest, AMessageHandledDuringTheBakeMayAbortIt) {
  TZelvo3D_Engine& E = Baker();
  TZelvo3D_Object& Floor = FloorQuad(NewObject(E));
  Floor.LightmapName = "Floor_LM.bmp";
  NewLight(E, {50, 20, 50}, 100, 255, 255, 255);
  E.Lightmapper->Abort = true;  // a bake starts with Abort cleared
  ASSERT_TRUE(PostCall([&E] { E.Lightmapper->Abort = true; }));
  E.Lightmapper->Build();
  EXPECT_EQ(Floor.LightmapName, "Floor_LM.bmp");  // stopped before the first object
  E.Lightmapper->Build();
  EXPECT_EQ(Floor.LightmapName, "*LightMaps\\0");
  // Outside a map load a message may even clear the scene under the bake.
  ASSERT_TRUE(PostCall([&E] { E.Clear(); }));
  E.Lightmapper->Build();
  EXPECT_EQ(E.Geometry->ObjectCount(), 0);
}

TEST_F(LightmapperTest, ATriangleWithoutAreaKeepsTheAmbientAndPointsAtItsCellsCentre) {
  TZelvo3D_Engine& E = Baker();
  E.Lightmapper->AmbientR = 40, E.Lightmapper->AmbientG = 50, E.Lightmapper->AmbientB = 60;
  TZelvo3D_Object& Object = FloorQuad(NewObject(E));
  Object.AddPosition(0, 0, 0), Object.AddPosition(10, 0, 0), Object.AddPosition(20, 0, 0);  // on one line
  Object.AddTriangle({4, 0, 0, 0, 0}, {5, 0, 0, 0, 0}, {6, 0, 0, 0, 0});
  NewLight(E, {50, 5, 50}, 500, 255, 255, 255);
  E.Lightmapper->Build();
  gpu::TTexture* Map = Lightmap(E, Object);
  ASSERT_NE(Map, nullptr);  // three cells in a 4 x 1 grid
  for (int I = 0; I < 16; ++I)
    for (int J = 0; J < 16; ++J) ASSERT_TRUE(Near(Texel(Map, 32 + I, J), {40, 50, 60}, 0));
  EXPECT_GT(Texel(Map, 8, 8).r, 200);
  for (const TZelvo3D_TriangleCorner& C : Object.Triangles[2].Corners) {
    EXPECT_FLOAT_EQ(C.LU, 40.0f / 64);
    EXPECT_FLOAT_EQ(C.LV, 0.5f);
  }
}

TEST_F(LightmapperTest, TheBakeMatchesThePlainBakeExactlyWhateverTheThreads) {
  for (int Threads : {1, 3}) {
    SCOPED_TRACE(std::to_string(Threads) + " threads");
    TZelvo3D_Engine& E = Baker();
    MakeRoom(*E.Geometry, *E.Lights, 3, 5, 1, 3);
    E.Lightmapper->UseDefaultTexelSize = true;
    E.Lightmapper->DefaultTexelSize = 4;
    E.Lightmapper->AmbientG = 12;
    E.Lightmapper->ThreadCount = Threads;
    TReferenceSettings Settings;
    Settings.TexelSize = 4;
    Settings.AmbientG = 12;
    const std::vector<TReferenceLightmap> Expected = ReferenceBake(*E.Geometry, *E.Lights, Settings);
    E.Lightmapper->Build();
    int Unlit = 0;
    for (size_t O = 0; O < Expected.size(); ++O) {
      const TZelvo3D_Object& Object = *E.Geometry->Objects[O];
      ASSERT_TRUE(Expected[O].Made);
      ASSERT_EQ(Texels(Lightmap(E, Object)), Expected[O].Texels) << "object " << O;
      for (size_t T = 0; T < Object.Triangles.size(); ++T)
        for (int K = 0; K < 3; ++K) {
          ASSERT_EQ(Object.Triangles[T].Corners[K].LU, Expected[O].LU[T * 3 + K]);
          ASSERT_EQ(Object.Triangles[T].Corners[K].LV, Expected[O].LV[T * 3 + K]);
        }
      for (uint32_t Texel : Expected[O].Texels) Unlit += Texel == 12u << 8;
    }
    EXPECT_GT(Unlit, 0);  // some texels are reached by no light at all
  }
}

// Wall.map's wall, x -100 .. 100 and y -75 .. 75 at z = 100, with a lamp in front of its left end.
const std::vector<std::string> WallMap = {
    "{?OBJECT", "Object=Wall",
    "Vector=V0(-10000000,-7500000,10000000);V1(10000000,-7500000,10000000);V2(10000000,7500000,10000000);"
    "V3(-10000000,7500000,10000000);",
    "Vertex=V0(0,0);V1(0,0);V2(0,0);", "Vertex=V0(0,0);V2(0,0);V3(0,0);", "END}",
    "{?LIGHTS", "Light=Lamp;Pos=(-8000000,0,9000000);R=255;G=200;B=100;Radius=8000000;", "END}"};

TEST_F(LightmapperTest, AMapLoadedWithLightmapsOnShowsItsWallLitByTheBake) {
  TZelvo3D_Engine& E = Started();
  E.SetState(esTextures, 0);  // the lightmap alone
  E.SetState(esLightmaps, 1);
  // Large cells, so the wall's few pixels read the lower mip levels too.
  E.Lightmapper->UseDefaultTexelSize = true;
  E.Lightmapper->DefaultTexelSize = 256;
  Reload(E, WallMap);
  const TZelvo3D_Object& Wall = *E.Geometry->Objects.at(0);
  ASSERT_EQ(Wall.LightmapName, "*LightMaps\\0");
  const TPicture P = Frame(E);
  const TRgb Near = P.At(ScreenX(-85, 100), ScreenY(-5, 100)), Far = P.At(ScreenX(85, 100), ScreenY(5, 100));
  EXPECT_GT(Near.r, 150) << ToText(Near);
  EXPECT_GT(Near.r, Near.b + 60) << ToText(Near);
  EXPECT_TRUE(zelvo::test::Near(Far, Black, 6));
  // Without the state the map's own (missing) lightmap stays.
  E.SetState(esLightmaps, 0);
  Reload(E, WallMap);
  EXPECT_EQ(E.Geometry->Objects.at(0)->LightmapIndex, -1);
}

TEST_F(LightmapperTest, AWallsEdgeShowsItsOwnCellAndNotTheNextOne) {
  // The wall's first triangle (its right half) lies in cell 0 of a row of 64; cell 1 holds the
  // second triangle, whose left column, next to the first cell's right edge, is lit by the lamp.
  // Sixty-two small triangles hidden behind the wall make the row that long.
  std::vector<std::string> Map = WallMap;
  Map[2] += "V4(9000000,0,12000000);V5(9500000,0,12000000);V6(9500000,500000,12000000);";
  Map.insert(Map.begin() + 5, 62, "Vertex=V4(0,0);V5(0,0);V6(0,0);");
  TZelvo3D_Engine& E = Started();
  E.SetState(esTextures, 0);
  E.SetState(esLightmaps, 1);
  ASSERT_TRUE(E.Lightmapper->Blur);  // as a map load bakes by default
  Reload(E, Map);
  ASSERT_EQ(E.Geometry->Objects.at(0)->Triangles.size(), 64u);
  const TPicture P = Frame(E);
  for (int Y : {-20, 0, 20}) {
    SCOPED_TRACE("y = " + std::to_string(Y));
    EXPECT_TRUE(Near(P.At(ScreenX(99, 100), ScreenY(static_cast<float>(Y), 100)), Black, 6));
  }
  EXPECT_GT(P.At(ScreenX(-85, 100), ScreenY(-5, 100)).r, 150);
}

}  // namespace
}  // namespace zelvo::test
