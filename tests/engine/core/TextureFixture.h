#pragma once
// A texture list on the screen component of a hidden engine window, files in a fresh data folder,
// and the log form with debug lines on.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Zelvo3DLog.h"
#include "engine/core/Zelvo3DShader.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/ostrel/OstrelScreen.h"
#include "platform/os/Dialogs.h"
#include "platform/os/Forms.h"
#include "tests/support/KeepLibrariesLoaded.h"
#include "tests/support/TempFolder.h"

namespace zelvo::test {

struct TExited {
  int Code;
};

class TTextureTest : public ::testing::Test {
protected:
  static constexpr int kSide = 32;

  void SetUp() override {
    Application().Initialize();
    SetMessageBoxSeam([](const TMessageBox&) { return TModalResult::mrOK; });
    SetExitSeam([](int Code) { throw TExited{Code}; });
    Form = std::make_unique<TForm>(nullptr);
    ASSERT_TRUE(Form->CreateHandle("Engine", 0, 0, kSide, kSide, SDL_WINDOW_OPENGL));
    KeepLibrariesLoaded();
    Form->Show();
    Screen = NewComponent<TOstrelScreen>(Form.get());
    Screen->SetWindow(Form->WindowID());
    Screen->SetWidth(kSide);
    Screen->SetHeight(kSide);
    Screen->SetBpp(32);
    Screen->Initialize();
    ASSERT_NE(Screen->Device(), nullptr);
    LogForm.DebugEnabled = true;
    Zelvo3DLogForm = &LogForm;
    Textures = std::make_unique<TZelvo3D_Textures>(Folder.Path + "/");
    Textures->Initialize(Screen, &Shaders);
    Textures->SetTexture(-1);  // as every frame begins
  }

  void TearDown() override {
    Textures.reset();
    Zelvo3DLogForm = nullptr;
    Form.reset();
    SetMessageBoxSeam({});
    SetExitSeam({});
    Application().ProcessMessages();
    Application().Finalize();
  }

  gpu::TDevice& Device() { return *Screen->Device(); }
  uint32_t State(gpu::TRenderState S) { return Device().GetRenderState(S); }
  uint32_t StageState(uint32_t Stage, gpu::TStageState S) { return Device().GetTextureStageState(Stage, S); }
  // How often the log holds exactly this line.
  int Times(const std::string& Line) const {
    return int(std::count(LogForm.Lines().begin(), LogForm.Lines().end(), Line));
  }
  // Whether the log holds exactly this line.
  bool Logged(const std::string& Line) const { return Times(Line) > 0; }
  template <class T>
  T* Entry(int Index) {
    return dynamic_cast<T*>(Textures->Textures.at(static_cast<size_t>(Index)).get());
  }
  // Level 0 of a managed texture as 0xAARRGGBB, row 0 first.
  static std::vector<uint32_t> Texels(const gpu::PTexture& Texture) {
    gpu::PSurface Level;
    Texture->GetSurfaceLevel(0, Level);
    return Level->ReadPixels();
  }

  TTempFolder Folder;
  std::unique_ptr<TForm> Form;
  TOstrelScreen* Screen = nullptr;
  TZelvo3DLogForm LogForm;
  TZelvo3D_ShaderList Shaders{""};
  std::unique_ptr<TZelvo3D_Textures> Textures;
};

}  // namespace zelvo::test
