#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/RenderFixture.h"
#include "engine/core/Zelvo3DGeometry.h"
#include "engine/core/Zelvo3DRender.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/core/Zelvo3DVertexDefs.h"

namespace zelvo::test {
namespace {

// Scene.map: a lightmapped wall in the left half (grey texture, orange lightmap drawn 2x), a cream
// box in the right half lit by a magenta lamp in front of it.
const int WallX = ScreenX(-100, 100), WallY = ScreenY(20, 100);
const int BoxX = ScreenX(40, 100), BoxY = ScreenY(10, 100);  // off the diagonals of both quads

TEST_F(RenderTest, TheSceneShowsTheWallWithItsLightmapAndTheBoxLitByTheLamp) {
  TZelvo3D_Engine& E = Started();
  ASSERT_TRUE(E.LoadMapFile("Scene.map"));
  const TPicture P = Frame(E);
  EXPECT_TRUE(Near(P.At(WallX, WallY), {192, 96, 48}));
  EXPECT_TRUE(Near(P.At(BoxX, BoxY), {255, 0, 128}));
  EXPECT_TRUE(Near(P.At(80, 10), Black));  // between them, above both
  EXPECT_EQ(E.GetTriangleCount(), 4);
}

struct TStateCase {
  const char* Name;
  int Wireframe, Lighting, Textures, Bones;
  TRgb Wall, Box;
};

TEST_F(RenderTest, EngineStatesChooseFillLightingAndTextures) {
  const TStateCase Cases[] = {
      {"everything", 0, 1, 1, 0, {192, 96, 48}, {255, 0, 128}},
      {"no lighting: base texture, plain white light", 0, 0, 1, 0, {96, 96, 96}, {255, 255, 128}},
      {"no textures: lightmap alone, lit untextured", 0, 1, 0, 0, {255, 128, 64}, {255, 0, 255}},
      {"neither: untextured and unlit", 0, 0, 0, 0, {255, 255, 255}, {255, 255, 255}},
      {"wireframe: edges only", 1, 1, 1, 0, Black, Black},
      {"bones: the model list is empty", 0, 1, 1, 1, {192, 96, 48}, {255, 0, 128}},
  };
  TZelvo3D_Engine& E = Started();
  ASSERT_TRUE(E.LoadMapFile("Scene.map"));
  for (const TStateCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    E.SetState(esWireframe, Case.Wireframe);
    E.SetState(esLighting, Case.Lighting);
    E.SetState(esTextures, Case.Textures);
    E.SetState(esBones, Case.Bones);
    const TPicture P = Frame(E);
    EXPECT_TRUE(Near(P.At(WallX, WallY), Case.Wall));
    EXPECT_TRUE(Near(P.At(BoxX, BoxY), Case.Box));
  }
}

TEST_F(RenderTest, WireframeDrawsTheEdges) {
  TZelvo3D_Engine& E = Started();
  ASSERT_TRUE(E.LoadMapFile("Scene.map"));
  E.SetState(esWireframe, 1);
  E.SetState(esLighting, 0);
  const TPicture P = Frame(E);
  // The box's left edge, x = 30, and the wall's right edge, x = -20.
  EXPECT_TRUE(Near(P.BrightestAround(ScreenX(30, 100), 60), {255, 255, 128}));
  EXPECT_TRUE(Near(P.BrightestAround(ScreenX(-20, 100), 60), {96, 96, 96}));
}

struct TCullCase {
  const char* Name;
  const char* Pos;
  int Triangles;
};

TEST_F(RenderTest, InstancesOutsideTheFrustumAreNotDrawnNorCounted) {
  const TCullCase Cases[] = {
      {"in front", "(0,0,10000000)", 2},
      {"behind the camera", "(0,0,-10000000)", 0},
      {"beyond the far plane", "(0,0,2000000000)", 0},
      {"centre outside, edge inside the view", "(15000000,0,10000000)", 2},
  };
  TZelvo3D_Engine& E = Started();
  for (const TCullCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Reload(E, {"{?MESHLIST", std::string("Mesh=Box;MeshFile=Box.mesh;Pos=") + Case.Pos + ";",
               "Mesh=Lost;MeshFile=Missing.mesh;Pos=(0,0,10000000);", "END}"});
    Frame(E);
    EXPECT_EQ(E.GetTriangleCount(), Case.Triangles);
    EXPECT_EQ(E.Geometry->MeshList->MeshCount(), 1);  // the missing mesh file made no mesh
  }
}

TEST_F(RenderTest, EachInstanceDrawsTheLevelOfDetailOfItsDistance) {
  // The near instance (117 away) draws the whole square, the far one (209 away, twice the size)
  // the level from 150 on, its left half only; one after the other, each binds its own level.
  TZelvo3D_Engine& E = WithMap({"{?MESHLIST", "Mesh=Near;MeshFile=Lod.mesh;Pos=(-6000000,0,10000000);",
                                "Mesh=Far;MeshFile=Lod.mesh;Pos=(6000000,0,20000000);Scale=(200000,200000,200000);",
                                "END}"});
  E.SetState(esLighting, 0);
  const TPicture P = Frame(E);
  const TRgb White{255, 255, 255};
  EXPECT_TRUE(Near(P.At(ScreenX(-70, 100), ScreenY(10, 100)), White));
  EXPECT_TRUE(Near(P.At(ScreenX(-50, 100), ScreenY(10, 100)), White));
  EXPECT_TRUE(Near(P.At(ScreenX(40, 200), ScreenY(10, 200)), White));
  EXPECT_TRUE(Near(P.At(ScreenX(80, 200), ScreenY(10, 200)), Black));
  EXPECT_EQ(E.GetTriangleCount(), 4);
}

struct TSkyCase {
  const char* Name;
  const char* Vars;
  int SkyPass;
  bool SkyShows;
};

TEST_F(RenderTest, TheSkyPassDrawsAroundTheSkyDummyBehindEverything) {
  const TSkyCase Cases[] = {
      {"sky on", "Engine.Class=SkyboxInfo||Radius=500||", 1, true},
      {"sky pass off", "Engine.Class=SkyboxInfo||Radius=500||", 0, false},
      {"radius 0", "Engine.Class=SkyboxInfo||Radius=0||", 1, false},
      {"no radius", "Engine.Class=SkyboxInfo||", 1, false},
      {"radius no number", "Engine.Class=SkyboxInfo||Radius=far||", 1, false},
  };
  TZelvo3D_Engine& E = Started();
  E.SetState(esLighting, 0);
  for (const TSkyCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The sky box stands 50 before the dummy, three times the box's size, so it fills the view;
    // the front box stands 200 before the camera.
    Reload(E, {"{?DUMMYS", std::string("Dummy=Sky;Pos=(100000000,0,0);Vars=") + Case.Vars + ";",
               "END}", "{?MESHLIST",
               "Mesh=SkyBox;MeshFile=Box.mesh;Texture=Green.bmp;Pos=(100000000,0,5000000);"
               "Scale=(300000,300000,300000);",
               "Mesh=Front;MeshFile=Box.mesh;Texture=Cream.bmp;Pos=(0,0,20000000);", "END}"});
    E.SetState(esSkyPass, Case.SkyPass);
    const TPicture P = Frame(E);
    EXPECT_TRUE(Near(P.At(80, 60), {255, 255, 128}));  // the nearer sky box is behind the front box
    EXPECT_TRUE(Near(P.At(30, 60), Case.SkyShows ? TRgb{0, 255, 0} : Black));
  }
}

TEST_F(RenderTest, EditorIconsShowAtLightsTintedAtSoundEmittersTriggersAndAtDummiesWithTheirTextureAndScale) {
  TZelvo3D_Engine& E = WithMap({"{?LIGHTS", "Light=Lamp;Pos=(-4000000,0,10000000);r=255;g=0;b=255;", "END}", "{?DUMMYS",
                                "Dummy=Spot;Pos=(4000000,0,10000000);Scale=(4000000,4000000,4000000);Texture=Yellow.bmp;",
                                "END}", "{?SOUNDS", "Sound=Bell;Pos=(0,3000000,10000000);Scale=(900000,900000,900000);",
                                "END}", "{?TRIGGERS", "Trigger=Gate;Pos=(0,-3000000,10000000);Radius=100000;", "END}"});
  const int GateY = ScreenY(-30, 100);
  const int BellY = ScreenY(30, 100), BellRim = ScreenX(10, 100);  // inside an icon of 25, outside one of 9
  const int LampX = ScreenX(-40, 100), SpotX = ScreenX(40, 100);
  const int SpotRim = ScreenX(57, 100);  // inside an icon of 40, outside one of 25
  TPicture P = Frame(E);
  EXPECT_TRUE(Near(P.At(LampX, 60), Black));
  EXPECT_TRUE(Near(P.At(SpotX, 60), Black));
  EXPECT_TRUE(Near(P.At(BellRim, GateY), Black));

  E.SetState(esEditorIcons, 1);
  P = Frame(E);
  EXPECT_TRUE(Near(P.At(LampX, 60), {255, 0, 255}));
  EXPECT_TRUE(Near(P.At(SpotX, 60), {255, 255, 0}));
  EXPECT_TRUE(Near(P.At(SpotRim, 60), {255, 255, 0}));
  EXPECT_TRUE(Near(P.At(80, BellY), {0, 255, 255}));  // a sound emitter's icon keeps the size of 25
  EXPECT_TRUE(Near(P.At(BellRim, BellY), {0, 255, 255}));
  EXPECT_TRUE(Near(P.At(BellRim, GateY), {255, 0, 0}));  // a trigger's icon has the size of 25, whatever its radius
  EXPECT_EQ(E.GetTriangleCount(), 0);  // icons are not counted
}

TEST_F(RenderTest, ARenderTargetCamerasViewIsSampledAsATexture) {
  // The camera 1000 up, turned a quarter to the right, sees a green quad that faces it (a yellow
  // one stands where it would look unturned); the quad before the main camera wears its view.
  TZelvo3D_Engine& E = WithMap({"{?DUMMYS",
                                "Dummy=Cam;Pos=(0,100000000,0);Rot=(157080,0,0);"
                                "Vars=Engine.Class=RenderTargetCamera||Texture=Mirror||Width=64||Height=64||;",
                                "END}", "{?MESHLIST",
                                "Mesh=Seen;MeshFile=Box.mesh;Texture=Green.bmp;Pos=(10000000,100000000,0);Rot=(157080,0,0);",
                                "Mesh=Ahead;MeshFile=Box.mesh;Texture=Yellow.bmp;Pos=(0,100000000,10000000);",
                                "Mesh=Screen;MeshFile=Box.mesh;Texture=Mirror;Pos=(0,0,5000000);", "END}"});
  E.SetState(esLighting, 0);
  const TPicture P = Frame(E);
  EXPECT_TRUE(Near(P.At(ScreenX(3, 50), ScreenY(3, 50)), {0, 255, 0}));
  // Near the screen box's corner the view shows the camera's clear colour, not the green box.
  EXPECT_TRUE(Near(P.At(ScreenX(-17, 50), ScreenY(17, 50)), Black));
  EXPECT_TRUE(Near(P.At(ScreenX(30, 50), 60), Black));  // beside the screen box
}

TEST_F(RenderTest, LinesAndQuadsDrawWithTheCurrentCamera) {
  TZelvo3D_Engine& E = Started();
  ASSERT_TRUE(E.BeginFrame());
  TZelvo3D_Render& R = *E.Render;
  R.Camera = E.Camera.get();
  E.Camera->Apply(E.Screen);
  gpu::TDevice& D = *E.Screen->Device();
  D.SetRenderState(gpu::TRenderState::Lighting, 0);
  D.SetRenderState(gpu::TRenderState::ZEnable, 0);
  R.TriangleCount = 0;
  E.DrawLine({-50, 30, 100}, {50, 30, 100}, {2, 0.5f, -1, 1});  // clamped to (255, 128, 0)
  EXPECT_EQ(R.TriangleCount, 0);

  const int Green = E.Textures->LoadTexture("Green.bmp");
  E.Textures->SetTexture(Green);
  D.SetFvf(FVF_LITVERTEX);
  // Corners of a quad in the lower left, placed 100 away by the translation.
  const TZelvo3D_QuadCorners Quad{{{-40, -10, 0}, {-40, -30, 0}, {-10, -10, 0}, {-10, -30, 0}}, {0, 0, 1, 1}, {0, 1, 0, 1}};
  E.DrawQuadUV(Quad, {0, 0, 100}, {0, 0, 0}, {1, 1, 1});
  E.DrawQuad({30, -20, 100}, {0, 0, 0}, {20, 20, 20});
  EXPECT_EQ(R.TriangleCount, 4);

  gpu::PSurface Surface;
  D.GetBackBuffer(Surface);
  const TPicture P{W, H, Surface->ReadPixels()};
  E.EndFrame();
  EXPECT_TRUE(Near(P.BrightestAround(80, ScreenY(30, 100)), {255, 128, 0}));
  EXPECT_TRUE(Near(P.At(ScreenX(-25, 100), ScreenY(-20, 100)), {0, 255, 0}));
  EXPECT_TRUE(Near(P.At(ScreenX(-5, 100), ScreenY(-20, 100)), Black));
  EXPECT_TRUE(Near(P.At(ScreenX(30, 100), ScreenY(-20, 100)), {0, 255, 0}));
}

TEST_F(RenderTest, SystemTexturesAreLoadedAgainAfterAClear) {
  TZelvo3D_Engine& E = Started();
  auto Named = [&E](int Index) {
    return Index >= 0 && Index < E.Textures->Count() ? E.Textures->Textures[size_t(Index)]->GetName() : std::string();
  };
  EXPECT_EQ(Named(E.Render->SystemTextures[stLight]), "System\\Textures\\Light.tga");
  EXPECT_EQ(E.Render->SystemTextures[stEmitter], -1);  // no such file among the fixtures
  E.Clear();
  EXPECT_EQ(Named(E.Render->SystemTextures[stLight]), "System\\Textures\\Light.tga");
}

}  // namespace
}  // namespace zelvo::test
