// The scene's dummies, cameras and lights as a loaded map gives them to a started engine.
#include "engine/core/Zelvo3DDummyAssign.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/EngineFixture.h"
#include "engine/core/Zelvo3DCamera.h"
#include "engine/core/Zelvo3DDummyActor.h"
#include "engine/core/Zelvo3DLight.h"
#include "engine/core/Zelvo3DTexture.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/ostrel/OstrelScreen.h"

namespace zelvo {
namespace {

// The current version line, which starts every map text built here.
const std::string Version = "Zelvo3D v0.9 (DX9.2006)\r\n";

// Wraps the lines in one dummy block after the version line, each line ending in CRLF and the
// block closed by END}.
std::string DummyMap(const std::vector<std::string>& Lines) {
  std::string Text = Version + "{?DUMMYS\r\n";
  for (const std::string& Line : Lines) Text += Line + "\r\n";
  return Text + "END}\r\n";
}

class EngineScene : public EngineTest {
protected:
  // Makes the engine and starts its device on the fixture's window at 160 by 120 with 32 bits.
  TZelvo3D_Engine& Started() {
    TZelvo3D_Engine& E = Make();
    E.InitDevice(Window->WindowID(), 160, 120, 32);
    return E;
  }
  static void Load(TZelvo3D_Engine& E, const std::string& Text) { ASSERT_TRUE(E.LoadMapText(Text, "Scene.map")); }
  // Gives the named texture when it exists and is a render target. A missing name or a texture of
  // another kind gives nullptr.
  static TZelvo3D_RenderTarget* Target(TZelvo3D_Engine& E, const std::string& Name) {
    const int Index = E.Textures->IndexOfName(Name);
    return Index < 0 ? nullptr : dynamic_cast<TZelvo3D_RenderTarget*>(E.Textures->Textures[size_t(Index)].get());
  }
  // Runs one whole frame with a step of 0.02. Returns false when BeginFrame refuses, as on a lost
  // device.
  static bool Frame(TZelvo3D_Engine& E) {
    if (!E.BeginFrame()) return false;
    E.Update(0.02f);
    E.EndFrame();
    return true;
  }
};

// A dummy whose Engine.Class is RenderTargetCamera gets a camera tied to it and to the texture its
// Texture variable names. That texture is made at the size the variables give; here Width=128
// without a Height gives 128 by 256.
TEST_F(EngineScene, ARenderTargetCameraComesFromItsDummy) {
  TZelvo3D_Engine& E = Started();
  Load(E, DummyMap({"Dummy=Cam1;Pos=(0,100000,0);Vars=Engine.Class=RenderTargetCamera||Texture=Mirror||Width=128||;"}));
  ASSERT_EQ(E.Dummies->Count(), 1);
  TZelvo3D_DummyActor* Dummy = E.Dummies->Items(0);
  EXPECT_EQ(Dummy->Name, "Cam1");
  EXPECT_EQ(Dummy->Position, (TZelvo3D_Vector{0, 1, 0}));
  ASSERT_EQ(E.CameraList->Count(), 1);
  TZelvo3D_CameraRenderTarget& Camera = *E.CameraList->Cameras[0];
  TZelvo3D_RenderTarget* Mirror = Target(E, "Mirror");
  ASSERT_NE(Mirror, nullptr);
  EXPECT_EQ(Camera.Texture, Mirror);
  EXPECT_EQ(Camera.Dummy, Dummy);
  EXPECT_TRUE(Camera.Active);
  EXPECT_EQ(Mirror->Width, 128);
  EXPECT_EQ(Mirror->Height, 256);
  ASSERT_TRUE(Mirror->Texture);
  // The target's clear colour is opaque black, {0,0,0,1} as floats.
  EXPECT_EQ((std::vector<float>(Mirror->ClearColor, Mirror->ClearColor + 4)), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_FALSE(LinesStartingWith("LOG> Found cam!").empty());

  // Each frame the camera follows its dummy and clears its texture before drawing into it.
  Dummy->Position = {5, 6, 7};
  Dummy->Rotation = {0.5f, 0.25f, 0};
  ASSERT_TRUE(Frame(E));
  EXPECT_EQ(Camera.Position, Dummy->Position);
  EXPECT_EQ(Camera.Rotation, Dummy->Rotation);
  EXPECT_EQ(Camera.FOV, 90);
  // Reading the texture's top level back shows that the clear reached every pixel, first and last.
  gpu::PSurface Surface;
  ASSERT_EQ(Mirror->Texture->GetSurfaceLevel(0, Surface), gpu::hrOk);
  const std::vector<uint32_t> Pixels = Surface->ReadPixels();
  ASSERT_EQ(Pixels.size(), 128u * 256u);
  EXPECT_EQ(Pixels.front(), 0xFF000000);
  EXPECT_EQ(Pixels.back(), 0xFF000000);
}

// The class name is matched without regard to case. No Width or Height gives 256 by 256, and
// Width=1 with Height=abc also gives 256 by 256. Width=1 with Height=-4 gives 2 by 2, and Width=64
// with Height=32 is kept as given.
TEST_F(EngineScene, TheTextureVariablesDecideTheCameraAndItsSize) {
  const struct {
    const char* Vars;
    int Cameras, Width, Height;
  } Cases[] = {
      {"Engine.Class=rendertargetCAMERA||Texture=T||", 1, 256, 256},
      {"Engine.Class=RenderTargetCamera||Texture=T||Width=1||Height=abc||", 1, 256, 256},
      {"Engine.Class=RenderTargetCamera||Texture=T||Width=1||Height=-4||", 1, 2, 2},
      {"Engine.Class=RenderTargetCamera||Texture=T||Width=64||Height=32||", 1, 64, 32},
      {"Engine.Class=RenderTargetCamera||Width=64||", 0, 0, 0},  // no texture named
      {"Engine.Class=Other||Texture=T||", 0, 0, 0},
  };
  TZelvo3D_Engine& E = Started();
  for (const auto& C : Cases) {
    // Clears between cases so that each load leaves at most its own camera.
    E.Clear();
    Load(E, DummyMap({std::string("Dummy=d;Vars=") + C.Vars + ";"}));
    ASSERT_EQ(E.CameraList->Count(), C.Cameras) << C.Vars;
    if (!C.Cameras) continue;
    EXPECT_EQ(E.CameraList->Cameras[0]->Texture->Width, C.Width) << C.Vars;
    EXPECT_EQ(E.CameraList->Cameras[0]->Texture->Height, C.Height) << C.Vars;
  }
}

// With this device a width of 4096 is made and 4097 is not. The camera is still added, holding a
// target without a device texture, and one error line is logged.
TEST_F(EngineScene, ACameraTargetLargerThanTheDevicesTexturesIsNotMade) {
  const struct {
    const char* Vars;
    bool Made;
  } Cases[] = {
      {"Engine.Class=RenderTargetCamera||Texture=T||Width=4096||Height=2||", true},
      {"Engine.Class=RenderTargetCamera||Texture=T||Width=4097||Height=2||", false},
      {"Engine.Class=RenderTargetCamera||Texture=T||Width=16384||Height=16384||", false},
  };
  TZelvo3D_Engine& E = Started();
  for (const auto& C : Cases) {
    E.Clear();
    Log.Clear();
    Load(E, DummyMap({std::string("Dummy=d;Vars=") + C.Vars + ";"}));
    ASSERT_EQ(E.CameraList->Count(), 1) << C.Vars;
    EXPECT_EQ(E.CameraList->Cameras[0]->Texture->Texture != nullptr, C.Made) << C.Vars;
    EXPECT_EQ(LinesStartingWith("ERROR> Failed to create render target texture").size(), C.Made ? 0u : 1u) << C.Vars;
  }
}

// Texture names are looked up without regard to case. "wall" finds a static texture, so dummy a
// gets no camera. "SCREEN" finds the existing render target, which is reused at its own width of
// 32 despite Width=512, takes the name as written, and no texture is added.
TEST_F(EngineScene, ATextureOfAnotherKindAddsNoCameraAndARenderTargetIsReused) {
  TZelvo3D_Engine& E = Started();
  E.Textures->Textures[size_t(E.Textures->Add(0))]->SetName("Wall");
  const int Kept = E.Textures->Add(2);
  auto* Screen = static_cast<TZelvo3D_RenderTarget*>(E.Textures->Textures[size_t(Kept)].get());
  Screen->SetName("Screen");
  Screen->CreateTarget(32, 16);
  const int Count = E.Textures->Count();
  Load(E, DummyMap({"Dummy=a;Vars=Engine.Class=RenderTargetCamera||Texture=wall||;",
                    "Dummy=b;Vars=Engine.Class=RenderTargetCamera||Texture=SCREEN||Width=512||;"}));
  ASSERT_EQ(E.CameraList->Count(), 1);
  EXPECT_EQ(E.CameraList->Cameras[0]->Dummy->Name, "b");
  EXPECT_EQ(E.CameraList->Cameras[0]->Texture, Screen);
  EXPECT_EQ(Screen->Width, 32);  // unchanged
  EXPECT_EQ(Screen->GetName(), "SCREEN");
  EXPECT_EQ(E.Textures->Count(), Count);
}

// Each dummy block rebuilds the cameras from the whole dummy list, so a, b and c each get one, in
// list order.
TEST_F(EngineScene, EveryDummyBlockMakesTheCamerasAgain) {
  TZelvo3D_Engine& E = Started();
  Load(E, DummyMap({"Dummy=a;Vars=Engine.Class=RenderTargetCamera||Texture=A||;"}));
  Load(E, DummyMap({"Dummy=b;Vars=Engine.Class=RenderTargetCamera||Texture=B||;",
                    "Dummy=c;Vars=Engine.Class=RenderTargetCamera||Texture=C||;"}));
  // The first block's dummy is still in the list, so it is given a camera again.
  ASSERT_EQ(E.CameraList->Count(), 3);
  EXPECT_EQ(E.CameraList->Cameras[0]->Dummy->Name, "a");
  EXPECT_EQ(E.CameraList->Cameras[2]->Dummy->Name, "c");
  E.Clear();
  EXPECT_EQ(E.CameraList->Count(), 0);
  // A frame after Clear still draws with no cameras left.
  EXPECT_TRUE(Frame(E));
}

// Of two SkyboxInfo dummies, with the class matched in any case, the later one becomes SkyDummy. A
// block without one keeps it, and Clear empties the dummy list without destroying the dummy.
TEST_F(EngineScene, TheLastSkyDummyWinsAndOutlivesTheScene) {
  TZelvo3D_Engine& E = Make();  // no device needed
  Load(E, DummyMap({"Dummy=Sky1;Vars=Engine.Class=SkyboxInfo||Radius=50||;",
                    "Dummy=Sky2;Vars=engine.class=SKYBOXINFO||Radius=80||;"}));
  TZelvo3D_DummyActor* Sky = E.Render->SkyDummy;
  ASSERT_NE(Sky, nullptr);
  EXPECT_EQ(Sky->Name, "Sky2");
  Load(E, DummyMap({"Dummy=Plain;"}));
  EXPECT_EQ(E.Render->SkyDummy, Sky);
  E.Clear();
  EXPECT_EQ(E.Dummies->Count(), 0);
  ASSERT_EQ(E.Render->SkyDummy, Sky);
  std::string Radius;
  EXPECT_TRUE(E.Render->SkyDummy->GetVar("Radius", Radius));  // still alive after the clear
  EXPECT_EQ(Radius, "80");
}

// A dummy's Texture is looked up in the texture list without regard to case. No Texture, or an
// unknown name, leaves TextureIndex at -1.
TEST_F(EngineScene, ADummyIconIsTakenFromTheTextureList) {
  TZelvo3D_Engine& E = Make();
  const int Icon = E.Textures->Add(0);
  E.Textures->Textures[size_t(Icon)]->SetName("Icon.bmp");
  Load(E, DummyMap({"Dummy=a;Texture=icon.BMP;", "Dummy=b;", "Dummy=c;Texture=Missing.bmp;"}));
  ASSERT_EQ(E.Dummies->Count(), 3);
  EXPECT_EQ(E.Dummies->Items(0)->TextureIndex, Icon);
  EXPECT_EQ(E.Dummies->Items(1)->TextureIndex, -1);
  EXPECT_EQ(E.Dummies->Items(2)->TextureIndex, -1);
}

// Map values are divided by 100000: Pos z 300000 gives 3, Radius 5000000 gives range 50, Att0
// 50000 gives 0.5 and Rot y -100000 gives direction -1. Colour channels reach Diffuse unscaled, as
// with g=128. lt=0 makes a point light and lt=2 a directional one.
TEST_F(EngineScene, AMapsLightsReachTheDeviceAndADeletedOneLeavesIt) {
  TZelvo3D_Engine& E = Started();
  Load(E, Version +
              "{?LIGHTS\r\n"
              "Light=Warm;Pos=(100000,200000,300000);r=255;g=128;b=0;Radius=5000000;Att0=50000;lt=0;\r\n"
              "Light=Sun;Rot=(0,-100000,0);r=10;g=20;b=30;lt=2;\r\n"
              "END}\r\n");
  ASSERT_EQ(E.Lights->Count(), 2);
  gpu::TDevice& Device = *E.Screen->Device();
  // Apply(true) sets each light at its list index and enables it, and turns on Gouraud shading,
  // normal normalising and specular.
  E.Lights->Apply(true);
  gpu::TLight Light;
  ASSERT_EQ(Device.GetLight(0, Light), gpu::hrOk);
  EXPECT_EQ(Light.Type, gpu::lightPoint);
  EXPECT_EQ(Light.Diffuse.g, 128);
  EXPECT_EQ(Light.Position.z, 3);
  EXPECT_EQ(Light.Range, 50);
  EXPECT_EQ(Light.Attenuation0, 0.5f);
  ASSERT_EQ(Device.GetLight(1, Light), gpu::hrOk);
  EXPECT_EQ(Light.Type, gpu::lightDirectional);
  EXPECT_EQ(Light.Direction.y, -1);
  EXPECT_TRUE(Device.GetLightEnable(0));
  EXPECT_TRUE(Device.GetLightEnable(1));
  EXPECT_EQ(Device.GetRenderState(gpu::TRenderState::ShadeMode), gpu::shadeGouraud);
  EXPECT_EQ(Device.GetRenderState(gpu::TRenderState::NormalizeNormals), 1u);
  EXPECT_EQ(Device.GetRenderState(gpu::TRenderState::SpecularEnable), 1u);

  // After the delete Sun moves to index 0 and index 1 is disabled, so no stale light stays lit.
  E.Lights->Delete(E.Lights->IndexOfName("Warm"));
  E.Lights->Apply(true);
  ASSERT_EQ(Device.GetLight(0, Light), gpu::hrOk);
  EXPECT_EQ(Light.Type, gpu::lightDirectional);
  EXPECT_TRUE(Device.GetLightEnable(0));
  EXPECT_FALSE(Device.GetLightEnable(1));

  // Apply(false) disables the lights and turns normal normalising off.
  E.Lights->Apply(false);
  EXPECT_FALSE(Device.GetLightEnable(0));
  EXPECT_EQ(Device.GetRenderState(gpu::TRenderState::NormalizeNormals), 0u);
}

// Each game map from the data folder must give lights, at least one dummy with ChessClass=camera,
// and a sky dummy with a Radius.
TEST_F(EngineScene, TheGamesMapsGiveTheirLightsAndDummies) {
  TZelvo3D_Engine& E = Make(ZELVO_DATA_DIR "/");
  E.InitDevice(Window->WindowID(), 160, 120, 32);
  for (const char* Map : {"Maps\\Menu.map", "Maps\\Study.map", "Maps\\Temple.map"}) {
    SCOPED_TRACE(Map);
    E.Clear();
    ASSERT_TRUE(E.LoadMapFile(Map));
    EXPECT_GT(E.Lights->Count(), 0);
    int CameraPoints = 0;
    for (int I = 0; I < E.Dummies->Count(); ++I) {
      std::string Class;
      CameraPoints += E.Dummies->Items(I)->GetVar("ChessClass", Class) && Class == "camera";
    }
    EXPECT_GT(CameraPoints, 0);
    ASSERT_NE(E.Render->SkyDummy, nullptr);
    std::string Radius;
    EXPECT_TRUE(E.Render->SkyDummy->GetVar("Radius", Radius));
  }
  // The streamed message is built only when the expectation fails, so front() is reached only when
  // there is at least one error line.
  EXPECT_TRUE(LinesStartingWith("ERROR>").empty()) << LinesStartingWith("ERROR>").front();
}

}  // namespace
}  // namespace zelvo
