// Lights: light lines and blocks, the device record, and lights on the device lighting a quad.
#include "engine/core/Zelvo3DLight.h"

#include <gtest/gtest.h>

#include "engine/core/Zelvo3DCamera.h"
#include "platform/os/SysUtils.h"
#include "tests/platform/gpu/GpuFixture.h"

namespace zelvo {
namespace {

// A full light line as a map stores it. Numbers are divided by 100000 (Pos -9400000 gives -94,
// Radius 25600000 gives 256), while r, g and b are not, and CastShadows=-1 reads as true.
// SaveToString must write this exact text back.
const char* const Light2 =
    "Light=Light 2;Pos=(-9400000,0,6400000);Rot=(0,0,0);Scale=(0,0,0);Radius=25600000;r=255;g=128;b=128;"
    "Brightness=25600000;IsDynamic=0;CastShadows=-1;Att0=0;Att1=100000;Att2=0;Falloff=100000;Innercone=100000;"
    "Outercone=50000;lt=0;";

TEST(Light, StartsAsAWhitePointLight) {
  // The third argument is the ID. The flag sets IsDynamic, and CastShadows starts as its opposite.
  const TZelvo3D_Light Map("m", false, 7), Dynamic("d", true, 8);
  EXPECT_EQ(Map.Name, "m");
  EXPECT_EQ(Map.ID, 7);
  EXPECT_EQ(Map.Radius, 256);
  // All three channels start at 255, so the new light is white.
  EXPECT_EQ(Map.GetRed() + Map.GetGreen() + Map.GetBlue(), 3 * 255);
  EXPECT_EQ(Map.A, 0);
  EXPECT_EQ(Map.Brightness, 256);
  EXPECT_FALSE(Map.IsDynamic);
  EXPECT_TRUE(Map.CastShadows);
  EXPECT_TRUE(Dynamic.IsDynamic);
  EXPECT_FALSE(Dynamic.CastShadows);
  EXPECT_EQ(Map.Att0, 0);
  EXPECT_EQ(Map.Att1, 1);
  EXPECT_EQ(Map.Att2, 0);
  EXPECT_EQ(Map.Falloff, 1);
  EXPECT_EQ(Map.Outercone, 0.5f);
  EXPECT_EQ(Map.Innercone, 1);
  EXPECT_EQ(Map.LightType, TZelvo3D_Light::ltPoint);
  EXPECT_EQ(Map.Light.Type, 0u);
}

TEST(Lights, ReadsALightsBlockFieldByField) {
  TZelvo3D_Lights Lights;
  // Blank lines between lights are passed over, and the unknown key Unknown=5 is skipped.
  EXPECT_TRUE(Lights.LoadMapBlock(std::string("{?LIGHTS\r\n") + Light2 +
                                  "\r\n\r\n"
                                  "Light=Spot;Pos=(100000,200000,300000);Rot=(0,-100000,0);Scale=(1,1,1);"
                                  "Radius=1250000;r=300;g=0;b=-5;Brightness=50000;IsDynamic=TRUE;"
                                  "CastShadows=false;Att0=10000;Att1=20000;Att2=30000;Falloff=200000;"
                                  "Innercone=70000;Outercone=40000;lt=1;Unknown=5;\r\n"
                                  "END}\r\n"));
  ASSERT_EQ(Lights.Count(), 2);
  const TZelvo3D_Light& A = *Lights.Items(0);
  EXPECT_EQ(A.Name, "Light 2");
  EXPECT_EQ(A.Position, (TZelvo3D_Vector{-94, 0, 64}));
  EXPECT_EQ(A.Radius, 256);
  EXPECT_EQ(A.R, 255);
  EXPECT_EQ(A.G, 128);
  EXPECT_EQ(A.B, 128);
  EXPECT_EQ(A.Brightness, 256);
  EXPECT_FALSE(A.IsDynamic);
  EXPECT_TRUE(A.CastShadows);
  EXPECT_EQ(A.Att1, 1);
  EXPECT_EQ(A.Falloff, 1);
  EXPECT_EQ(A.Innercone, 1);
  EXPECT_EQ(A.Outercone, 0.5f);

  const TZelvo3D_Light& S = *Lights.Items(1);
  EXPECT_EQ(S.Name, "Spot");
  EXPECT_EQ(S.Position, (TZelvo3D_Vector{1, 2, 3}));
  EXPECT_EQ(S.Rotation, (TZelvo3D_Vector{0, -1, 0}));
  // Scale=(1,1,1) gives 0.00001 for each axis, so scale is divided by 100000 like the positions.
  EXPECT_EQ(S.Scale, (TZelvo3D_Vector{0.00001f, 0.00001f, 0.00001f}));
  EXPECT_EQ(S.Radius, 12.5f);
  EXPECT_EQ(S.R, 300);  // not clamped
  EXPECT_EQ(S.G, 0);
  // A negative channel is kept as read too.
  EXPECT_EQ(S.B, -5);
  // Brightness 50000 gives 0.5.
  EXPECT_EQ(S.Brightness, 0.5f);
  // IsDynamic=TRUE and CastShadows=false are read as words, whatever their case.
  EXPECT_TRUE(S.IsDynamic);
  EXPECT_FALSE(S.CastShadows);
  EXPECT_FLOAT_EQ(S.Att0, 0.1f);
  EXPECT_FLOAT_EQ(S.Att1, 0.2f);
  EXPECT_FLOAT_EQ(S.Att2, 0.3f);
  EXPECT_EQ(S.Falloff, 2);
  EXPECT_FLOAT_EQ(S.Innercone, 0.7f);
  EXPECT_FLOAT_EQ(S.Outercone, 0.4f);
  EXPECT_EQ(S.LightType, TZelvo3D_Light::ltSpot);
  EXPECT_EQ(Lights.IndexOfName("Spot"), 1);
}

// A line that is not a light stops reading lights. The result is true only if an END} is still
// met, and text before the header or after END} is ignored. Plain LF line ends work as well as
// CRLF.
TEST(Lights, LightsBlockEdges) {
  const struct {
    std::string Text;
    bool Result;
    std::vector<std::string> Names;
  } Cases[] = {
      // A line that is no light stops reading; what was read stays.
      {"{?LIGHTS\r\nLight=a;\r\ncut\r\nLight=b;\r\n", false, {"a"}},
      {"{?LIGHTS\r\nLight=a;\r\ncut\r\nLight=b;\r\nEND}\r\n", true, {"a"}},
      {"{?LIGHTS\r\nLight=a;\r\n", false, {"a"}},
      {"Light=x;\r\n{?LIGHTS\nLight=a;\nLight=b;\nEND}\nLight=y;\n", true, {"a", "b"}},
  };
  for (const auto& C : Cases) {
    TZelvo3D_Lights Lights;
    EXPECT_EQ(Lights.LoadMapBlock(C.Text), C.Result) << C.Text;
    std::vector<std::string> Names;
    for (int I = 0; I < Lights.Count(); ++I) Names.push_back(Lights.Items(I)->Name);
    EXPECT_EQ(Names, C.Names) << C.Text;
  }
}

TEST(Light, BadNumbersInALightLineRaise) {
  // Integer fields reject decimals and empty values, lt needs a number, and the boolean fields
  // reject "yes" and empty values.
  for (const char* Line : {"r=1.5;", "g=;", "lt=spot;", "IsDynamic=yes;", "CastShadows=;", "Radius=2.5;"}) {
    TZelvo3D_Light Light("l", false, 1);
    EXPECT_THROW(Light.LoadFromString(Line), EConvertError) << Line;
  }
}

TEST(Light, WritesTheLineItReads) {
  TZelvo3D_Light Light("l", true, 1);
  // LoadFromString sets every field from the line, so the constructor's flags do not affect what
  // SaveToString writes.
  Light.LoadFromString(Light2);
  std::string Line;
  Light.SaveToString(Line);
  EXPECT_EQ(Line, Light2);
}

TEST(Light, FillsTheDeviceRecord) {
  TZelvo3D_Light Light("l", false, 1);
  Light.LoadFromString(
      "Pos=(100000,200000,300000);Rot=(0,-100000,0);Radius=1000000;r=300;g=128;b=0;Att0=10000;Att1=20000;"
      "Att2=30000;Falloff=200000;Innercone=70000;Outercone=40000;lt=1;");
  // A goes into the alpha of the diffuse and specular colours; the ambient colour stays zero.
  Light.A = 0.5f;
  Light.FillRecord();
  const gpu::TLight& L = Light.Light;
  EXPECT_EQ(L.Type, gpu::lightSpot);
  EXPECT_EQ(L.Diffuse.r, 300);  // on the 0..255 scale
  EXPECT_EQ(L.Diffuse.g, 128);
  EXPECT_EQ(L.Diffuse.b, 0);
  EXPECT_EQ(L.Diffuse.a, 0.5f);
  EXPECT_EQ(L.Specular.r, 300);
  EXPECT_EQ(L.Specular.a, 0.5f);
  EXPECT_EQ(L.Ambient.r + L.Ambient.g + L.Ambient.b + L.Ambient.a, 0);
  EXPECT_EQ(L.Position.z, 3);
  EXPECT_EQ(L.Direction.y, -1);
  // Range is the radius, 1000000 / 100000 = 10.
  EXPECT_EQ(L.Range, 10);
  EXPECT_EQ(L.Falloff, 2);
  EXPECT_FLOAT_EQ(L.Attenuation0, 0.1f);
  EXPECT_FLOAT_EQ(L.Attenuation1, 0.2f);
  EXPECT_FLOAT_EQ(L.Attenuation2, 0.3f);
  EXPECT_FLOAT_EQ(L.Theta, 0.4f);  // the outer cone field
  // Phi takes the inner cone field, 0.7.
  EXPECT_FLOAT_EQ(L.Phi, 0.7f);

  const struct {
    int Lt;
    uint32_t Type;
  } Kinds[] = {{0, gpu::lightPoint}, {2, gpu::lightDirectional}, {5, gpu::lightDirectional}, {1, gpu::lightSpot}};
  for (const auto& K : Kinds) {  // an unknown kind leaves the record's type as it was
    Light.LightType = static_cast<uint8_t>(K.Lt);
    Light.FillRecord();
    EXPECT_EQ(Light.Light.Type, K.Type) << K.Lt;
  }
  TZelvo3D_Light Fresh("f", false, 2);
  Fresh.LoadFromString("lt=5;");
  Fresh.FillRecord();
  // A fresh light's record starts at type 0, and an unknown kind leaves it there.
  EXPECT_EQ(Fresh.Light.Type, 0u);
}

TEST(Lights, FindsByNameAndIdentityAndKeepsDeletedLightsAlive) {
  TZelvo3D_Lights Lights;
  // Add returns the new index, and duplicate names are allowed.
  EXPECT_EQ(Lights.Add("a", false), 0);
  EXPECT_EQ(Lights.Add("b", true), 1);
  EXPECT_EQ(Lights.Add("a", true), 2);
  // With duplicates IndexOfName returns the last match, here 2, and the match is case-sensitive.
  EXPECT_EQ(Lights.IndexOfName("a"), 2);
  EXPECT_EQ(Lights.IndexOfName("A"), -1);
  EXPECT_TRUE(Lights.Items(1)->IsDynamic);
  EXPECT_EQ(Lights.IndexOfID(Lights.Items(1)->GetID()), 1);
  TZelvo3D_Light* Held = Lights.Items(1);
  Lights.Delete(1);
  // Delete(1) removes the entry, so Count goes from 3 to 2.
  EXPECT_EQ(Lights.Count(), 2);
  EXPECT_EQ(Lights.IndexOfName("b"), -1);
  TZelvo3D_Light* HeldToo = Lights.Items(0);
  Lights.Clear();
  EXPECT_EQ(Lights.Count(), 0);
  // Pointers taken from Items still read correctly after both Delete and Clear.
  EXPECT_EQ(Held->Name, "b");  // the sanitizer build reports any use after free
  EXPECT_EQ(HeldToo->Name, "a");
}

// A small white quad facing a camera that fills the view with it, lit by the list's lights.
class LitQuadTest : public gpu::test::TGpuTest {
protected:
  // The camera sits 0.02 before a quad 0.02 wide, so the quad fills the view. The near plane of
  // 0.001 keeps it from being clipped, and lighting is on for the device.
  void SetUp() override {
    TGpuTest::SetUp();
    Camera.Position = {0, 0, -0.02f};
    Camera.NearPlane = 0.001f;
    Camera.FarPlane = 100;
    Device->SetRenderState(gpu::TRenderState::Lighting, 1);
  }

  // Adds a point light 10 in front of the quad.
  TZelvo3D_Light* AddLight(float R, float G, float B, float Att0, float Att1, float Att2, float Radius = 256) {
    // The quad's normals point to -z, toward this light at z -10, so the distance is 10.
    TZelvo3D_Light* Light = Lights.Items(Lights.Add("l", true));
    Light->Position = {0, 0, -10};
    Light->R = R, Light->G = G, Light->B = B;
    Light->Att0 = Att0, Light->Att1 = Att1, Light->Att2 = Att2;
    Light->Radius = Radius;
    return Light;
  }

  // The colour at the centre of the frame.
  uint32_t Draw(bool On = true) {
    // Clears to opaque black, then applies the camera and lights before each draw, so changes to
    // the list show in the very next frame.
    Device->Clear(gpu::clearTarget | gpu::clearZBuffer, 0xFF000000, 1, 0);
    Camera.Apply(Device.get());
    Lights.Apply(Device.get(), On);
    constexpr float S = 0.01f;
    constexpr uint32_t White = 0xFFFFFFFF;
    Bind(std::vector<gpu::test::TLitVertex>{{-S, S, 0, 0, 0, -1, White, 0, 0},
                                            {S, S, 0, 0, 0, -1, White, 1, 0},
                                            {-S, -S, 0, 0, 0, -1, White, 0, 1},
                                            {S, -S, 0, 0, 0, -1, White, 1, 1}},
         gpu::test::kLitFvf);
    EXPECT_EQ(Device->DrawPrimitive(gpu::TPrimitiveType::TriangleStrip, 0, 2), gpu::hrOk);
    return Pixel(W / 2, H / 2);
  }

  TZelvo3D_Camera Camera;
  TZelvo3D_Lights Lights;
};

TEST_F(LitQuadTest, BrightnessFollowsTheAttenuation) {
  // With the light 10 away, each channel is 255 divided by Att0 + Att1 × 10 + Att2 × 100. A radius
  // of 9 is shorter than the distance, so the last case stays black.
  const struct {
    float Att0, Att1, Att2, Radius;
    uint32_t Expected;
  } Cases[] = {
      {510, 0, 0, 256, 0xFF808080},      // 255 / 510
      {0, 102, 0, 256, 0xFF404040},      // 255 / (102 x 10)
      {0, 0, 10.2f, 256, 0xFF404040},    // 255 / (10.2 x 100)
      {255, 0, 2.55f, 256, 0xFF808080},  // 255 / (255 + 255)
      {0, 1, 0, 256, 0xFFFFFFFF},        // 25.5 saturates
      {510, 0, 0, 9, 0xFF000000},        // out of range
  };
  for (const auto& C : Cases) {
    Lights.Clear();
    AddLight(255, 255, 255, C.Att0, C.Att1, C.Att2, C.Radius);
    EXPECT_TRUE(gpu::test::ColorNear(Draw(), C.Expected)) << C.Att0 << " " << C.Att1 << " " << C.Att2;
  }
  Lights.Clear();
  // 255, 128 and 0, each divided by 510, give 0x80, 0x40 and 0.
  AddLight(255, 128, 0, 510, 0, 0);
  EXPECT_TRUE(gpu::test::ColorNear(Draw(), 0xFF804000));
  EXPECT_TRUE(gpu::test::ColorNear(Draw(false), 0xFF000000));  // switched off
}

TEST_F(LitQuadTest, ADeletedLightStopsLightingAtOnce) {
  AddLight(255, 0, 0, 510, 0, 0);
  AddLight(0, 0, 255, 510, 0, 0);
  // Red and blue lights at half strength each give 0x80 in their own channel.
  EXPECT_TRUE(gpu::test::ColorNear(Draw(), 0xFF800080));
  Lights.Delete(0);  // the blue light moves down a slot; the slot it left goes dark
  EXPECT_TRUE(gpu::test::ColorNear(Draw(), 0xFF000080));
  // The slot the blue light moved out of is disabled on the device.
  EXPECT_FALSE(Device->GetLightEnable(1));
  Lights.Delete(0);
  EXPECT_TRUE(gpu::test::ColorNear(Draw(), 0xFF000000));
  EXPECT_FALSE(Device->GetLightEnable(0));
}

}  // namespace
}  // namespace zelvo
