// The copy of the finished frame into the screen texture and the glow built from it: the passes
// drawn, the three system targets through clear, resize and device loss, and what the frame shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/RenderFixture.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/services/Zelvo3DGUI.h"

namespace zelvo::test {
namespace {

const std::string ScreenName = "@System\\$SCREEN_TEXTURE", Blur1Name = "@System\\$HDR_BLUR1",
                  Blur2Name = "@System\\$HDR_BLUR2";

// The interface whose screen quads are recorded with the target they go to, the texture bound and
// the blend mode.
class TRecordingGUI : public TZelvo3D_GUI {
public:
  using TKey = std::tuple<std::string, int, int>;  // target, texture index, blend mode
  void DrawScreenQuad(float X, float Y, float Width, float Height) override {
    ++Quads[{TargetName(), Textures->GetCurrentIndex(), Textures->BlendMode}];
    TZelvo3D_GUI::DrawScreenQuad(X, Y, Width, Height);
  }
  std::map<TKey, int> Quads;

private:
  std::string TargetName() const {
    gpu::PSurface Current, Back;
    Screen->Device()->GetRenderTarget(0, Current);
    Screen->Device()->GetBackBuffer(Back);
    if (Current == Back) return "frame";
    for (const std::string& Name : {Blur1Name, Blur2Name}) {
      const int Index = Textures->IndexOfName(Name);
      auto* Target = static_cast<TZelvo3D_RenderTarget*>(Textures->Textures[static_cast<size_t>(Index)].get());
      if (Target->Surface == Current) return Name;
    }
    return "other";
  }
};

class ScreenGlow : public RenderTest {
protected:
  TZelvo3D_Engine& StartedWithRecorder() {
    TZelvo3D_Engine& E = Make(ZELVO_FIXTURES "/render/");
    auto Recorder = std::make_unique<TRecordingGUI>();
    Recording = Recorder.get();
    E.GUI = std::move(Recorder);
    E.InitDevice(Window->WindowID(), W, H, 32);
    Frame(E);
    return E;
  }
  // The engine after one frame, whose scene pass leaves the states in which screen quads are drawn.
  TZelvo3D_Engine& Drawing() {
    TZelvo3D_Engine& E = Started();
    Frame(E);
    return E;
  }
  static TZelvo3D_RenderTarget* Target(TZelvo3D_Engine& E, const std::string& Name) {
    const int Index = E.Textures->IndexOfName(Name);
    if (Index < 0) return nullptr;
    return dynamic_cast<TZelvo3D_RenderTarget*>(E.Textures->Textures[static_cast<size_t>(Index)].get());
  }
  // Width x Height of the target's device texture; 0 x 0 without one.
  static std::pair<uint32_t, uint32_t> SizeOf(TZelvo3D_Engine& E, const std::string& Name) {
    TZelvo3D_RenderTarget* T = Target(E, Name);
    gpu::TSurfaceDesc Desc;
    if (T && T->Texture) T->Texture->GetLevelDesc(0, Desc);
    return {Desc.Width, Desc.Height};
  }
  // Texture File stretched over the pixels [X0, X1) x [Y0, Y1) of the back buffer.
  static void Fill(TZelvo3D_Engine& E, const std::string& File, int X0, int Y0, int X1, int Y1) {
    E.GUI->ApplyCamera();
    E.Textures->SetTexture(E.Textures->LoadTexture(File));
    const float Width = static_cast<float>(E.Screen->Width()), Height = static_cast<float>(E.Screen->Height());
    // The quad's offset counts twice.
    const float X = 100.0f * X0 / Width, Y = 100.0f * Y0 / Height;
    E.GUI->TZelvo3D_GUI::DrawScreenQuad(X / 2, Y / 2, 100.0f * (X1 - X0) / Width, 100.0f * (Y1 - Y0) / Height);
  }
  static int Sum(TRgb C) { return C.r + C.g + C.b; }

  TRecordingGUI* Recording = nullptr;
};

struct TPassCase {
  int BlurPasses, ContrastPasses;
};

TEST_F(ScreenGlow, ThePassCountsFollowStatesSeventeenAndEighteen) {
  const TPassCase Cases[] = {{2, 0}, {2, -1}, {0, 0}, {2, 16}, {3, 1}};
  TZelvo3D_Engine& E = StartedWithRecorder();
  E.SetState(esGlow, 1);
  for (const TPassCase& C : Cases) {
    E.SetState(esBlurPasses, C.BlurPasses);
    E.SetState(esContrastPasses, C.ContrastPasses);
    Recording->Quads.clear();
    Frame(E);
    const int Screen = E.ScreenTextureIndex, Blur1 = E.Blur1Index, Blur2 = E.Blur2Index;
    std::map<TRecordingGUI::TKey, int> Expected = {
        {{Blur2Name, Screen, 0}, 1},          // the plain copy
        {{"frame", Blur1, 1}, 1},             // the glow added onto the frame
    };
    if (C.ContrastPasses >= 0) Expected[{Blur2Name, Screen, 5}] = C.ContrastPasses + 1;
    if (C.BlurPasses > 0) {
      Expected[{Blur1Name, Blur2, 3}] = C.BlurPasses;
      Expected[{Blur1Name, Blur1, 3}] = 4 * C.BlurPasses;
    }
    EXPECT_EQ(Recording->Quads, Expected) << C.BlurPasses << " blur, " << C.ContrastPasses << " contrast passes";
  }
}

TEST_F(ScreenGlow, TheScreenCopySwitchedOffStopsCopyAndGlowUntilItIsOnAgain) {
  TZelvo3D_Engine& E = StartedWithRecorder();
  E.SetState(esGlow, 1);
  Frame(E, [&] { Fill(E, "Yellow.bmp", 0, 0, W, H); });
  EXPECT_FALSE(Recording->Quads.empty());
  E.SetState(esScreenTexture, 0);
  EXPECT_EQ(E.GetState(esGlow), 1);
  Recording->Quads.clear();
  Frame(E);
  EXPECT_TRUE(Recording->Quads.empty());
  // The copy still holds the yellow frame.
  gpu::PSurface Copy;
  Target(E, ScreenName)->Texture->GetSurfaceLevel(0, Copy);
  EXPECT_TRUE(Near(RgbOf(Copy->ReadPixels().at(W * H / 2 + W / 2)), {255, 255, 0}));
  E.SetState(esScreenTexture, 1);
  Frame(E);
  EXPECT_EQ(Recording->Quads.size(), 5u);
  Target(E, ScreenName)->Texture->GetSurfaceLevel(0, Copy);
  EXPECT_TRUE(Near(RgbOf(Copy->ReadPixels().at(W * H / 2 + W / 2)), Black));
  // Off, either feature keeps its textures.
  E.SetState(esGlow, 0);
  E.SetState(esScreenTexture, 0);
  for (const std::string& Name : {ScreenName, Blur1Name, Blur2Name}) EXPECT_NE(SizeOf(E, Name).first, 0u) << Name;
}

TEST_F(ScreenGlow, TheCopyIsOpaqueFromABackBufferThatKeepsAlpha) {
  TZelvo3D_Engine& E = Drawing();
  E.SetState(esFullScreen, 1);  // a full-screen back buffer has alpha
  E.SetState(esScreenTexture, 1);
  Frame(E, [&] { E.Screen->Device()->Clear(gpu::clearTarget, 0x40808080, 1, 0); });
  gpu::PSurface Copy;
  Target(E, ScreenName)->Texture->GetSurfaceLevel(0, Copy);
  const std::vector<uint32_t> Pixels = Copy->ReadPixels();
  ASSERT_FALSE(Pixels.empty());
  EXPECT_TRUE(std::all_of(Pixels.begin(), Pixels.end(), [](uint32_t P) { return P >> 24 == 0xFF; }));
  EXPECT_TRUE(Near(RgbOf(Pixels[100]), {128, 128, 128}));
}

struct TLifeCase {
  const char* What;
  std::function<void(TZelvo3D_Engine&)> Action;
  uint32_t ScreenWidth, ScreenHeight;
};

TEST_F(ScreenGlow, TheThreeTargetsSurviveAClearAResizeAndADeviceLoss) {
  const TLifeCase Cases[] = {
      {"clear", [](TZelvo3D_Engine& E) { E.Clear(); }, W, H},
      {"resize",
       [](TZelvo3D_Engine& E) {
         E.Screen->SetWidth(200);
         E.Screen->SetHeight(100);
         E.ResetDevice();
       },
       200, 100},
      {"device loss",
       [](TZelvo3D_Engine& E) {
         E.Screen->Device()->SimulateDeviceLoss(1);
         for (int I = 0; I < 3; ++I) Frame(E);
       },
       W, H},
  };
  for (const TLifeCase& C : Cases) {
    TZelvo3D_Engine& E = StartedWithRecorder();
    E.SetState(esGlow, 1);
    Frame(E);
    C.Action(E);
    EXPECT_EQ(SizeOf(E, ScreenName), std::make_pair(C.ScreenWidth, C.ScreenHeight)) << C.What;
    EXPECT_EQ(SizeOf(E, Blur1Name), std::make_pair(512u, 512u)) << C.What;
    EXPECT_EQ(SizeOf(E, Blur2Name), std::make_pair(512u, 512u)) << C.What;
    EXPECT_EQ(E.ScreenTextureIndex, E.Textures->IndexOfName(ScreenName)) << C.What;
    EXPECT_EQ(E.Blur1Index, E.Textures->IndexOfName(Blur1Name)) << C.What;
    EXPECT_EQ(E.Blur2Index, E.Textures->IndexOfName(Blur2Name)) << C.What;
    Recording->Quads.clear();
    Frame(E);
    const TRecordingGUI::TKey Added{"frame", E.Blur1Index, 1};
    EXPECT_EQ(Recording->Quads[Added], 1) << C.What;
    TearDown();
    SetUp();
  }
}

TEST_F(ScreenGlow, TargetsAskedForBeforeTheDeviceAreLoggedAndMadeOnceItExists) {
  TZelvo3D_Engine& E = Make(ZELVO_FIXTURES "/render/");
  E.SetState(esGlow, 1);
  EXPECT_EQ(LinesStartingWith("ERROR> Failed to create render target texture").size(), 3u);
  E.InitDevice(Window->WindowID(), W, H, 32);
  E.SetState(esGlow, 1);
  EXPECT_EQ(SizeOf(E, ScreenName), std::make_pair(uint32_t{W}, uint32_t{H}));
  EXPECT_EQ(SizeOf(E, Blur1Name), std::make_pair(512u, 512u));
  // Found again by name, not added twice.
  for (const std::string& Name : {ScreenName, Blur1Name, Blur2Name})
    EXPECT_EQ(std::count_if(E.Textures->Textures.begin(), E.Textures->Textures.end(),
                            [&](const auto& T) { return T->GetName() == Name; }),
              1)
        << Name;
}

TEST_F(ScreenGlow, ABrightSpotGainsAHaloAndTheDarkStaysDark) {
  // At the game's screen size a spot off both of the frame's axes, so that a glow turned or
  // mirrored lands where the frame is dark.
  constexpr int Width = 800, Height = 600, X0 = 150, Y0 = 120, X1 = 230, Y1 = 180;
  TZelvo3D_Engine& E = Started(ZELVO_FIXTURES "/render/", Width, Height);
  Frame(E);
  E.SetState(esBlurPasses, 2);
  E.SetState(esContrastPasses, 16);
  const auto Spot = [&] { Fill(E, "Yellow.bmp", X0, Y0, X1, Y1); };
  const TPicture Plain = Frame(E, Spot);
  E.SetState(esGlow, 1);
  const TPicture Glowing = Frame(E, Spot);
  ASSERT_EQ(Glowing.Width, Width);
  EXPECT_TRUE(Near(Glowing.At(190, 150), {255, 255, 0}));
  // Pixels of [Left, Right) x [Top, Bottom) the glow made brighter.
  const auto Brighter = [&](int Left, int Top, int Right, int Bottom) {
    int Count = 0;
    for (int Y = Top; Y < Bottom; ++Y)
      for (int X = Left; X < Right; ++X) Count += Sum(Glowing.At(X, Y)) > Sum(Plain.At(X, Y)) + 30;
    return Count;
  };
  // A halo on every side within 4 pixels of it, along at least half the side; wider to the upper
  // left, where the first blur pass shifts the glow.
  EXPECT_GE(Brighter(X0 - 4, Y0, X0, Y1), 3 * (Y1 - Y0)) << "left";
  EXPECT_GE(Brighter(X1, Y0, X1 + 4, Y1), (Y1 - Y0) / 2) << "right";
  EXPECT_GE(Brighter(X0, Y0 - 4, X1, Y0), 3 * (X1 - X0)) << "top";
  EXPECT_GE(Brighter(X0, Y1, X1, Y1 + 4), (X1 - X0) / 2) << "bottom";
  // Dark beyond the halo, and where the spot would be mirrored across either axis or both.
  const auto Dark = [&](int Left, int Top, int Right, int Bottom) {
    int Lit = 0;
    for (int Y = Top; Y < Bottom; ++Y)
      for (int X = Left; X < Right; ++X) Lit += !Near(Glowing.At(X, Y), Black, 2);
    return Lit == 0;
  };
  EXPECT_TRUE(Dark(X0 - 16, Y0 - 16, X1 + 16, Y0 - 12) && Dark(X0 - 16, Y1 + 12, X1 + 16, Y1 + 16) &&
              Dark(X0 - 16, Y0, X0 - 12, Y1) && Dark(X1 + 12, Y0, X1 + 16, Y1));
  EXPECT_TRUE(Dark(Width - X1, Y0, Width - X0, Y1)) << "mirrored";
  EXPECT_TRUE(Dark(X0, Height - Y1, X1, Height - Y0)) << "upside down";
  EXPECT_TRUE(Dark(Width - X1, Height - Y1, Width - X0, Height - Y0)) << "turned";
}

// One channel of one line of pixels through the glow's passes by the device's rules: pixel centres
// on whole coordinates and texel centres half a texel in, bilinear filtering with wrap addressing,
// every result rounded to 8 bits. It holds along a row or a column through a shape that does not
// change along the other axis near it. CentreShift moves the pixel centres, as a device without the
// rule would.
enum class TLineBlend { Over, Multiply, Soft, Add };

void DrawLine(std::vector<double>& Target, const std::vector<double>& Source, double Offset, double Size,
              bool Across, TLineBlend Blend, double CentreShift) {
  const double N = static_cast<double>(Target.size());
  const auto M = static_cast<long>(Source.size());
  // DrawScreenQuad counts the offset twice; across, 1.3333 in place of 4 / 3 narrows the quad.
  const double Narrow = Across ? 1.3333 * 0.75 : 1.0;
  const auto Window = [&](double Percent) { return N / 2 + (Percent - 50) / 100 * Narrow * N; };
  const double Left = Window(2 * Offset), Right = Window(2 * Offset + Size);
  const auto At = [&](long I) { return Source[static_cast<size_t>((I % M + M) % M)]; };
  for (size_t I = 0; I < Target.size(); ++I) {
    const double Centre = static_cast<double>(I) + CentreShift;
    if (Centre < Left || Centre >= Right) continue;
    const double T = (Centre - Left) / (Right - Left) * static_cast<double>(M) - 0.5, J = std::floor(T);
    const double S = At(static_cast<long>(J)) * (1 - (T - J)) + At(static_cast<long>(J) + 1) * (T - J), D = Target[I];
    const double Out = Blend == TLineBlend::Over       ? S
                       : Blend == TLineBlend::Multiply ? D * S
                       : Blend == TLineBlend::Soft     ? S * S + D * (1 - S)
                                                       : std::min(1.0, S + D);
    Target[I] = std::round(Out * 255) / 255;
  }
}

// The frame's line with the glow of 2 blur and 16 contrast passes added, from the line without it.
std::vector<double> GlowLine(const std::vector<double>& Frame, bool Across, double CentreShift) {
  std::vector<double> Contrast(512, 0.0), Glow(512, 0.0), Out = Frame;
  DrawLine(Contrast, Frame, 0.01, 100.02, Across, TLineBlend::Over, CentreShift);
  for (int I = 0; I <= 16; ++I) DrawLine(Contrast, Frame, 0, 100, Across, TLineBlend::Multiply, CentreShift);
  for (int I = 0; I < 2; ++I) DrawLine(Glow, Contrast, -0.3, 100, Across, TLineBlend::Soft, CentreShift);
  const std::vector<double> Copy = Glow;
  for (int I = 1; I <= 2; ++I) {
    const double U = I * 0.1;
    // The four spreading quads along this line: offset and size.
    const double AlongX[4][2] = {{U, 100 + U}, {0, 100}, {0, 100}, {-U, 100 - U}};
    const double AlongY[4][2] = {{0, 100}, {U, 100 + U}, {-U, 100 - U}, {0, 100}};
    for (const auto& Q : Across ? AlongX : AlongY)
      DrawLine(Glow, Copy, Q[0], Q[1], Across, TLineBlend::Soft, CentreShift);
  }
  DrawLine(Out, Glow, -0.01, 100.02, Across, TLineBlend::Add, CentreShift);
  return Out;
}

TEST_F(ScreenGlow, TheGlowOfABrightSquareIsWhatItsQuadsDrawByThePixelCentreRules) {
  // A square whose red glows, on a grey that does not, at the game's screen size: the glow lies as
  // a band along its upper and left edges, where the first blur pass moves the contrast image.
  constexpr int Width = 800, Height = 600, X0 = 300, Y0 = 200, X1 = 500, Y1 = 400, Row = 300, Column = 400;
  TZelvo3D_Engine& E = Started(ZELVO_FIXTURES "/render/", Width, Height);
  Frame(E);
  E.SetState(esBlurPasses, 2);
  E.SetState(esContrastPasses, 16);
  const auto Square = [&] {
    Fill(E, "Grey.bmp", 0, 0, Width, Height);
    Fill(E, "Lightmap.bmp", X0, Y0, X1, Y1);
  };
  const TPicture Plain = Frame(E, Square);
  E.SetState(esGlow, 1);
  const TPicture Glowing = Frame(E, Square);
  for (const bool Across : {true, false}) {
    const auto Red = [&](const TPicture& P, int I) { return Across ? P.At(I, Row).r : P.At(Column, I).r; };
    std::vector<double> Line(Across ? Width : Height);
    for (size_t I = 0; I < Line.size(); ++I) Line[I] = Red(Plain, static_cast<int>(I)) / 255.0;
    const std::vector<double> Drawn = GlowLine(Line, Across, 0), HalfOver = GlowLine(Line, Across, 0.5);
    // The largest difference from a worked-out line across the square and 20 pixels either side.
    const auto MostOff = [&](const std::vector<double>& Worked) {
      int Most = 0;
      for (int I = (Across ? X0 : Y0) - 20; I < (Across ? X1 : Y1) + 20; ++I) {
        const auto Want = static_cast<int>(std::lround(Worked[static_cast<size_t>(I)] * 255));
        Most = std::max(Most, std::abs(Red(Glowing, I) - Want));
      }
      return Most;
    };
    const int Off = MostOff(Drawn), OffHalfOver = MostOff(HalfOver);
    EXPECT_LE(Off, 8) << (Across ? "row" : "column");
    // A device whose pixel centres lay half a pixel over would draw the band elsewhere.
    EXPECT_GT(OffHalfOver, 60) << (Across ? "row" : "column");
  }
}

TEST_F(ScreenGlow, AUniformGreyIsNowhereDarkerAfterTheGlow) {
  TZelvo3D_Engine& E = Drawing();
  E.SetState(esContrastPasses, -1);  // the grey itself glows
  const auto Grey = [&] { Fill(E, "Grey.bmp", 0, 0, W, H); };
  const TPicture Plain = Frame(E, Grey);
  E.SetState(esGlow, 1);
  const TPicture Glowing = Frame(E, Grey);
  int Darker = 0, Brighter = 0;
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      Darker += Glowing.At(X, Y).g < Plain.At(X, Y).g - 2;
      Brighter += Glowing.At(X, Y).g > Plain.At(X, Y).g + 10;
    }
  EXPECT_EQ(Darker, 0);
  EXPECT_GT(Brighter, W * H / 2);
}

TEST_F(ScreenGlow, TheInterfaceIsDrawnOnTopWithoutGlow) {
  TZelvo3D_Engine& E = Drawing();
  E.SetState(esContrastPasses, -1);
  E.GUI->AddWindow("Panel", "Yellow.bmp", 25, 25, 50, 50, false);
  const auto Grey = [&] { Fill(E, "Grey.bmp", 0, 0, W, H); };
  const TPicture Plain = Frame(E, Grey);
  E.SetState(esGlow, 1);
  const TPicture Glowing = Frame(E, Grey);
  EXPECT_TRUE(Near(Glowing.At(80, 60), Plain.At(80, 60), 2));
  EXPECT_TRUE(Near(Glowing.At(80, 60), {255, 255, 0}));
  EXPECT_GT(Sum(Glowing.At(10, 10)), Sum(Plain.At(10, 10)) + 30);  // the frame around it glows
}

TEST_F(ScreenGlow, TheScreenTextureShowsTheCopiedFrameTheRightWayUp) {
  TZelvo3D_Engine& E = Drawing();
  E.SetState(esScreenTexture, 1);
  Frame(E, [&] { Fill(E, "Yellow.bmp", 0, 0, W / 2, H / 2); });
  E.SetState(esScreenTexture, 0);
  E.GUI->AddWindow("Copy", ScreenName, 0, 0, 100, 100, false);
  const TPicture Shown = Frame(E);
  EXPECT_TRUE(Near(Shown.At(20, 15), {255, 255, 0}));
  EXPECT_TRUE(Near(Shown.At(20, 105), Black));
  EXPECT_TRUE(Near(Shown.At(140, 15), Black));
}

}  // namespace
}  // namespace zelvo::test
