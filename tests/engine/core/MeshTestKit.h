#pragma once
// What the mesh and object tests share: a device on a hidden window, the fixture folder, the log,
// and the blocks of a map file as the map loader hands them over.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Zelvo3DLog.h"
#include "engine/core/Zelvo3DObject.h"
#include "engine/ostrel/OstrelScreen.h"
#include "platform/gpu/Gpu.h"
#include "platform/os/Dialogs.h"
#include "platform/os/Forms.h"
#include "tests/support/KeepLibrariesLoaded.h"

namespace zelvo::test {

// The folder of the mesh fixtures, ending with a separator.
inline std::string MeshFixtures() { return std::string(ZELVO_FIXTURES) + "/meshes/"; }

inline std::string ReadFixture(const std::string& Name) {
  std::ifstream File(MeshFixtures() + Name, std::ios::binary);
  std::stringstream Text;
  Text << File.rdbuf();
  return Text.str();
}

// The block of a map text that starts at Header, each line ended by CR LF, "END}" included.
inline std::string MapBlock(const std::string& MapText, const std::string& Header) {
  std::string Block;
  bool Inside = false;
  for (const std::string& Line : SplitTextLines(MapText)) {
    Inside = Inside || Line == Header;
    if (!Inside) continue;
    Block += Line + "\r\n";
    if (Line == "END}") break;
  }
  return Block;
}

// The engine log with debug lines on, for as long as the object lives.
class TLogCapture {
public:
  TLogCapture() {
    Form.DebugEnabled = true;
    Zelvo3DLogForm = &Form;
  }
  // Whether a line holds Text.
  bool Has(const std::string& Text) const {
    const auto& Lines = Form.Lines();
    return std::any_of(Lines.begin(), Lines.end(), [&](const std::string& L) { return L.find(Text) != std::string::npos; });
  }
  TZelvo3DLogForm Form;
};

// A device on a hidden window.
class TDeviceHost {
public:
  static constexpr int W = 32, H = 32;
  TDeviceHost() {
    Gpu = gpu::CreateGpu();
    if (!Gpu) return;
    Window = SDL_CreateWindow("mesh test", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!Window) return;
    KeepLibrariesLoaded();
    gpu::TPresentParameters Params;
    Params.BackBufferWidth = W;
    Params.BackBufferHeight = H;
    Params.BackBufferFormat = gpu::TFormat::A8R8G8B8;
    Params.DeviceWindow = Window;
    Gpu->CreateDevice(0, gpu::TDeviceType::Hal, Window, gpu::createSoftwareVertexProcessing, Params, Device);
  }
  ~TDeviceHost() {
    Device.reset();
    if (Window) SDL_DestroyWindow(Window);
    Gpu.reset();
  }

  // The vertices of a buffer, read back.
  template <class V>
  static std::vector<V> Vertices(const gpu::PVertexBuffer& Buffer) {
    std::vector<V> Result(Buffer->GetLength() / sizeof(V));
    void* Data = nullptr;
    if (gpu::Failed(Buffer->Lock(0, 0, &Data, gpu::lockReadOnly))) return {};
    std::memcpy(Result.data(), Data, Result.size() * sizeof(V));
    Buffer->Unlock();
    return Result;
  }

  std::unique_ptr<gpu::TGpu> Gpu;
  SDL_Window* Window = nullptr;
  std::unique_ptr<gpu::TDevice> Device;
};

// The engine's screen component on a hidden form, its device made; boxes are recorded, not shown.
class TScreenHost {
public:
  TScreenHost() {
    Application().Initialize();
    SetMessageBoxSeam([](const TMessageBox&) { return TModalResult::mrOK; });
    SetExitSeam([](int Code) { throw std::runtime_error("exit " + std::to_string(Code)); });
    Form = std::make_unique<TForm>(nullptr);
    if (!Form->CreateHandle("Engine", 0, 0, 64, 64, SDL_WINDOW_OPENGL)) return;
    KeepLibrariesLoaded();
    Screen = NewComponent<TOstrelScreen>(Form.get());
    Screen->SetWindow(Form->WindowID());
    Screen->SetWidth(64);
    Screen->SetHeight(64);
    Screen->Initialize();
  }
  ~TScreenHost() {
    Form.reset();
    SetMessageBoxSeam({});
    SetExitSeam({});
    Application().ProcessMessages();
    Application().Finalize();
  }

  std::unique_ptr<TForm> Form;
  TOstrelScreen* Screen = nullptr;  // owned by the form
};

}  // namespace zelvo::test
