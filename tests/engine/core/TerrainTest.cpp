/*
 * Checks how TERRAIN blocks of map text become terrains: the keys a block sets, how its HeightMap
 * value fills the grid of heights row after row, the vertex buffer built from that grid, the light
 * baked into each grid point's colour, and the drawing of the base texture and splat layers under
 * the engine's lighting and texture states. Numbers in the map text are whole numbers scaled by
 * 100000, so 100000 reads as 1, and Width and Length get 1 added. Blocks come through LoadMapFile,
 * LoadMapText or straight into LoadMapBlock. A terrain without a height map is not built and draws
 * nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/RenderFixture.h"
#include "engine/core/Zelvo3DLight.h"
#include "engine/core/Zelvo3DTerrain.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/core/Zelvo3DVertexDefs.h"

namespace zelvo::test {
namespace {

// Count compares whole lines, so it counts these only where nothing follows this text, as for
// blocks read through LoadMapBlock and for ReadHeight below.
const std::string MissingHeight = "LOG> Error while loading terrain: More heightpoints then values defined in ";

// A height-map value of Count numbers, number i being the text number of height i.
std::string HeightMap(int Count) {
  std::string Value = "HeightMap=";
  // Each number follows a comma, the first one too. Since 100000 reads back as 1, height entry i
  // holds i, so 20 numbers give heights 0 to 19.
  for (int I = 0; I < Count; ++I) Value += std::string(",") + std::to_string(I * 100000);
  return Value + ";";
}

// A height-map value of Count zeros.
std::string FlatHeightMap(int Count) {
  std::string Value = "HeightMap=";
  // Zeros need no scaling. For no missing-height line, Count must be at least the grid's number of
  // points.
  for (int I = 0; I < Count; ++I) Value += ",0";
  return Value + ";";
}

class TerrainTest : public RenderTest {
protected:
  // The engine on its device, the terrain fixtures as data folder.
  TZelvo3D_Engine& OnDevice() {
    // The device is made before any block is read, because the tests build vertex buffers and
    // draw.
    TZelvo3D_Engine& E = Make(ZELVO_FIXTURES "/engine/terrain/");
    E.InitDevice(Window->WindowID(), W, H, 32);
    return E;
  }
  // The lines as one block, header and end line added.
  static std::string Block(const std::vector<std::string>& Lines) {
    // Lines end in CR LF; {?TERRAIN opens the block and END} closes it.
    std::string Text = "{?TERRAIN\r\n";
    for (const std::string& Line : Lines) Text += Line + "\r\n";
    return Text + "END}\r\n";
  }
  static std::vector<TZelvo3D_LightmapVertex> Vertices(const TZelvo3D_Terrain& T) {
    // The vector holds as many whole vertices as the buffer does. The buffer is locked whole and
    // read only; a failed lock returns an empty vector, so the caller's size check fails.
    std::vector<TZelvo3D_LightmapVertex> Result(T.VertexBuffer->GetLength() / sizeof(TZelvo3D_LightmapVertex));
    void* Data = nullptr;
    if (gpu::Failed(T.VertexBuffer->Lock(0, 0, &Data, gpu::lockReadOnly))) return {};
    std::memcpy(Result.data(), Data, Result.size() * sizeof(TZelvo3D_LightmapVertex));
    T.VertexBuffer->Unlock();
    return Result;
  }
  size_t Count(const std::string& Line) const {
    size_t N = 0;
    // Counts exact matches only, unlike LinesStartingWith.
    for (const std::string& L : Log.Lines()) N += L == Line;
    return N;
  }
};

TEST_F(TerrainTest, TheBlockSetsEveryKeyAndItsHeightmapLineBuildsTheTerrain) {
  TZelvo3D_Engine& E = OnDevice();
  ASSERT_TRUE(E.LoadMapFile("Hill.map"));
  ASSERT_EQ(E.Terrain->Count(), 2);

  const TZelvo3D_Terrain& Hill = *E.Terrain->Items(0);
  EXPECT_EQ(Hill.Name, "Hill");
  EXPECT_EQ(Hill.Texture, "Grey.bmp");
  EXPECT_EQ(Hill.TextureIndex, E.Textures->IndexOfName("Grey.bmp"));
  EXPECT_GE(Hill.TextureIndex, 0);
  EXPECT_EQ(Hill.Location, (TZelvo3D_Vector{-10, -20, 30}));
  EXPECT_FLOAT_EQ(Hill.Width, 101);  // the block's 100, and one
  EXPECT_FLOAT_EQ(Hill.Length, 51);
  EXPECT_EQ(Hill.HeightMultiplier, 7);
  EXPECT_FLOAT_EQ(Hill.TextureU, 2);
  EXPECT_FLOAT_EQ(Hill.TextureV, 3);
  EXPECT_TRUE(Hill.UseSplat);
  ASSERT_EQ(Hill.SplatTextures.size(), 2u);
  EXPECT_EQ(Hill.SplatTextures[0].Texture, "Red.tga");
  EXPECT_EQ(Hill.SplatTextures[0].TextureIndex, E.Textures->IndexOfName("Red.tga"));
  EXPECT_EQ(Hill.SplatTextures[1].TextureIndex, -1);  // Missing.tga
  EXPECT_EQ(LinesStartingWith("ERROR> ").size(), 0u);
  // A texture that cannot be loaded gives a LOG> line, not an ERROR> line.
  EXPECT_EQ(LinesStartingWith("LOG> Error loading texture " ZELVO_FIXTURES "/engine/terrain/Missing.tga").size(), 1u);
  // Built from 3 x 3 cells; the totalx line after the height map changed the field only.
  EXPECT_TRUE(Hill.IsBuilt());
  // 3 x 3 cells at two triangles each give 18, and their 4 x 4 grid points give the 16 heights.
  EXPECT_EQ(Hill.GetTriangleCount(), 18);
  EXPECT_EQ(Hill.Heights.size(), 16u);
  EXPECT_EQ(Hill.TotalX, 5);
  EXPECT_EQ(Hill.TotalY, 3);

  // The splat keys count on over the block: the second terrain's first layer is tex2.
  const TZelvo3D_Terrain& Plain = *E.Terrain->Items(1);
  EXPECT_EQ(Plain.Name, "Plain");
  ASSERT_EQ(Plain.SplatTextures.size(), 1u);
  EXPECT_EQ(Plain.SplatTextures[0].Texture, "Blue.bmp");
  EXPECT_FALSE(Plain.UseSplat);  // "yes" is not "1"
  EXPECT_FALSE(Plain.IsBuilt());  // no height map
  EXPECT_EQ(Plain.TotalX, 32);
  EXPECT_FLOAT_EQ(Plain.Width, 2049);
  EXPECT_FLOAT_EQ(Plain.TextureU, 10000);
  EXPECT_EQ(Plain.TextureIndex, -1);

  // Drawing a frame counts the triangles drawn, which the check below reads.
  EXPECT_EQ(Frame(E).Width, W);
  EXPECT_EQ(E.GetTriangleCount(), 18 + 18);  // the base and the one loaded layer; Plain is not drawn
  E.Clear();
  EXPECT_EQ(E.Terrain->Count(), 0);
}

// Numbers is how many heights the value holds, Cells the TotalX expected after loading, and
// Missing the number of missing-height lines expected.
struct THeightCase {
  const char* Name;
  const char* TotalX;
  int Numbers;
  int Cells;
  size_t Missing;
};

TEST_F(TerrainTest, HeightsFillTheGridPointsRowAfterRow) {
  const THeightCase Cases[] = {
      {"3 x 3 cells read 16 heights", "3", 16, 3, 0},
      {"totalx 1 gives 3 cells", "1", 16, 3, 0},
      {"totalx 1000 gives 256 cells", "1000", 257 * 4, 256, 0},
      {"numbers beyond the grid are not read", "3", 20, 3, 0},
      {"too few numbers: the rest is 0, a line for each", "3", 10, 3, 6},
  };
  TZelvo3D_Engine& E = OnDevice();
  for (const THeightCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    E.Terrain->Clear();
    const size_t LinesBefore = Count(MissingHeight);
    // TotalY stays 3, so the grid has (Cells + 1) * 4 heights: 16 for 3 cells and 1028 for 256. A
    // TotalX of 1 becomes 3 cells and 1000 becomes 256.
    E.Terrain->LoadMapBlock(Block({"Name=Grid", std::string("TotalX=") + Case.TotalX, "TotalY=3", HeightMap(Case.Numbers)}));
    ASSERT_EQ(E.Terrain->Count(), 1);
    const TZelvo3D_Terrain& T = *E.Terrain->Items(0);
    ASSERT_EQ(T.TotalX, Case.Cells);
    ASSERT_EQ(T.Heights.size(), size_t(Case.Cells + 1) * 4);
    // Only this case's lines are counted: 10 numbers for 16 heights log 6, one per height left at
    // 0.
    EXPECT_EQ(Count(MissingHeight) - LinesBefore, Case.Missing);
    const auto Read = [&Case](int I) { return I < Case.Numbers ? float(I) : 0.0f; };
    for (size_t I = 0; I < T.Heights.size(); ++I) ASSERT_EQ(T.Heights[I].Height, Read(int(I))) << "entry " << I;
    // Rows start TotalX entries apart: a row's last point is the next row's first, and the last
    // TotalY + 1 numbers read belong to no point.
    EXPECT_EQ(T.PointPosition(Case.Cells, 0).y, Read(Case.Cells));
    EXPECT_EQ(T.PointPosition(0, 1).y, Read(Case.Cells));
    EXPECT_EQ(T.PointPosition(1, 1).y, Read(Case.Cells + 1));
    EXPECT_EQ(T.PointPosition(Case.Cells, 3).y, Read(4 * Case.Cells));
    EXPECT_TRUE(T.IsBuilt());
  }
}

TEST_F(TerrainTest, EachCellIsTwoTrianglesBetweenItsFourGridPoints) {
  // 4 x 3 cells over 101 x 51 units from (10, 20, 30): cells 25.25 wide and 17 long.
  TZelvo3D_Engine& E = OnDevice();
  // Scaled by 100000, the block gives Location (10, 20, 30), Width 100 and Length 50 before the
  // added 1, TextureU 4 and TextureV 1. The 20 heights fill the 5 x 4 points.
  E.Terrain->LoadMapBlock(Block({"Name=Grid", "TotalX=4", "TotalY=3", "Location=(1000000,2000000,3000000)",
                                 "Width=10000000", "Length=5000000", "TextureU=400000", "TextureV=100000",
                                 HeightMap(20)}));
  const TZelvo3D_Terrain& T = *E.Terrain->Items(0);
  ASSERT_TRUE(T.IsBuilt());
  // 4 x 3 cells of two triangles each give 24 triangles. At three vertices a triangle the buffer
  // holds 72, six per cell, none shared.
  EXPECT_EQ(T.GetTriangleCount(), 24);
  const std::vector<TZelvo3D_LightmapVertex> V = Vertices(T);
  ASSERT_EQ(V.size(), 72u);
  struct TExpected {
    size_t Vertex;
    float X, Y, Z, U, V, LU, LV;
  };
  // A cell's vertices run (0, 0), (1, 0), (0, 1), (1, 0), (1, 1), (0, 1). Vertex 67 is the second
  // vertex of cell (3, 2), which is cell 11 as z runs inner (3 * 3 + 2). So it is point (4, 2):
  // height 4 + 8 = 12 gives Y 32, Z is 30 + 2 * 17 = 64, U is 4 and V is two thirds.
  const float Third = 1.0f / 3, TwoThirds = 2.0f / 3;
  // Heights count 0, 1, 2 ... with rows 4 entries apart: point (x, z) has height x + 4z.
  const TExpected Expected[] = {
      {0, 10, 20, 30, 0, 0, 0, 0},                     // cell (0, 0): point (0, 0)
      {1, 35.25f, 21, 30, 1, 0, 0.25f, 0},             // (1, 0)
      {2, 10, 24, 47, 0, Third, 0, Third},             // (0, 1)
      {3, 35.25f, 21, 30, 1, 0, 0.25f, 0},             // (1, 0)
      {4, 35.25f, 25, 47, 1, Third, 0.25f, Third},     // (1, 1)
      {5, 10, 24, 47, 0, Third, 0, Third},             // (0, 1)
      {6, 10, 24, 47, 0, Third, 0, Third},             // cell (0, 1), as z runs inner: point (0, 1)
      {55, 111, 24, 30, 4, 0, 1, 0},                   // cell (3, 0): point (4, 0) has the height of (0, 1)
      {67, 111, 32, 64, 4, TwoThirds, 1, TwoThirds},   // cell (3, 2): point (4, 2)
      {70, 111, 36, 81, 4, 1, 1, 1},                   // (4, 3), the far corner
  };
  for (const TExpected& X : Expected) {
    SCOPED_TRACE("vertex " + std::to_string(X.Vertex));
    const TZelvo3D_LightmapVertex& A = V[X.Vertex];
    EXPECT_FLOAT_EQ(A.X, X.X);
    EXPECT_FLOAT_EQ(A.Y, X.Y);
    EXPECT_FLOAT_EQ(A.Z, X.Z);
    EXPECT_FLOAT_EQ(A.U, X.U);
    EXPECT_FLOAT_EQ(A.V, X.V);
    EXPECT_FLOAT_EQ(A.LU, X.LU);
    EXPECT_FLOAT_EQ(A.LV, X.LV);
  }
}

// A light as the test sets it: a position, a radius, and a colour from 0 to 255.
struct TLamp {
  TZelvo3D_Vector Pos;
  float Radius, R, G, B;
};

// X and Z name the grid point whose baked colour, without its top byte, should equal Colour.
struct TBakeCase {
  const char* Name;
  std::vector<TLamp> Lamps;
  int X, Z;
  uint32_t Colour;
};

TEST_F(TerrainTest, BakedLightFallsOffToNothingAtTheRadius) {
  // A flat 3 x 3 grid of cells 100 wide from the origin.
  const TBakeCase Cases[] = {
      {"at the light: its colour", {{{0, 0, 0}, 100, 255, 64, 0}}, 0, 0, 0xFE4000},
      {"at the radius: nothing", {{{0, 0, 0}, 100, 255, 255, 255}}, 1, 0, 0x000000},
      {"half way: half", {{{0, 0, 0}, 200, 255, 0, 0}}, 1, 0, 0x7F0000},
      {"beyond the radius: nothing", {{{0, 0, 0}, 100, 255, 255, 255}}, 1, 1, 0x000000},
      {"lights add up to full", {{{0, 50, 0}, 100, 200, 0, 0}, {{0, 0, 0}, 100, 200, 0, 0}}, 0, 0, 0xFE0000},
      {"the far corner is lit too", {{{300, 0, 300}, 50, 0, 0, 255}}, 3, 3, 0x0000FE},
      {"the last row is lit too", {{{200, 0, 300}, 50, 0, 255, 0}}, 2, 3, 0x00FE00},
      {"the last column takes the light of the next row's first point", {{{0, 0, 200}, 50, 0, 255, 0}}, 3, 1, 0x00FE00},
      {"and not its own", {{{300, 0, 100}, 50, 0, 255, 0}}, 3, 1, 0x000000},
      {"a light of radius 0 lights nothing", {{{0, 0, 0}, 0, 255, 255, 255}}, 0, 0, 0x000000},
  };
  TZelvo3D_Engine& E = OnDevice();
  // One terrain is resized and rebuilt for each case, so only the lights change its colours.
  TZelvo3D_Terrain& T = *E.Terrain->Items(E.Terrain->Add("Lit"));
  for (const TBakeCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The last case's lights are removed before this case's lamps are added; Build bakes whatever
    // lights are present.
    E.Lights->Clear();
    for (const TLamp& L : Case.Lamps) {
      TZelvo3D_Light& Light = *E.Lights->Items(E.Lights->Add("Lamp", false));
      Light.Position = L.Pos;
      Light.Radius = L.Radius;
      Light.R = L.R;
      Light.G = L.G;
      Light.B = L.B;
    }
    // These are 3 x 3 cells 100 wide, so grid points fall at 0, 100, 200 and 300 on x and z.
    T.SetSize(3, 3, 299, 299);
    ASSERT_TRUE(T.Build(E.Screen, E.Lights.get()));
    // HeightIndex(3, 1) is 3 + 1 * 3 = 6, the entry that point (0, 2) is baked into. That is why
    // the lamp at (0, 0, 200) shows at (3, 1) and the one at (300, 0, 100) does not. Full colour
    // comes out as 0xFE. The two red lamps give 100 from the one 50 above plus 200 from the one at
    // the point, which is still 0xFE.
    EXPECT_EQ(T.Heights[size_t(T.HeightIndex(Case.X, Case.Z))].Colour & 0xFFFFFF, Case.Colour);
  }
}

// Lighting and Textures are the engine states set before the frame, Seen is the colour of the
// ground pixel, and Triangles is the count drawn.
struct TDrawCase {
  const char* Name;
  std::vector<std::string> Map;
  int Lighting, Textures;
  TRgb Seen;
  int Triangles;
};

TEST_F(TerrainTest, TheTerrainIsDrawnInItsBakedLightWithItsTextureAndSplatLayers) {
  // A flat 4 x 4 terrain 20 below the camera from 20 to 221 ahead; the pixel shows it 40 ahead.
  const std::vector<std::string> RedLamp = {"{?LIGHTS", "Light=Lamp;Pos=(0,-2000000,6000000);Radius=10000000000;r=255;g=0;b=0;", "END}"};
  const std::vector<std::string> WhiteLamp = {"{?LIGHTS", "Light=Lamp;Pos=(0,-2000000,6000000);Radius=10000000000;r=255;g=255;b=255;", "END}"};
  const auto FlatGround = [](const std::vector<std::string>& Keys) {
    std::vector<std::string> Lines = {"{?TERRAIN", "Name=Ground", "TotalX=4", "TotalY=4",
                                      "Location=(-10000000,-2000000,2000000)", "Width=20000000", "Length=20000000",
                                      "TextureU=100000", "TextureV=100000"};
    Lines.insert(Lines.end(), Keys.begin(), Keys.end());
    // 25 zeros are exactly the 5 x 5 points of 4 x 4 cells.
    Lines.push_back(FlatHeightMap(25));
    Lines.push_back("END}");
    return Lines;
  };
  const auto Join = [](std::vector<std::string> A, const std::vector<std::string>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
  };
  // The base and each loaded layer draw 32 triangles each, so one splat layer makes 64. A missing
  // or undecodable layer file is left out, so only tex1 draws over the blue base, giving {127, 0,
  // 127}. Lights are baked when the terrain is built, so lamps that come later in the map leave it
  // black.
  const TDrawCase Cases[] = {
      {"grey texture in red light", Join(RedLamp, FlatGround({"Texture=Grey.bmp"})), 1, 1, {127, 0, 0}, 32},
      {"textures off: the light alone", Join(RedLamp, FlatGround({"Texture=Grey.bmp"})), 1, 0, {254, 0, 0}, 32},
      {"lights after the terrain do not light it", Join(FlatGround({"Texture=Grey.bmp"}), RedLamp), 1, 1, Black, 32},
      {"a missing texture: drawn without it", Join(RedLamp, FlatGround({"Texture=Missing.bmp"})), 1, 1, {254, 0, 0}, 32},
      {"a splat layer over the base",
       Join(WhiteLamp, FlatGround({"Texture=Blue.bmp", "UseSplat=1", "tex0=Missing.tga", "tex1=Red.tga"})), 1, 1,
       {127, 0, 127}, 64},
      {"a layer whose file does not decode: left out as a missing one",
       Join(WhiteLamp, FlatGround({"Texture=Blue.bmp", "UseSplat=1", "tex0=Broken.tga", "tex1=Red.tga"})), 1, 1,
       {127, 0, 127}, 64},
      {"splatting off: the base alone", Join(WhiteLamp, FlatGround({"Texture=Blue.bmp", "tex0=Red.tga"})), 1, 1,
       {0, 0, 254}, 32},
      {"textures off: no layers either",
       Join(WhiteLamp, FlatGround({"Texture=Blue.bmp", "UseSplat=1", "tex0=Red.tga"})), 1, 0, {254, 254, 254}, 32},
  };
  TZelvo3D_Engine& E = OnDevice();
  for (const TDrawCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Reload(E, Case.Map);
    E.SetState(esLighting, Case.Lighting);
    E.SetState(esTextures, Case.Textures);
    const TPicture P = Frame(E);
    ASSERT_EQ(P.Pixels.size(), size_t(W * H));
    // The grey texture halves the red light's 254 to 127.
    EXPECT_TRUE(Near(P.At(80, ScreenY(-20, 40)), Case.Seen));
    EXPECT_TRUE(Near(P.At(80, 30), Black));  // above the horizon
    EXPECT_EQ(E.GetTriangleCount(), Case.Triangles);
  }
}

// Loads is what LoadMapText should return, and Terrains is how many terrains should be left.
struct TBrokenCase {
  const char* Name;
  std::vector<std::string> Lines;
  bool Loads;
  int Terrains;
};

TEST_F(TerrainTest, BrokenBlocksAreLoggedAndLeaveNothingToDraw) {
  // The first four cases fail the load with one box and one ERROR> line each. The rest load but
  // leave no built terrain, and a height map ahead of Name leaves no terrain at all.
  const TBrokenCase Cases[] = {
      {"a height that is no number", {"Name=A", "HeightMap=,0,x,0;"}, false, 1},
      {"an empty height", {"Name=A", "HeightMap=,0,,0;"}, false, 1},
      {"totalx that is no integer", {"Name=A", "TotalX=three", HeightMap(1089)}, false, 1},
      {"a width that is no text number", {"Name=A", "Width=1.5", HeightMap(1089)}, false, 1},
      {"no height map", {"Name=A", "Texture=Grey.bmp"}, true, 1},
      {"a line without = ends the reading", {"Name=A", "broken", HeightMap(1089)}, true, 1},
      {"a height map before any name ends the block", {HeightMap(1089), "Name=A"}, true, 0},
  };
  TZelvo3D_Engine& E = OnDevice();
  for (const TBrokenCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Boxes.clear();
    E.Clear();
    // A header line comes first, as in a map file, followed by the one block.
    std::string Text = "Zelvo3D v0.9 (DX9.2006)\r\n" + Block(Case.Lines);
    EXPECT_EQ(E.LoadMapText(Text, "Bad.map"), Case.Loads);
    EXPECT_EQ(Boxes.size(), Case.Loads ? 0u : 1u);
    if (!Case.Loads && !Boxes.empty()) {
      // The box names the map by the name given to LoadMapText.
      EXPECT_EQ(Boxes[0].Text, "Critical error: Error in map file! (Bad.map)");
    }
    TakeQuitMessages();
    // A terrain left after a broken read is kept but never built.
    ASSERT_EQ(E.Terrain->Count(), Case.Terrains);
    if (Case.Terrains) {
      EXPECT_FALSE(E.Terrain->Items(0)->IsBuilt());
    }
    Frame(E);
    // Nothing is drawn in any case, whether the load failed or not.
    EXPECT_EQ(E.GetTriangleCount(), 0);
  }
  // One line per failed case, four in all.
  EXPECT_EQ(LinesStartingWith("ERROR> Map file Bad.map, line ").size(), 4u);
}

TEST_F(TerrainTest, AValueWithoutItsClosingMarkReadsToItsEnd) {
  TZelvo3D_Engine& E = OnDevice();
  TZelvo3D_TerrainEngine& L = *E.Terrain;
  const std::string Value = ",100000,-250000";
  // Position 1 steps over the leading comma.
  L.ReadPos = 1;
  EXPECT_FLOAT_EQ(L.ReadHeight(Value, ','), 1);
  // The second number has no comma after it and is read to the end of the value.
  EXPECT_FLOAT_EQ(L.ReadHeight(Value, ','), -2.5f);
  // The value is 15 characters long, and ReadPos stands at 16, one past the end, as if past a
  // closing comma.
  EXPECT_EQ(L.ReadPos, 16);
  // Past the end, every read gives 0 and logs a missing-height line, one for each of these two
  // reads.
  EXPECT_FLOAT_EQ(L.ReadHeight(Value, ','), 0);
  EXPECT_FLOAT_EQ(L.ReadHeight(Value, ','), 0);
  EXPECT_EQ(Count(MissingHeight), 2u);
}

}  // namespace
}  // namespace zelvo::test
