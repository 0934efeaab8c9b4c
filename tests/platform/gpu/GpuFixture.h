#pragma once
// A device on a hidden window, with helpers to draw small scenes and read pixels back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/Gpu.h"
#include "tests/support/KeepLibrariesLoaded.h"

namespace zelvo::gpu::test {

struct TScreenVertex {
  float x, y, z, rhw;
  uint32_t Color;
  float u, v;
};
constexpr uint32_t kScreenFvf = fvfXYZRHW | fvfDiffuse | (1 << fvfTexCountShift);

struct TLitVertex {
  float x, y, z, nx, ny, nz;
  uint32_t Color;
  float u, v;
};
constexpr uint32_t kLitFvf = fvfXYZ | fvfNormal | fvfDiffuse | (1 << fvfTexCountShift);

// Channels of a 0xAARRGGBB colour.
inline int ChannelOf(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 255); }

// Pixel colours compared channel by channel with a tolerance in units of 255.
inline ::testing::AssertionResult ColorNear(uint32_t Actual, uint32_t Expected, int Tolerance = 3,
                                            bool Alpha = false) {
  for (int shift : {16, 8, 0, 24}) {
    if (shift == 24 && !Alpha) continue;
    if (std::abs(ChannelOf(Actual, shift) - ChannelOf(Expected, shift)) > Tolerance) {
      char text[96];
      std::snprintf(text, sizeof text, "got %08X, expected %08X (tolerance %d)", Actual, Expected, Tolerance);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

class TGpuTest : public ::testing::Test {
protected:
  static constexpr int W = 64, H = 64;

  void SetUp() override {
    Gpu = CreateGpu();
    ASSERT_TRUE(Gpu) << SDL_GetError();
    Gpu->SetLog([this](const std::string& Text) { Logged.push_back(Text); });
    Window = SDL_CreateWindow("gpu test", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(Window, nullptr) << SDL_GetError();
    Params.BackBufferWidth = W;
    Params.BackBufferHeight = H;
    Params.BackBufferFormat = TFormat::A8R8G8B8;
    Params.Windowed = true;
    Params.EnableAutoDepthStencil = true;
    Params.AutoDepthStencilFormat = TFormat::D16;
    Params.DeviceWindow = Window;
    ASSERT_EQ(Gpu->CreateDevice(0, TDeviceType::Hal, Window, createSoftwareVertexProcessing, Params, Device), hrOk);
    // The driver stays loaded after the last window: the leak check at exit then finds no thread
    // storage of a library that is gone (it would crash the check's tracer).
    KeepLibrariesLoaded();
    // Plain drawing: no lighting, no culling, vertex colours through.
    Device->SetRenderState(TRenderState::Lighting, 0);
    Device->SetRenderState(TRenderState::CullMode, cullNone);
  }

  void TearDown() override {
    Buffers.clear();
    Device.reset();
    if (Window) SDL_DestroyWindow(Window);
    Gpu.reset();
  }

  // A managed vertex buffer holding Vertices, bound to stream 0 with the format.
  template <typename V>
  PVertexBuffer Bind(const std::vector<V>& Vertices, uint32_t Fvf) {
    PVertexBuffer vb;
    const uint32_t bytes = static_cast<uint32_t>(Vertices.size() * sizeof(V));
    EXPECT_EQ(Device->CreateVertexBuffer(bytes, usageWriteOnly, Fvf, TPool::Managed, vb), hrOk);
    void* data = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, &data, 0), hrOk);
    std::memcpy(data, Vertices.data(), bytes);
    vb->Unlock();
    Device->SetFvf(Fvf);
    Device->SetStreamSource(0, vb, 0, sizeof(V));
    Buffers.push_back(vb);
    return vb;
  }

  // A screen quad over pixels [x0, x1) x [y0, y1) by the pixel-centre rule (edges at -0.5).
  std::vector<TScreenVertex> ScreenQuad(float x0, float y0, float x1, float y1, uint32_t Color, float z = 0.5f) {
    return {{x0 - 0.5f, y0 - 0.5f, z, 1, Color, 0, 0}, {x1 - 0.5f, y0 - 0.5f, z, 1, Color, 1, 0},
            {x0 - 0.5f, y1 - 0.5f, z, 1, Color, 0, 1}, {x1 - 0.5f, y1 - 0.5f, z, 1, Color, 1, 1}};
  }

  void DrawScreenQuad(float x0, float y0, float x1, float y1, uint32_t Color, float z = 0.5f) {
    Bind(ScreenQuad(x0, y0, x1, y1, Color, z), kScreenFvf);
    ASSERT_EQ(Device->DrawPrimitive(TPrimitiveType::TriangleStrip, 0, 2), hrOk);
  }

  // A managed texture filled with 0xAARRGGBB pixels (row 0 first) in the given format.
  PTexture MakeTexture(int w, int h, const std::vector<uint32_t>& Pixels, TFormat Format = TFormat::A8R8G8B8,
                       uint32_t Levels = 1);

  std::vector<uint32_t> BackBufferPixels() {
    PSurface bb;
    Device->GetBackBuffer(bb);
    return bb->ReadPixels();
  }
  uint32_t Pixel(int x, int y) { return BackBufferPixels()[static_cast<size_t>(y * W + x)]; }

  std::unique_ptr<TGpu> Gpu;
  SDL_Window* Window = nullptr;
  TPresentParameters Params;
  std::unique_ptr<TDevice> Device;
  std::vector<PVertexBuffer> Buffers;
  std::vector<std::string> Logged;
};

}  // namespace zelvo::gpu::test
