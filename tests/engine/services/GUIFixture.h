#pragma once
// An engine on a 160 x 120 device whose data folder is a fresh folder holding the render fixtures'
// plain-colour textures, with the files a test writes; the frame and pixel checks of the render tests.
#include <filesystem>
#include <string>

#include "tests/support/RenderFixture.h"
#include "tests/support/TempFolder.h"

namespace zelvo::test {

class GUITest : public RenderTest {
protected:
  void SetUp() override {
    RenderTest::SetUp();
    for (const char* Name : {"Grey.bmp", "Yellow.bmp", "Green.bmp", "Cream.bmp"})
      std::filesystem::copy_file(std::string(ZELVO_FIXTURES "/render/") + Name, Data.Path + "/" + Name);
  }
  // The engine on its device, the fresh folder as its data folder.
  TZelvo3D_Engine& StartedInData() {
    TZelvo3D_Engine& E = Make(Data.Path + "/");
    E.InitDevice(Window->WindowID(), W, H, 32);
    return E;
  }
  // Pixel of (X, Y) percent of the screen.
  static TRgb AtPercent(const TPicture& P, float X, float Y) {
    return P.At(static_cast<int>(X * W / 100), static_cast<int>(Y * H / 100));
  }

  TTempFolder Data;
};

}  // namespace zelvo::test
