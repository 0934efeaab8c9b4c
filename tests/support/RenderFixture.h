#pragma once
// An engine on a 160 x 120 device (or one of another size) with the render fixtures as its data
// folder, a whole frame that hands back the back buffer, and colour checks with a tolerance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/EngineFixture.h"
#include "engine/core/Zelvo3DCamera.h"
#include "engine/core/Zelvo3DEngine.h"
#include "engine/ostrel/OstrelScreen.h"

namespace zelvo::test {

struct TRgb {
  int r, g, b;
};

inline TRgb RgbOf(uint32_t Pixel) {
  return {static_cast<int>(Pixel >> 16 & 0xFF), static_cast<int>(Pixel >> 8 & 0xFF), static_cast<int>(Pixel & 0xFF)};
}

inline std::string ToText(TRgb C) {
  return std::string("(") + std::to_string(C.r) + ", " + std::to_string(C.g) + ", " + std::to_string(C.b) + ")";
}

// Every channel within Tolerance of the expected one.
inline ::testing::AssertionResult Near(TRgb Seen, TRgb Expected, int Tolerance = 6) {
  if (std::abs(Seen.r - Expected.r) <= Tolerance && std::abs(Seen.g - Expected.g) <= Tolerance &&
      std::abs(Seen.b - Expected.b) <= Tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "saw " << ToText(Seen) << ", expected " << ToText(Expected);
}

constexpr TRgb Black{0, 0, 0};

// A picture of the back buffer, row 0 the top.
struct TPicture {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;
  TRgb At(int X, int Y) const { return RgbOf(Pixels.at(static_cast<size_t>(Y * Width + X))); }
  // The brightest pixel (by sum of channels) in the square of Radius around (X, Y): lines may fall
  // on either side of a pixel centre.
  TRgb BrightestAround(int X, int Y, int Radius = 1) const {
    TRgb Best = Black;
    for (int Dy = -Radius; Dy <= Radius; ++Dy)
      for (int Dx = -Radius; Dx <= Radius; ++Dx) {
        const TRgb C = At(X + Dx, Y + Dy);
        if (C.r + C.g + C.b > Best.r + Best.g + Best.b) Best = C;
      }
    return Best;
  }
};

class RenderTest : public EngineTest {
protected:
  static constexpr int W = 160, H = 120;

  // The engine on its device of Width x Height, the render fixtures (or DataFolder) as data folder.
  TZelvo3D_Engine& Started(const std::string& DataFolder = ZELVO_FIXTURES "/render/", int Width = W, int Height = H) {
    TZelvo3D_Engine& E = Make(DataFolder);
    E.InitDevice(Window->WindowID(), Width, Height, 32);
    return E;
  }
  // The engine with a map loaded from the lines given (the version line is added).
  TZelvo3D_Engine& WithMap(const std::vector<std::string>& Lines) {
    TZelvo3D_Engine& E = Started();
    Reload(E, Lines);
    return E;
  }
  // Clears the scene and loads the map of those lines.
  static void Reload(TZelvo3D_Engine& E, const std::vector<std::string>& Lines) {
    E.Clear();
    std::string Text = "Zelvo3D v0.9 (DX9.2006)\r\n";
    for (const std::string& Line : Lines) Text += Line + "\r\n";
    EXPECT_TRUE(E.LoadMapText(Text, "Test.map"));
  }
  // One whole frame of DeltaTime seconds, Paint drawing into the cleared back buffer ahead of the
  // frame's update; the back buffer as it stood before the present.
  static TPicture Frame(TZelvo3D_Engine& E, const std::function<void()>& Paint = {}, float DeltaTime = 0.02f) {
    TPicture Picture{W, H, {}};
    if (!E.BeginFrame()) return Picture;
    if (Paint) Paint();
    E.Update(DeltaTime);
    gpu::PSurface Surface;
    E.Screen->Device()->GetBackBuffer(Surface);
    if (Surface) {
      Picture.Width = static_cast<int>(Surface->GetDesc().Width);
      Picture.Height = static_cast<int>(Surface->GetDesc().Height);
      Picture.Pixels = Surface->ReadPixels();
    }
    E.EndFrame();
    return Picture;
  }
};

// Screen position of a world point seen by the default camera at the origin looking along +z
// (field of view 90, aspect 4:3): x grows to the right, y downward.
inline int ScreenX(float X, float Z) { return static_cast<int>(80 + 60 * X / Z); }
inline int ScreenY(float Y, float Z) { return static_cast<int>(60 - 60 * Y / Z); }

}  // namespace zelvo::test
