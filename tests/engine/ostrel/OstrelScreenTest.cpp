// The screen component on a hidden engine window with the real device.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/ostrel/OstrelInput.h"
#include "engine/ostrel/OstrelPrimitives.h"
#include "engine/ostrel/OstrelScreen.h"
#include "platform/os/Dialogs.h"
#include "platform/os/Forms.h"
#include "platform/os/SysUtils.h"
#include "tests/support/KeepLibrariesLoaded.h"

namespace zelvo {
namespace {

using namespace gpu;
using TLog = std::vector<std::string>;

// Thrown by the exit hook so that a fatal error ends the call under test instead of the process,
// carrying the exit code.
struct TExited {
  int Code;
};

// Stands for a video component: records what the screen tells it, and whether the input component
// was up at that moment.
class TRecordingVideo : public TComponent, public TOstrelDeviceClient {
public:
  TRecordingVideo(TComponent* AOwner, TLog& Log, std::string Name, TOstrelInput* Input = nullptr)
      : TComponent(AOwner), FLog(Log), FName(std::move(Name)), FInput(Input) {}
  void SetOstrelScreen(TOstrelScreen* Value) override { Screen = Value; }
  void InitDevice() override {
    // When given an input component, the entry also records whether input was initialised at that
    // moment, which shows the order of a restore.
    FLog.push_back(FName + ".InitDevice" + (FInput ? (FInput->Initialized() ? " input up" : " input down") : ""));
  }
  void ReleaseDevice() override { FLog.push_back(FName + ".ReleaseDevice"); }
  TOstrelScreen* Screen = nullptr;

private:
  TLog& FLog;
  std::string FName;
  TOstrelInput* FInput;
};

class OstrelScreenTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application().Initialize();
    // Message boxes are captured rather than shown and answered with OK, and exit calls throw
    // TExited so tests can catch the fatal path.
    SetMessageBoxSeam([this](const TMessageBox& Box) {
      Boxes.push_back(Box);
      return TModalResult::mrOK;
    });
    SetExitSeam([](int Code) { throw TExited{Code}; });
    Form = std::make_unique<TForm>(nullptr);
    // The window is created for OpenGL so that a device can be made on it.
    ASSERT_TRUE(Form->CreateHandle("Engine", 10, 20, 800, 600, SDL_WINDOW_OPENGL)) << LastError();
    KeepLibrariesLoaded();  // the window loaded the GL driver; tests without a device would unload it
    Form->Show();
    Screen = NewComponent<TOstrelScreen>(Form.get());
    // The screen is told which window to render into by its SDL window ID.
    Screen->SetWindow(Form->WindowID());
  }
  void TearDown() override {
    // The render target is freed before the form, which owns the screen and its device.
    Target.reset();
    Form.reset();
    SetMessageBoxSeam({});
    SetExitSeam({});
    // Pending events are processed before Finalize so none reach the next test.
    Application().ProcessMessages();
    Application().Finalize();
  }

  // The engine's side of a reset: its handler of OnUnInit and the texture manager's release and
  // restore free and make again a render target of the default pool.
  void HookEngine() {
    // Each handler logs its step so tests can check the order of a reset. OnUnInit frees the
    // target, and the release hook frees it only while ReleaseTargets is set.
    Screen->OnUnInit = [this](TObject*) {
      Log.push_back("OnUnInit");
      Target.reset();
    };
    Screen->OnInit = [this](TObject*) { Log.push_back("OnInit"); };
    Screen->EngineReleaseRenderTargets = [this] {
      Log.push_back("release");
      if (ReleaseTargets) Target.reset();
    };
    Screen->EngineRestoreRenderTargets = [this] {
      Log.push_back("restore");
      // The restore hook makes the target again on the new device.
      Screen->Device()->CreateTexture(16, 16, 1, usageRenderTarget, TFormat::A8R8G8B8, TPool::Default, Target);
    };
    // A default-pool target that is still held makes a reset fail, and the reset tests rely on
    // this.
    ASSERT_EQ(Screen->Device()->CreateTexture(16, 16, 1, usageRenderTarget, TFormat::A8R8G8B8, TPool::Default,
                                              Target),
              hrOk);
  }

  uint32_t WindowFlags() const { return SDL_GetWindowFlags(Form->Handle()); }

  std::unique_ptr<TForm> Form;
  TOstrelScreen* Screen = nullptr;
  std::vector<TMessageBox> Boxes;
  TLog Log;
  PTexture Target;
  bool ReleaseTargets = true;
};

TEST_F(OstrelScreenTest, StartsWithThePublishedDefaults) {
  EXPECT_EQ(Screen->Width(), 800);
  EXPECT_EQ(Screen->Height(), 600);
  EXPECT_EQ(Screen->bpp(), 16);
  EXPECT_TRUE(Screen->ZBuffer());
  EXPECT_FALSE(Screen->FullScreen());
  EXPECT_TRUE(Screen->ShowMouseCursor());
  EXPECT_EQ(Screen->RenderMode(), TRenderMode::rmHardware);
  EXPECT_EQ(Screen->Pool(), TPoolType::plManaged);
  EXPECT_EQ(Screen->Color, 0xFFFFFFFFu);
  EXPECT_EQ(Screen->Red() + Screen->Green() + Screen->Blue() + Screen->Alpha(), 4 * 255);
  EXPECT_EQ(Screen->TargetWindow, Form->WindowID());
  EXPECT_FALSE(Screen->IsReady());
  EXPECT_EQ(Screen->Device(), nullptr);
  // SetBpp keeps only 16 and 32. Any other depth becomes 16, e.g. 24 gives 16.
  const std::pair<int, int> bpps[] = {{24, 16}, {32, 32}, {16, 16}, {8, 16}};
  for (auto [given, kept] : bpps) {
    Screen->SetBpp(given);
    EXPECT_EQ(Screen->bpp(), kept) << given;
  }
}

TEST_F(OstrelScreenTest, OwnerMustBeAForm) {
  TComponent owner(nullptr);
  try {
    // The constructor throws the cast message when its owner is not a form.
    TOstrelScreen screen(&owner);
    ADD_FAILURE() << "constructed";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Invalid class typecast");
  }
}

TEST_F(OstrelScreenTest, ConstructionMakesTheDecimalSeparatorAPoint) {
  // A locale with a decimal comma is needed to see the change, and without one the test is
  // skipped.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.utf8"))
    GTEST_SKIP() << "no locale with a decimal comma here";
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", 1.5);
  ASSERT_STREQ(text, "1,5");
  // Making a screen sets the numeric locale back to a point for both formatting and parsing.
  NewComponent<TOstrelScreen>(Form.get());
  std::snprintf(text, sizeof text, "%.1f", 1.5);
  EXPECT_STREQ(text, "1.5");
  EXPECT_EQ(std::strtod("2.25", nullptr), 2.25);
}

TEST_F(OstrelScreenTest, InitializeMakesAWindowedDeviceWithTheStartingStates) {
  Screen->SetVSYNC(true);
  Screen->Initialize();
  ASSERT_NE(Screen->Device(), nullptr);
  EXPECT_TRUE(Screen->IsReady());
  const TPresentParameters& p = Screen->PresentParams;
  EXPECT_TRUE(p.Windowed);
  EXPECT_EQ(p.BackBufferWidth, 800u);
  EXPECT_EQ(p.BackBufferHeight, 600u);
  // Windowed mode uses no extra back buffers and takes the desktop's format.
  EXPECT_EQ(p.BackBufferCount, 0u);
  EXPECT_EQ(p.PresentationInterval, presentDefault);  // whatever VSYNC says
  EXPECT_TRUE(p.EnableAutoDepthStencil);
  TDisplayMode desktop;
  Screen->Direct3D->GetAdapterDisplayMode(0, desktop);
  EXPECT_EQ(p.BackBufferFormat, desktop.Format);
  TDevice& d = *Screen->Device();
  // Starting states: lighting off, culling off, and alpha blending from the source alpha.
  EXPECT_EQ(d.GetRenderState(TRenderState::Lighting), 0u);
  EXPECT_EQ(d.GetRenderState(TRenderState::CullMode), cullNone);
  EXPECT_EQ(d.GetRenderState(TRenderState::AlphaBlendEnable), 1u);
  EXPECT_EQ(d.GetRenderState(TRenderState::SrcBlend), blendSrcAlpha);
  EXPECT_EQ(d.GetRenderState(TRenderState::DestBlend), blendInvSrcAlpha);
  EXPECT_EQ(d.GetTextureStageState(0, TStageState::ColorArg2), taDiffuse);
  EXPECT_EQ(d.GetTextureStageState(0, TStageState::AlphaOp), topModulate);
  EXPECT_EQ(d.GetSamplerState(0, TSamplerState::MinFilter), texfNone);
  EXPECT_EQ(d.GetFvf(), 0x144u);
  ASSERT_TRUE(Screen->VertexBuffer2D);
  EXPECT_EQ(Screen->VertexBuffer2D->GetLength(), 917504u);
}

TEST_F(OstrelScreenTest, FullScreenAtAnUnlistedSizeGetsEightHundredBySixHundred) {
  Screen->SetFullScreen(true);
  // 1920 by 1080 is not among the full-screen sizes, so Initialize falls back to 800 by 600 in
  // R5G6B5, while Width still reports 1920.
  Screen->SetWidth(1920);
  Screen->SetHeight(1080);
  Screen->Initialize();
  const TPresentParameters& p = Screen->PresentParams;
  EXPECT_FALSE(p.Windowed);
  EXPECT_EQ(p.BackBufferWidth, 800u);
  EXPECT_EQ(p.BackBufferHeight, 600u);
  EXPECT_EQ(p.BackBufferFormat, TFormat::R5G6B5);
  EXPECT_EQ(p.BackBufferCount, 1u);
  EXPECT_EQ(Screen->BBCount(), 1);
  EXPECT_EQ(p.PresentationInterval, presentImmediate);
  EXPECT_EQ(Screen->Width(), 1920);
  EXPECT_TRUE(WindowFlags() & SDL_WINDOW_FULLSCREEN);
  Screen->BeginScene();
  Screen->Clear(255, 128, 0, 255);
  PSurface back;
  Screen->Device()->GetBackBuffer(back);
  EXPECT_EQ(back->ReadPixels()[0] & 0xF8FCF8u, 0xF88000u);  // 5, 6 and 5 bits
  Screen->EndScene();
  // Through a reset the size is taken as it is.
  ASSERT_EQ(Screen->Reset(), 0);
  EXPECT_EQ(Screen->PresentParams.BackBufferWidth, 1920u);
  EXPECT_EQ(Screen->PresentParams.BackBufferHeight, 1080u);
}

TEST_F(OstrelScreenTest, ResetPresentsByVsyncAndKeepsTheStatesInForce) {
  Screen->Initialize();
  TDevice& d = *Screen->Device();
  d.SetRenderState(TRenderState::CullMode, cullCW);
  d.SetRenderState(TRenderState::SrcBlend, blendOne);
  d.SetRenderState(TRenderState::FillMode, fillWireframe);
  d.SetTextureStageState(0, TStageState::ColorOp, topSelectArg1);
  d.SetSamplerState(0, TSamplerState::MagFilter, texfLinear);
  d.SetRenderState(TRenderState::ZWriteEnable, 0);  // not kept
  // On reset, VSYNC picks the interval: presentOne when on and presentImmediate when off.
  for (bool vsync : {true, false}) {
    Screen->SetVSYNC(vsync);
    ASSERT_EQ(Screen->Reset(), 0);
    EXPECT_EQ(Screen->PresentParams.PresentationInterval, vsync ? presentOne : presentImmediate);
  }
  TDevice& after = *Screen->Device();
  // States set before the resets are applied again on the new device, while ZWriteEnable returns
  // to 1.
  EXPECT_EQ(after.GetRenderState(TRenderState::CullMode), cullCW);
  EXPECT_EQ(after.GetRenderState(TRenderState::SrcBlend), blendOne);
  EXPECT_EQ(after.GetRenderState(TRenderState::FillMode), fillWireframe);
  EXPECT_EQ(after.GetTextureStageState(0, TStageState::ColorOp), topSelectArg1);
  EXPECT_EQ(after.GetSamplerState(0, TSamplerState::MagFilter), texfLinear);
  EXPECT_EQ(after.GetRenderState(TRenderState::ZWriteEnable), 1u);
  ASSERT_TRUE(Screen->VertexBuffer2D);
}

TEST_F(OstrelScreenTest, LostDeviceRecoversInOrderAndDrawsFromTheNextFrame) {
  new TRecordingVideo(Form.get(), Log, "A");
  auto* input = NewComponent<TOstrelInput>(Form.get());
  // B is given the input component so its log entry shows whether input is up when B is restored.
  new TRecordingVideo(Form.get(), Log, "B", input);
  Screen->Initialize();
  HookEngine();
  // Input is finalised so the log can show the reset bringing it back up before B.InitDevice.
  input->Finalize();
  Log.clear();
  // The device reports itself lost for two frames. During them BeginScene enters no scene, and
  // nothing is logged.
  Screen->Device()->SimulateDeviceLoss(2);
  for (int frame = 0; frame < 2; ++frame) {
    Screen->BeginScene();
    EXPECT_FALSE(Screen->InScene);
    Screen->EndScene();
  }
  EXPECT_TRUE(Log.empty());
  // On the third frame the reset runs: render targets released, clients released, OnUnInit,
  // clients restored, OnInit, then targets restored. That frame still draws nothing.
  Screen->BeginScene();
  EXPECT_FALSE(Screen->InScene);
  EXPECT_EQ(Log, (TLog{"release", "A.ReleaseDevice", "B.ReleaseDevice", "OnUnInit", "A.InitDevice",
                       "B.InitDevice input up", "OnInit", "restore"}));
  EXPECT_TRUE(Target);
  // Drawing resumes on the frame after the reset.
  Screen->BeginScene();
  EXPECT_TRUE(Screen->InScene);
  Screen->EndScene();
  EXPECT_FALSE(Screen->InScene);
}

TEST_F(OstrelScreenTest, ResetRefusedWhileATargetIsHeldIsTriedAgainNextFrame) {
  new TRecordingVideo(Form.get(), Log, "A");
  Screen->Initialize();
  HookEngine();
  // OnUnInit no longer frees the target, and with ReleaseTargets off the target stays held, so the
  // reset is refused.
  Screen->OnUnInit = [this](TObject*) { Log.push_back("OnUnInit"); };
  ReleaseTargets = false;
  Screen->Device()->SimulateDeviceLoss(0);
  Log.clear();
  Screen->BeginScene();
  EXPECT_EQ(Log, (TLog{"release", "A.ReleaseDevice", "OnUnInit"}));
  // After a refused reset the 2D vertex buffer is gone until a later try succeeds.
  EXPECT_FALSE(Screen->VertexBuffer2D);
  ReleaseTargets = true;
  Log.clear();
  // Once the target can be freed, the next frame runs the whole sequence and succeeds.
  Screen->BeginScene();
  EXPECT_EQ(Log, (TLog{"release", "A.ReleaseDevice", "OnUnInit", "A.InitDevice", "OnInit", "restore"}));
  Screen->BeginScene();
  EXPECT_TRUE(Screen->InScene);
}

TEST_F(OstrelScreenTest, TogglesToFullScreenAndBackAndRestoresTheRenderTargets) {
  new TRecordingVideo(Form.get(), Log, "A");
  Screen->Initialize();
  HookEngine();
  // Initialize stores the windowed rectangle so that leaving full screen can put the window back.
  const TWindowRect saved = Screen->SavedWindowRect;
  EXPECT_EQ(saved.Width, 800);
  EXPECT_EQ(saved.Height, 600);
  Log.clear();
  EXPECT_EQ(Screen->ToggleFullScreen(), 0);
  EXPECT_TRUE(Screen->FullScreen());
  EXPECT_TRUE(Screen->IsReady());
  EXPECT_FALSE(Screen->PresentParams.Windowed);
  EXPECT_TRUE(WindowFlags() & SDL_WINDOW_FULLSCREEN);
  // Toggling rebuilds the device without calling the release hook.
  EXPECT_EQ(Log, (TLog{"A.ReleaseDevice", "OnUnInit", "A.InitDevice", "OnInit", "restore"}));
  EXPECT_TRUE(Target);
  // Resizing while in full screen does not change the rectangle restored on the way back.
  SDL_SetWindowSize(Form->Handle(), 300, 200);
  Log.clear();
  Screen->ToggleFullScreen();
  EXPECT_FALSE(Screen->FullScreen());
  EXPECT_TRUE(Screen->PresentParams.Windowed);
  EXPECT_FALSE(WindowFlags() & SDL_WINDOW_FULLSCREEN);
  EXPECT_EQ(Log, (TLog{"A.ReleaseDevice", "OnUnInit", "A.InitDevice", "OnInit", "restore"}));
  TWindowRect now;
  ASSERT_TRUE(GetWindowRect(Screen->TargetWindow, now));
  EXPECT_EQ(now, saved);
  EXPECT_EQ(Screen->TargetWindow, Form->WindowID());
  Screen->BeginScene();
  EXPECT_TRUE(Screen->InScene);
}

TEST_F(OstrelScreenTest, ClearWithoutADepthBufferClearsTheColour) {
  // Runs once without a depth buffer and once with one, and Clear must colour the back buffer in
  // both.
  for (bool zbuffer : {false, true}) {
    Screen->SetZBuffer(zbuffer);
    Screen->Initialize();
    Screen->Clear(255, 0, 0, 255);
    PSurface back;
    Screen->Device()->GetBackBuffer(back);
    EXPECT_EQ(back->ReadPixels()[0] & 0xFFFFFF, 0xFF0000u) << "depth buffer " << zbuffer;
    Screen->Finalize();
    // Finalize drops the Direct3D object, so a new one is made for the next round.
    Screen->Direct3D = CreateGpu();
  }
}

TEST_F(OstrelScreenTest, ErrorBoxesSayWhatTheCodeMeans) {
  // Codes are matched on their exact 64-bit value. 0x82000001, 0x08200003 and 0x8200000C match
  // only as positive numbers, while the two memory codes match only sign-extended, so 0x8007000E
  // taken as positive falls to the generic text.
  const std::pair<int64_t, const char*> cases[] = {
      {0x82000001, "Could not initialize Direct3D. You may\nwant to check"},
      {0x08200003, "Could not find any compatible Direct3D\ndevices."},
      {0x8200000C, "Could not reset the Direct3D device."},
      {int64_t(int32_t(0x8007000E)), "Not enough memory."},
      {int64_t(int32_t(0x8876017C)), "Not enough video memory."},
      {int64_t(int32_t(0x82000001)), "Generic application error."},  // sign-extended: no match
      {0x8007000E, "Generic application error."},
      {1, "Generic application error."},
  };
  for (auto [code, text] : cases) {
    Boxes.clear();
    // ShowError returns the code it was given and shows one OK/Cancel box captioned Error.
    EXPECT_EQ(Screen->ShowError(0, code), code);
    ASSERT_EQ(Boxes.size(), 1u);
    // rfind at position 0 checks that the text begins with the expected words.
    EXPECT_EQ(Boxes[0].Text.rfind(text, 0), 0u) << std::hex << code;
    EXPECT_EQ(Boxes[0].Caption, "Error");
    EXPECT_EQ(Boxes[0].Buttons, TMsgButtons::mbOKCancel);
  }
  Boxes.clear();
  try {
    // With a nonzero first argument the error is fatal: a second box says the application will
    // exit, then exit is called with 1.
    Screen->ShowError(1, 1);
    ADD_FAILURE() << "returned";
  } catch (const TExited& E) {
    EXPECT_EQ(E.Code, 1);
  }
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].Text, "Generic application error.");
  EXPECT_EQ(Boxes[1].Text, "This application will now exit.");
}

TEST_F(OstrelScreenTest, NoDeviceOnTheWindowEndsWithTheFatalBoxes) {
  TForm plain(nullptr);
  // A window made without OpenGL cannot host a device, so both the hardware and the software tries
  // fail.
  ASSERT_TRUE(plain.CreateHandle("No OpenGL", 0, 0, 64, 64, 0));
  auto* screen = NewComponent<TOstrelScreen>(&plain);
  try {
    screen->Initialize();
    ADD_FAILURE() << "returned";
  } catch (const TExited& E) {
    EXPECT_EQ(E.Code, 1);
  }
  EXPECT_EQ(screen->RenderMode(), TRenderMode::rmSoftware);  // the second try
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].Text, "Could not find any compatible Direct3D\ndevices.");
  EXPECT_EQ(Boxes[1].Text, "This application will now exit.");
}

TEST_F(OstrelScreenTest, PrimitivesHangOnTheScreenBesideThem) {
  // Primitives made after the screen are handed it by the screen. Their vertex array comes preset
  // with texture coordinates and RHW.
  auto* after = NewComponent<TOstrelPrimitives>(Form.get());
  EXPECT_EQ(after->OstrelScreen(), Screen);  // given by the screen
  EXPECT_TRUE(after->Filled());
  ASSERT_EQ(after->Vertices.size(), 1000001u);
  EXPECT_EQ(after->Vertices[2].U, 1.0f);
  EXPECT_EQ(after->Vertices[2].V, 1.0f);
  EXPECT_EQ(after->Vertices[3].U, 0.0f);
  EXPECT_EQ(after->Vertices[999999].RHW, 1.0f);
  TForm other(nullptr);
  // Primitives made before the screen pick it up when it is added, and drop it again when it is
  // removed.
  auto* before = NewComponent<TOstrelPrimitives>(&other);
  auto* screen = NewComponent<TOstrelScreen>(&other);
  EXPECT_EQ(before->OstrelScreen(), screen);  // taken by the primitives
  other.RemoveComponent(screen);
  EXPECT_EQ(before->OstrelScreen(), nullptr);
  delete screen;
}

TEST(OstrelColors, PlainColoursBecomeOpaqueArgb) {
  // TColor holds red in the low byte. ColorToARGB swaps red and blue and sets alpha to 255, e.g.
  // 0x0000FF becomes 0xFFFF0000. Values with bits above the colour, such as 0x1000000 and
  // 0xFFFFFFFF, pass through unchanged.
  const std::pair<TColor, uint32_t> cases[] = {
      {0x0000FF, 0xFFFF0000}, {0x00FF00, 0xFF00FF00}, {0xFF0000, 0xFF0000FF}, {0x000000, 0xFF000000},
      {0x1000000, 0x1000000}, {0xFFFFFFFF, 0xFFFFFFFF},
  };
  for (auto [color, argb] : cases) EXPECT_EQ(ColorToARGB(color), argb) << std::hex << color;
  // The alpha given replaces the top byte: red with 0x80 gives 0x80FF0000, and blue with 0 gives
  // 0x000000FF.
  EXPECT_EQ(ColorToARGBWithAlpha(0x0000FF, 0x80), 0x80FF0000u);
  EXPECT_EQ(ColorToARGBWithAlpha(0x00FF0000, 0), 0x000000FFu);
}

}  // namespace
}  // namespace zelvo
