// lightmap [TEXELSIZE]: a generated room of 3,240 static triangles in 20 objects with 8
// shadow-casting lights, baked by the plain algorithm (every texel against every light and every
// triangle, one thread) and by the engine's lightmapper on one thread and on all; the engine's
// texels and lightmap coordinates must equal the plain bake's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/BenchEngine.h"
#include "engine/core/Zelvo3DGeometry.h"
#include "engine/core/Zelvo3DLight.h"
#include "engine/core/Zelvo3DLightmapper.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/ostrel/OstrelUtils.h"
#include "tests/engine/core/LightmapReference.h"

namespace {

using namespace zelvo;
using Clock = std::chrono::steady_clock;

// Returns the wall time since Start in seconds.
double Seconds(Clock::time_point Start) { return std::chrono::duration<double>(Clock::now() - Start).count(); }

// Texels and coordinates of every object that differ from the plain bake's.
size_t Differences(TZelvo3D_Engine& Engine, const std::vector<test::TReferenceLightmap>& Expected) {
  size_t Count = 0;
  for (size_t O = 0; O < Expected.size(); ++O) {
    const TZelvo3D_Object& Object = *Engine.Geometry->Objects[O];
    // When either side lacks a lightmap, the object adds 1 if only one side made one and 0 if
    // neither did, and its texels are skipped.
    if (!Expected[O].Made || Object.LightmapIndex < 0) {
      Count += Expected[O].Made != (Object.LightmapIndex >= 0);
      continue;
    }
    auto* Texture =
        dynamic_cast<TZelvo3D_StaticTexture*>(Engine.Textures->Textures[size_t(Object.LightmapIndex)].get());
    for (int Y = 0; Y < Expected[O].Height; ++Y)
      for (int X = 0; X < Expected[O].Width; ++X) {
        uint8_t R = 0, G = 0, B = 0, A = 0;
        GetTexturePixel(Texture ? Texture->Texture.get() : nullptr, X, Y, R, G, B, A);
        // The pixel is packed as R | G << 8 | B << 16 with alpha dropped. For example, R 0x10, G
        // 0x20, B 0x30 becomes 0x302010, which must equal the reference texel.
        Count += (uint32_t(R) | uint32_t(G) << 8 | uint32_t(B) << 16) != Expected[O].At(X, Y);
      }
    // The lightmap coordinates of triangle T, corner K, sit at T * 3 + K in the reference and are
    // compared exactly.
    for (size_t T = 0; T < Object.Triangles.size(); ++T)
      for (int K = 0; K < 3; ++K)
        Count += Object.Triangles[T].Corners[K].LU != Expected[O].LU[T * 3 + K] ||
                 Object.Triangles[T].Corners[K].LV != Expected[O].LV[T * 3 + K];
  }
  return Count;
}

}  // namespace

int main(int argc, char** argv) {
  // The texel size is at least 1 and defaults to 4.
  const int TexelSize = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
  bench::TBenchEngine Host("lightmap", 320, 240, "");
  TZelvo3D_Engine& Engine = *Host.Engine;
  test::MakeRoom(*Engine.Geometry, *Engine.Lights, 12, 14, 3, 8);
  size_t Triangles = 0;
  for (const auto& Object : Engine.Geometry->Objects) Triangles += Object->Triangles.size();
  TZelvo3D_Lightmapper& Mapper = *Engine.Lightmapper;
  // The engine's texel size, ambient and disabled blur mirror Settings, because the comparison
  // expects identical texels.
  Mapper.UseDefaultTexelSize = true;
  Mapper.DefaultTexelSize = TexelSize;
  Mapper.Blur = false;
  Mapper.AmbientR = Mapper.AmbientG = Mapper.AmbientB = 16;
  test::TReferenceSettings Settings;
  Settings.TexelSize = TexelSize;
  Settings.AmbientR = Settings.AmbientG = Settings.AmbientB = 16;
  std::printf("%zu triangles in %d objects, %d lights casting shadows, %d x %d texels a triangle\n", Triangles,
              Engine.Geometry->ObjectCount(), Engine.Lights->Count(), TexelSize, TexelSize);
  auto Start = Clock::now();
  // The reference is baked first, from the same geometry and lights that Build later uses.
  const std::vector<test::TReferenceLightmap> Expected =
      test::ReferenceBake(*Engine.Geometry, *Engine.Lights, Settings);
  const double Plain = Seconds(Start);
  std::printf("plain bake, 1 thread:      %9.3f s\n", Plain);
  // hardware_concurrency may return 0, and max turns that into 1. On a one-core machine both runs
  // use one thread.
  const unsigned Cores = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned Threads : {1u, Cores}) {
    Mapper.ThreadCount = static_cast<int32_t>(Threads);
    Start = Clock::now();
    // Each Build rebakes the same engine, so Differences checks the result of the latest thread
    // count.
    Mapper.Build();
    const double Engined = Seconds(Start);
    std::printf("engine bake, %2u thread%s:  %9.3f s   %7.1f x faster   %zu texels or coordinates differ\n", Threads,
                Threads == 1 ? " " : "s", Engined, Plain / Engined, Differences(Engine, Expected));
  }
  return 0;
}
