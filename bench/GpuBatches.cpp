// Draws a fixed scene of many small batches, each with its own world matrix and texture and with
// blending and culling changing along the way, and prints the frames per second at 800x600: once
// unlit on one texture stage, once lit by two lights on three stages (base texture, a lightmap on
// the second coordinate set, an added glow texture).
// Usage: GpuBatchesBench [frames]   (SDL_VIDEODRIVER=offscreen runs it without a display)
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gpu/Gpu.h"

using namespace zelvo::gpu;

namespace {

// The 40 x 30 grid gives 1200 quads, and so 1200 draw calls, in every frame.
constexpr int kWidth = 800, kHeight = 600, kColumns = 40, kRows = 30;

// The field order must match kFvf: position, normal, diffuse colour, then two coordinate sets. The
// second set (lu, lv) is read by stage 1 in the lit pass. Eleven 4-byte fields make the 44-byte
// stride passed to SetStreamSource.
struct TVertex {
  float x, y, z, nx, ny, nz;
  uint32_t Color;
  float u, v, lu, lv;
};
// The texture count of 2 declares both coordinate sets of TVertex, u/v and lu/lv.
constexpr uint32_t kFvf = fvfXYZ | fvfNormal | fvfDiffuse | (2 << fvfTexCountShift);

// Fills a 64 x 64 checkerboard of 8-texel squares that alternate Color with a translucent white.
// For example, texel (8, 0) gives 8/8 + 0/8 = 1, which is odd, so it takes Color, while texel (0,
// 0) is white.
PTexture MakeTexture(TDevice& Device, uint32_t Color) {
  PTexture t;
  Device.CreateTexture(64, 64, 0, 0, TFormat::A8R8G8B8, TPool::Managed, t);
  TLockedRect r;
  t->LockRect(0, r, 0);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      static_cast<uint32_t*>(r.Bits)[y * 64 + x] = ((x / 8 + y / 8) & 1) ? Color : 0xC0FFFFFFu;
  t->UnlockRect(0);
  return t;
}

// One frame: kColumns x kRows quads, each its own draw call.
void DrawFrame(TDevice& Device, const std::vector<PTexture>& Textures, int Frame, bool Lit) {
  Device.Clear(clearTarget | clearZBuffer, 0xFF203040, 1, 0);
  Device.BeginScene();
  for (int i = 0; i < kColumns * kRows; ++i) {
    // Columns map to x from -39 to 39 and rows to y from -29 to 29, in steps of 2. With main's
    // 90-degree projection at depth 40, the view spans ±40 vertically and about ±53 horizontally,
    // so the whole grid is on screen.
    const float x = (i % kColumns) * 2.0f - kColumns + 1, y = (i / kColumns) * 2.0f - kRows + 1;
    // The roll grows with both the frame and the index, so every quad has its own world matrix and
    // it changes each frame.
    const TMatrix world = MatrixMultiply(MatrixRotationYawPitchRoll(0, 0, 0.01f * (Frame + i)),
                                         MatrixTranslation(x, y, 40));
    Device.SetTransform(TTransformState::World, world);
    // Textures cycle by i mod 4, so consecutive draws never share a texture.
    Device.SetTexture(0, Textures[static_cast<size_t>(i) % Textures.size()]);
    // The periods 3, 7 and 5 differ, so the combinations of states keep changing from batch to
    // batch. For i = 0 blending is on with source alpha, culling is off and depth writes are off.
    // For i = 4 blending is off, the factors are one/one, culling is clockwise and depth writes
    // are on.
    Device.SetRenderState(TRenderState::AlphaBlendEnable, i % 3 == 0);
    Device.SetRenderState(TRenderState::SrcBlend, i % 7 < 3 ? blendSrcAlpha : blendOne);
    Device.SetRenderState(TRenderState::DestBlend, i % 7 < 3 ? blendInvSrcAlpha : blendOne);
    Device.SetRenderState(TRenderState::CullMode, i % 5 == 0 ? cullNone : cullCW);
    Device.SetRenderState(TRenderState::ZWriteEnable, i % 3 != 0);
    if (Lit) {
      TMaterial m;
      // The diffuse alpha cycles through 0, 0.25, 0.5 and 0.75.
      m.Diffuse = {1, 1, 1, (i % 4) * 0.25f};
      m.Ambient = {1, 1, 1, 1};
      Device.SetMaterial(m);
      Device.SetRenderState(TRenderState::Ambient, i % 2 ? 0xFF202020 : 0xFF404040);
    }
    // Two strip triangles drawn from vertex 0 cover the four-vertex quad bound in main.
    Device.DrawPrimitive(TPrimitiveType::TriangleStrip, 0, 2);
  }
  Device.EndScene();
  Device.Present();
}

}  // namespace

int main(int argc, char** argv) {
  // A non-numeric argument makes atoi return 0, which is raised to 1. Without an argument the run
  // is 300 frames.
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  auto gpu = CreateGpu();
  if (!gpu) {
    std::fprintf(stderr, "no video: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("batches", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight,
                                        SDL_WINDOW_OPENGL);
  TPresentParameters params;
  params.BackBufferWidth = kWidth;
  params.BackBufferHeight = kHeight;
  params.Windowed = true;
  params.EnableAutoDepthStencil = true;
  params.AutoDepthStencilFormat = TFormat::D16;
  params.PresentationInterval = presentImmediate;
  params.DeviceWindow = window;
  std::unique_ptr<TDevice> device;
  // The window check short-circuits, so CreateDevice is never called with a null window.
  if (!window || Failed(gpu->CreateDevice(0, TDeviceType::Hal, window, 0, params, device))) {
    std::fprintf(stderr, "no device: %s\n", SDL_GetError());
    return 1;
  }
  // The corners run top-left, top-right, bottom-left, bottom-right, which the strip turns into two
  // triangles. The normals face -z, toward the camera. The lightmap coordinates repeat the base
  // ones.
  std::vector<TVertex> quad = {{-0.8f, 0.8f, 0, 0, 0, -1, 0xFFFFFFFF, 0, 0, 0, 0},
                               {0.8f, 0.8f, 0, 0, 0, -1, 0xFFFFC080, 1, 0, 1, 0},
                               {-0.8f, -0.8f, 0, 0, 0, -1, 0xFF80C0FF, 0, 1, 0, 1},
                               {0.8f, -0.8f, 0, 0, 0, -1, 0x80FFFFFF, 1, 1, 1, 1}};
  PVertexBuffer vb;
  device->CreateVertexBuffer(static_cast<uint32_t>(quad.size() * sizeof(TVertex)), usageWriteOnly, kFvf,
                             TPool::Managed, vb);
  void* data = nullptr;
  vb->Lock(0, 0, &data, 0);
  std::memcpy(data, quad.data(), quad.size() * sizeof(TVertex));
  vb->Unlock();
  std::vector<PTexture> textures;
  for (uint32_t c : {0xFFFF4040u, 0xFF40FF40u, 0xFF4040FFu, 0x80FFFF40u}) textures.push_back(MakeTexture(*device, c));
  // The format, stream and filters are set once and hold for every frame. DrawFrame changes only
  // the per-draw state.
  device->SetFvf(kFvf);
  device->SetStreamSource(0, vb, 0, sizeof(TVertex));
  device->SetRenderState(TRenderState::Lighting, 0);
  device->SetSamplerState(0, TSamplerState::MinFilter, texfLinear);
  device->SetSamplerState(0, TSamplerState::MagFilter, texfLinear);
  device->SetSamplerState(0, TSamplerState::MipFilter, texfLinear);
  // The projection has a 90-degree vertical field, an aspect of 800/600, and near and far planes
  // at 1 and 1000.
  device->SetTransform(TTransformState::Projection,
                       MatrixPerspectiveFovLH(3.14159265f / 2, float(kWidth) / kHeight, 1, 1000));

  const int batches = kColumns * kRows;
  // The 20 warm-up frames are not timed. Both passes restart at frame 0, so they draw the same
  // rotations.
  auto measure = [&](bool lit) {
    for (int f = 0; f < 20; ++f) DrawFrame(*device, textures, f, lit);  // warm-up: programs built
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) DrawFrame(*device, textures, f, lit);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // For example, 300 frames in 2 s gives 150 frames/s and 300 x 1200 / 2 = 180000 draws/s.
  const double plain = measure(false);
  std::printf("plain scene: %d batches a frame, %d frames at %dx%d: %.1f frames/s, %.0f draws/s, %zu programs\n",
              batches, frames, kWidth, kHeight, frames / plain, frames * batches / plain, device->ProgramCount());

  // Two lights and three stages: base texture times diffuse, the lightmap twice over, a glow added.
  device->SetRenderState(TRenderState::Lighting, 1);
  device->SetRenderState(TRenderState::NormalizeNormals, 1);
  TLight sun;
  sun.Type = lightDirectional;
  sun.Diffuse = {0.8f, 0.8f, 0.7f, 1};
  sun.Direction = {0.3f, -0.5f, 1};
  TLight lamp;
  lamp.Type = lightPoint;
  lamp.Diffuse = {255, 200, 100, 1};
  lamp.Position = {0, 0, 30};
  lamp.Range = 60;
  lamp.Attenuation1 = 1;
  device->SetLight(0, sun);
  device->SetLight(1, lamp);
  device->LightEnable(0, true);
  device->LightEnable(1, true);
  // Stage 1 blends textures[1] through the second coordinate set, doubled. Stage 2 adds
  // textures[2] on the first set.
  device->SetTexture(1, textures[1]);
  device->SetTexture(2, textures[2]);
  device->SetTextureStageState(0, TStageState::ColorArg2, taDiffuse);
  device->SetTextureStageState(1, TStageState::ColorOp, topModulate2X);
  device->SetTextureStageState(1, TStageState::TexCoordIndex, 1);
  device->SetTextureStageState(2, TStageState::ColorOp, topAdd);
  device->SetTextureStageState(2, TStageState::TexCoordIndex, 0);
  // Subtracting the earlier count makes the second report show only the programs the lit pass
  // added.
  const size_t before = device->ProgramCount();
  const double lit = measure(true);
  std::printf("lit scene, 2 lights, 3 stages: %d batches a frame, %d frames at %dx%d: %.1f frames/s, %.0f draws/s, "
              "%zu programs more\n",
              batches, frames, kWidth, kHeight, frames / lit, frames * batches / lit, device->ProgramCount() - before);
  // The device is released before the window it renders into is destroyed.
  device.reset();
  SDL_DestroyWindow(window);
  return 0;
}
