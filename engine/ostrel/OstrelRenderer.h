#pragma once
// The video component's screen quad: four pre-transformed vertices with colours, texture
// coordinates and mirror and flip switches. It is bound to the device but never drawn.
#include <array>

#include "engine/core/Zelvo3DVertexDefs.h"
#include "platform/gpu/Gpu.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;

class TOstrelRenderer : public TObject {
public:
  // A unit quad, white, texture coordinates over the whole texture.
  TOstrelRenderer();

  // The screen whose device the quad takes.
  void SetOstrelScreen(TOstrelScreen* Value) { FOstrelScreen = Value; }
  TOstrelScreen* OstrelScreen() const { return FOstrelScreen; }
  // Takes the screen's device (after its creation or reset).
  void InitDevice();
  // The device's resources are about to go; the quad holds none.
  void ReleaseDevice() {}

  std::array<TZelvo3D_ScreenVertex, 4> Vertices;
  bool Mirror = false;
  bool Flip = false;
  gpu::TDevice* Device = nullptr;  // borrowed

private:
  TOstrelScreen* FOstrelScreen = nullptr;
};

}  // namespace zelvo
