/*
 * Builds a white unit quad and borrows the device of its screen.
 */
#include "engine/ostrel/OstrelRenderer.h"

#include "engine/ostrel/OstrelScreen.h"

namespace zelvo {

TOstrelRenderer::TOstrelRenderer() {
  const float Corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Each corner's position equals its texture coordinate.
  for (size_t i = 0; i < 4; ++i)
    Vertices[i] = TZelvo3D_ScreenVertex{Corners[i][0], Corners[i][1], 0, 1, 0xFFFFFFFFu, Corners[i][0], Corners[i][1]};
}

// Leaves Device null while no screen is set.
void TOstrelRenderer::InitDevice() { Device = FOstrelScreen ? FOstrelScreen->Device() : nullptr; }

}  // namespace zelvo
