// The video component: every frame asked for becomes a new texture of the frame then due; the end
// of the video starts it again or stops it; the colour key; a frame that cannot become a texture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "engine/ostrel/OstrelVideo.h"
#include "tests/engine/core/TextureFixture.h"
#include "tests/platform/video/VideoTestKit.h"

namespace zelvo::test {
namespace {

using video::test::SolidFrames;
using video::test::TVideoKind;
using video::test::WriteVideo;

constexpr int kSide = 32;
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// Colour near the expected one (0x00RRGGBB) with the given alpha.
::testing::AssertionResult Near(uint32_t Actual, uint32_t Expected, uint32_t Alpha = 255) {
  bool Ok = (Actual >> 24) == Alpha;
  for (int Shift : {16, 8, 0}) Ok = Ok && std::abs(int((Actual >> Shift) & 255) - int((Expected >> Shift) & 255)) <= 12;
  if (Ok) return ::testing::AssertionSuccess();
  char Text[64];
  std::snprintf(Text, sizeof Text, "got %08X, expected %02X%06X", Actual, Alpha, Expected);
  return ::testing::AssertionFailure() << Text;
}

class OstrelVideo : public TTextureTest {
protected:
  void SetUp() override {
    TTextureTest::SetUp();
    Video = NewComponent<TOstrelVideo>(Form.get());
  }
  // Opens a video of the frames at the test's play clock and starts it.
  void Play(const std::vector<std::vector<uint32_t>>& Frames) {
    const std::string File = Folder.Path + "/Clip.avi";
    ASSERT_TRUE(WriteVideo(File, TVideoKind::AviMpeg4, kSide, kSide, Frames));
    Video->Open(File);
    Video->Stream->SetClock([this] { return Now; });
    Video->Play();
  }
  // A new frame at time T: the texture's centre texel.
  uint32_t FrameAt(double T) {
    Now = T;
    const gpu::PTexture Before = Video->Texture;
    Video->UpdateFrame();
    EXPECT_TRUE(Video->Texture && Video->Texture != Before);
    return Video->Texture ? Texels(Video->Texture)[size_t(kSide / 2 * kSide + kSide / 2)] : 0;
  }

  TOstrelVideo* Video = nullptr;
  double Now = 0;
};

TEST_F(OstrelVideo, FramesBecomeTexturesInOrderAndALoopedVideoStartsAgain) {
  EXPECT_EQ(Video->OstrelScreen(), Screen);  // the screen among the owner's components
  Video->SetLooped(true);
  // Red, green and blue, 0.08 s each.
  Play(SolidFrames(kSide, kSide, {kRed, kGreen, kBlue}, 2));
  EXPECT_EQ(Video->VideoWidth, kSide);
  EXPECT_TRUE(Video->Playing);
  EXPECT_TRUE(Near(FrameAt(0), kRed));
  EXPECT_TRUE(Near(FrameAt(0.01), kRed));
  EXPECT_TRUE(Near(FrameAt(0.09), kGreen));
  EXPECT_TRUE(Near(FrameAt(0.17), kBlue));
  EXPECT_TRUE(Near(FrameAt(0.25), kBlue));  // the last frame, ending at 0.24 s
  // The end: the last frame once more, then the video from its start.
  EXPECT_TRUE(Near(FrameAt(0.26), kBlue));
  EXPECT_TRUE(Video->Playing);
  EXPECT_TRUE(Near(FrameAt(0.26), kRed));
  EXPECT_TRUE(Near(FrameAt(0.35), kGreen));
}

TEST_F(OstrelVideo, WithoutLoopTheVideoStopsAndItsLastFrameStays) {
  Play(SolidFrames(kSide, kSide, {kRed, kGreen}, 2));
  EXPECT_TRUE(Near(FrameAt(0), kRed));
  EXPECT_TRUE(Near(FrameAt(0.2), kGreen));  // the last frame, ending at 0.16 s
  EXPECT_TRUE(Video->Playing);
  EXPECT_TRUE(Near(FrameAt(0.21), kGreen));
  EXPECT_FALSE(Video->Playing);
  EXPECT_TRUE(Near(FrameAt(1), kGreen));
  EXPECT_TRUE(Near(FrameAt(5), kGreen));
}

TEST_F(OstrelVideo, TheTransparentColourBecomesTransparentBlack) {
  // Left half black, right half white.
  std::vector<uint32_t> Image(size_t(kSide * kSide), 0);
  for (int Y = 0; Y < kSide; ++Y)
    for (int X = kSide / 2; X < kSide; ++X) Image[size_t(Y * kSide + X)] = 0xFFFFFF;
  Play({Image, Image});
  for (const bool Transparent : {false, true}) {
    Video->SetTransparent(Transparent);
    Video->SetTransparentColor(clBlack);
    Video->UpdateFrame();
    ASSERT_TRUE(Video->Texture);
    const std::vector<uint32_t> Texels = TTextureTest::Texels(Video->Texture);
    const size_t Row = kSide / 2 * kSide;
    EXPECT_TRUE(Near(Texels[Row + 4], 0, Transparent ? 0 : 255)) << Transparent;
    EXPECT_TRUE(Near(Texels[Row + kSide - 4], 0xFFFFFF)) << Transparent;
  }
}

TEST_F(OstrelVideo, AFrameThatCannotBecomeATextureShowsTheBoxAndStops) {
  std::vector<TMessageBox> Boxes;
  SetMessageBoxSeam([&](const TMessageBox& Box) {
    Boxes.push_back(Box);
    return TModalResult::mrOK;
  });
  Play(SolidFrames(kSide, kSide, {kRed}, 2));
  Video->SetOstrelScreen(nullptr);  // no device to make it on
  Video->UpdateFrame();
  EXPECT_FALSE(Video->Texture);
  EXPECT_FALSE(Video->Playing);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "Error creating video texture");
  EXPECT_EQ(Boxes[0].Caption, "Error");
  EXPECT_EQ(Boxes[0].Icon, TMsgIcon::miError);
  // With the device back, the last frame is copied again.
  Video->SetOstrelScreen(Screen);
  EXPECT_TRUE(Near(FrameAt(1), kRed));
}

}  // namespace
}  // namespace zelvo::test
