/*
 * Checks how an object reads the key lines of a map or mesh block into positions and triangles,
 * and how a bad number raises an error naming its line. It also checks that Clear resets the
 * object. The build tests run on a device made by TDeviceHost and read the vertex buffer back,
 * checking layouts, summed normals, dropped triangles and drawn pixels. Scaled integers in the
 * block text become floats: each is divided by 100000, so 100000 reads as 1.
 */
#include "engine/core/Zelvo3DObject.h"

#include <gtest/gtest.h>

#include "engine/core/Zelvo3DVertexDefs.h"
#include "platform/os/SysUtils.h"
#include "tests/engine/core/MeshTestKit.h"

namespace zelvo {
namespace {

using test::TDeviceHost;
using test::TLogCapture;

// Makes an object with ID 7 and false as its second argument, then reads the block under Header,
// which defaults to the mesh header.
std::unique_ptr<TZelvo3D_Object> Read(const std::string& Text, const std::string& Header = "{?MESH") {
  auto Object = std::make_unique<TZelvo3D_Object>(7, false);
  Object->LoadFromBlock(Text, Header);
  return Object;
}

// Each case gives block text and the name, renderable flag, cull mode and position and triangle
// counts expected after reading it.
TEST(Object, ReadsTheKeysOfABlock) {
  const struct {
    const char* Text;
    const char* Name;
    bool Renderable;
    int Cull;
    size_t Positions;
    size_t Triangles;
  } Cases[] = {
      {"{?MESH\nObject=Cube\nRenderable=1\nCull=3\nVector=V0(0,0,0);V1(1,2,3);\n", "Cube", true, 3, 2, 0},
      {"Object=Before\n{?MESH\nobJECT=Cube\n", "Cube", true, 2, 0, 0},            // lines before the header
      {"{?MESH\nRenderable=2\n", "", false, 2, 0, 0},                               // only 1 is renderable
      {"{?MESH\nObject =Cube\nCull=1\n", "", true, 1, 0, 0},                         // a blank makes another key
      {"{?MESH\nObject=A\n\nCull=1\nstop\nCull=3\nEND}\n", "A", true, 1, 0, 0},     // the first line without "="
      {"{?MESH\nObject=A\nEND}\n{?MESH\nVector=V0(1,1,1);\nEND}\n", "A", true, 2, 1, 0},  // a second header appends
      {"{?MESH\nVector=\nVector=V0(0,0,0);V1(1,1,1)\n", "", true, 2, 1, 0},          // after the last ";" nothing
      {"{?MESH\r\nObject=Crlf\r\nCull=3\r\nEND}\r\n", "Crlf", true, 3, 0, 0},
      {"{?OBJECT\nObject=Other header\n", "", true, 2, 0, 0},
  };
  // Defaults show in the cases: an unnamed object is renderable with cull mode 2.
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    auto Object_ = Read(Case.Text);
    TZelvo3D_Object& Object = *Object_;
    EXPECT_EQ(Object.Name, Case.Name);
    EXPECT_EQ(Object.Renderable, Case.Renderable);
    EXPECT_EQ(Object.CullMode, Case.Cull);
    EXPECT_EQ(Object.Positions.size(), Case.Positions);
    EXPECT_EQ(Object.Triangles.size(), Case.Triangles);
    // Reading never builds, whatever the text holds.
    EXPECT_FALSE(Object.Built);
  }
}

// The first LMCoor line comes before any triangle, and the later one lines up with the first
// triangle's corners.
TEST(Object, ReadsCornersAndLightmapCoordinates) {
  auto Object_ = Read(
      "{?MESH\nLMCoor=V0(100000,100000);V0(1,1);V0(1,1);\nTexture=Cube.jpg\nLightmap=Cube_LM.bmp\n"
      "Vector=V0(0,0,0);V1(-890000,890000,1141000);V7(1,2,3);\n"
      "Vertex=V2(011038,088962);V0(0,0);V1(50000,25000);V9(1,1);\nLMCoor=V5(10000,20000);V5(30000,40000);\n"
      "Vertex=V1(1,2);V2(3,4);\n");
  TZelvo3D_Object& Object = *Object_;
  EXPECT_EQ(Object.TextureName, "Cube.jpg");
  EXPECT_EQ(Object.LightmapName, "Cube_LM.bmp");
  ASSERT_EQ(Object.Positions.size(), 3u);
  EXPECT_EQ(Object.Positions[1], MakeVector(-8.9f, 8.9f, 11.41f));  // the label number is not the index
  // V7(1,2,3) gives 1/100000, 2/100000 and 3/100000, so small integers become tiny coordinates.
  EXPECT_EQ(Object.Positions[2], MakeVector(0.00001f, 0.00002f, 0.00003f));
  ASSERT_EQ(Object.Triangles.size(), 2u);
  const TZelvo3D_TriangleCorner* C = Object.Triangles[0].Corners;
  // Corner 0 comes from V2(011038,088962); its leading zeros change nothing, so U is 11038/100000.
  EXPECT_EQ(C[0].PositionIndex, 2);
  EXPECT_FLOAT_EQ(C[0].U, 0.11038f);
  EXPECT_FLOAT_EQ(C[0].V, 0.88962f);
  // The first Vertex line holds four corners but makes one triangle, and corner 2 keeps
  // V1(50000,25000) rather than the fourth entry.
  EXPECT_EQ(C[2].PositionIndex, 1);
  EXPECT_FLOAT_EQ(C[2].V, 0.25f);
  // The lightmap line before any triangle changed nothing; the later one set two corners.
  EXPECT_FLOAT_EQ(C[0].LU, 0.1f);
  // The second LMCoor pair, (30000, 40000), went to corner 1, and its V5 label chose no position.
  EXPECT_FLOAT_EQ(C[1].LV, 0.4f);
  EXPECT_EQ(C[2].LU, 0);
  // Missing corners repeat the last one given: a degenerate triangle.
  const TZelvo3D_TriangleCorner* D = Object.Triangles[1].Corners;
  // The last Vertex line gives only V1 and V2, so corner 2 copies V2 with its U and V.
  EXPECT_EQ(D[2].PositionIndex, 2);
  EXPECT_EQ(D[2].U, D[1].U);
}

TEST(Object, ABadNumberRaisesNamingTheLine) {
  for (const char* Text : {"{?MESH\nObject=A\nCull=three\n", "{?MESH\nObject=A\nRenderable=\n",
                           "{?MESH\nObject=A\nVector=V0(1.5,,2);\n", "{?MESH\nObject=A\nVertex=V(1,1);V1(0,0);V1(0,0);\n"}) {
    SCOPED_TRACE(Text);
    try {
      Read(Text);
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& E) {
      EXPECT_NE(E.Message().find("line 3"), std::string::npos) << E.Message();
    }
  }
}

// The block sets a texture, a cull mode, a position and a triangle, and the test then sets a
// texture index and a colour for Clear to undo.
TEST(Object, ClearEmptiesAndResets) {
  auto Object_ = Read("{?MESH\nTexture=A.jpg\nCull=3\nVector=V0(0,0,0);\nVertex=V0(0,0);V0(0,0);V0(0,0);\n");
  TZelvo3D_Object& Object = *Object_;
  Object.TextureIndex = 4;
  Object.Colour = 0xFF00FF00;
  Object.Clear();
  EXPECT_TRUE(Object.Positions.empty());
  EXPECT_TRUE(Object.Triangles.empty());
  // Clear goes back to the defaults a fresh object has: cull 2, no texture index, white colour.
  EXPECT_EQ(Object.CullMode, 2);
  EXPECT_EQ(Object.TextureIndex, -1);
  EXPECT_EQ(Object.TextureName, "");
  EXPECT_EQ(Object.Colour, 0xFFFFFFFFu);
}

class ObjectBuild : public ::testing::Test {
protected:
  // An assertion failing in SetUp skips the test body, so no test builds without a device.
  void SetUp() override { ASSERT_TRUE(Host.Device) << SDL_GetError(); }
  TDeviceHost Host;
  TLogCapture Log;
};

// Two triangles that share positions 1 and 3, in different planes: (0, 0, 1) and (2, 0, 0).
const char* const SharedCorners =
    "{?MESH\nVector=V0(0,0,0);V1(0,0,100000);V2(100000,0,100000);V3(0,100000,100000);V4(0,0,300000);\n"
    "Vertex=V1(0,0);V2(100000,0);V3(0,100000);\nVertex=V1(0,0);V3(0,100000);V4(50000,25000);\n";

// Build writes three vertices per triangle in corner order, and each vertex carries the sum of the
// unnormalised normals of the triangles using its position.
TEST_F(ObjectBuild, LitVerticesCarrySummedNormals) {
  auto Object_ = Read(SharedCorners);
  TZelvo3D_Object& Object = *Object_;
  Object.Colour = 0xFF112233;
  // Build answers true when a buffer was made.
  ASSERT_TRUE(Object.Build(Host.Device.get()));
  EXPECT_TRUE(Object.IsDrawable());
  EXPECT_EQ(Object.TriangleCount(), 2);
  // An object made with false as its second argument builds lit vertices.
  EXPECT_EQ(Object.VertexBuffer->GetFvf(), FVF_LITVERTEX);
  const auto V = TDeviceHost::Vertices<TZelvo3D_LitVertex>(Object.VertexBuffer);
  ASSERT_EQ(V.size(), 6u);
  const struct {
    float X, Y, Z, NX, NY, NZ, U, V;
  } Expected[] = {{0, 0, 1, 2, 0, 1, 0, 0}, {1, 0, 1, 0, 0, 1, 1, 0},   {0, 1, 1, 2, 0, 1, 0, 1},
                  {0, 0, 1, 2, 0, 1, 0, 0}, {0, 1, 1, 2, 0, 1, 0, 1},   {0, 0, 3, 2, 0, 0, 0.5f, 0.25f}};
  for (size_t I = 0; I < 6; ++I) {
    SCOPED_TRACE(I);
    const auto& E = Expected[I];
    EXPECT_FLOAT_EQ(V[I].X, E.X);
    EXPECT_FLOAT_EQ(V[I].Y, E.Y);
    EXPECT_FLOAT_EQ(V[I].Z, E.Z);
    EXPECT_FLOAT_EQ(V[I].NX, E.NX);
    EXPECT_FLOAT_EQ(V[I].NY, E.NY);
    EXPECT_FLOAT_EQ(V[I].NZ, E.NZ);
    // Every lit vertex takes the object's Colour.
    EXPECT_EQ(V[I].Colour, 0xFF112233u);
    EXPECT_FLOAT_EQ(V[I].U, E.U);
    EXPECT_FLOAT_EQ(V[I].V, E.V);
  }
}

TEST_F(ObjectBuild, LightmappedVerticesCarryBothCoordinates) {
  // True as the second argument makes the object lightmapped, which chooses the lightmap vertex
  // layout.
  TZelvo3D_Object Object(1, true);
  Object.LoadFromBlock("{?OBJECT\nVector=V0(0,0,0);V1(100000,200000,300000);\n"
                       "Vertex=V1(10000,20000);V0(0,0);V1(0,0);\nLMCoor=V0(30000,40000);V0(0,0);V0(0,0);\n",
                       "{?OBJECT");
  ASSERT_TRUE(Object.Build(Host.Device.get()));
  // That layout holds the texture coordinates and the lightmap ones side by side.
  EXPECT_EQ(Object.VertexBuffer->GetFvf(), FVF_LIGHTMAPVERTEX);
  const auto V = TDeviceHost::Vertices<TZelvo3D_LightmapVertex>(Object.VertexBuffer);
  ASSERT_EQ(V.size(), 3u);
  EXPECT_FLOAT_EQ(V[0].Z, 3);
  // No Colour was set, so the default white shows.
  EXPECT_EQ(V[0].Colour, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(V[0].U, 0.1f);
  EXPECT_FLOAT_EQ(V[0].V, 0.2f);
  // The LMCoor line after the triangle gave corner 0 its (30000, 40000), read as 0.3 and 0.4.
  EXPECT_FLOAT_EQ(V[0].LU, 0.3f);
  EXPECT_FLOAT_EQ(V[0].LV, 0.4f);
  // Vertex 1 is corner V0, the position at the origin.
  EXPECT_FLOAT_EQ(V[1].X, 0);
}

TEST_F(ObjectBuild, ATriangleBeyondThePositionsIsDroppedWithALogLine) {
  // Triangle 0 names position 3, but positions run only from 0 to 2.
  auto Object_ = Read("{?MESH\nObject=Broken\nVector=V0(0,0,0);V1(0,0,100000);V2(100000,0,0);\n"
                                "Vertex=V0(0,0);V1(0,0);V3(0,0);\nVertex=V0(0,0);V1(0,0);V2(0,0);\n");
  TZelvo3D_Object& Object = *Object_;
  ASSERT_TRUE(Object.Build(Host.Device.get()));
  // The bad triangle is removed from Triangles itself, and the one after it moves to index 0.
  EXPECT_EQ(Object.TriangleCount(), 1);
  ASSERT_EQ(Object.Triangles.size(), 1u);  // gone for the lightmapper and the physics too
  EXPECT_EQ(Object.Triangles[0].Corners[2].PositionIndex, 2);
  // The log line names the object, the triangle's index and the position against the count.
  EXPECT_TRUE(Log.Has("ERROR> Object Broken: triangle 0 uses position 3 of 3"));
}

TEST_F(ObjectBuild, NothingToBuildIsNoBuffer) {
  auto Empty_ = Read("{?MESH\nVector=V0(0,0,0);\n");
  TZelvo3D_Object& Empty = *Empty_;
  // Positions alone are not enough, because a build with no triangles makes no buffer and answers
  // false.
  EXPECT_FALSE(Empty.Build(Host.Device.get()));
  EXPECT_FALSE(Empty.IsDrawable());
  EXPECT_EQ(Empty.VertexBuffer, nullptr);
  auto NoDevice_ = Read(SharedCorners);
  TZelvo3D_Object& NoDevice = *NoDevice_;
  // Without a device Build fails but keeps the triangles it read.
  EXPECT_FALSE(NoDevice.Build(static_cast<gpu::TDevice*>(nullptr)));
  EXPECT_EQ(NoDevice.TriangleCount(), 2);
  EXPECT_FALSE(NoDevice.Built);
}

TEST_F(ObjectBuild, TheDeviceDrawsTheBuiltBuffer) {
  // A triangle over the middle of the target in clip space, drawn unlit in its vertex colour.
  auto Object_ = Read("{?MESH\nVector=V0(0,0,0);V1(-100000,-100000,50000);V2(0,100000,50000);"
                                "V3(100000,-100000,50000);\nVertex=V1(0,0);V2(0,0);V3(0,0);\n");
  TZelvo3D_Object& Object = *Object_;
  Object.Colour = 0xFFFF0000;
  ASSERT_TRUE(Object.Build(Host.Device.get()));
  gpu::TDevice& D = *Host.Device;
  // Lighting is off so the vertex colour shows unchanged, and culling is off so the winding cannot
  // hide the triangle.
  D.SetRenderState(gpu::TRenderState::Lighting, 0);
  D.SetRenderState(gpu::TRenderState::CullMode, gpu::cullNone);
  D.Clear(gpu::clearTarget, 0xFF000000, 1, 0);
  ASSERT_EQ(D.BeginScene(), gpu::hrOk);
  D.SetFvf(FVF_LITVERTEX);
  D.SetStreamSource(0, Object.VertexBuffer, 0, sizeof(TZelvo3D_LitVertex));
  EXPECT_EQ(D.DrawPrimitive(gpu::TPrimitiveType::TriangleList, 0, Object.TriangleCount()), gpu::hrOk);
  D.EndScene();
  gpu::PSurface Back;
  D.GetBackBuffer(Back);
  const std::vector<uint32_t> Pixels = Back->ReadPixels();
  ASSERT_EQ(Pixels.size(), size_t{TDeviceHost::W * TDeviceHost::H});
  // The centre pixel lies inside the triangle; the mask drops alpha before comparing.
  EXPECT_EQ(Pixels[TDeviceHost::H / 2 * TDeviceHost::W + TDeviceHost::W / 2] & 0xFFFFFF, 0xFF0000u);
  // Pixel (1, 1) is outside the triangle and keeps the black the target was cleared to.
  EXPECT_EQ(Pixels[1 * TDeviceHost::W + 1] & 0xFFFFFF, 0u);
}

}  // namespace
}  // namespace zelvo
