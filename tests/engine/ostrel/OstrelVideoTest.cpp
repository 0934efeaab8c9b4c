// The video component: a frame asked for becomes a texture of the frame then due, made or filled
// only for a new frame; the end of the video starts it again or stops it; the colour key; a frame
// that cannot become a texture; what FFmpeg says of the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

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
  // The frame at time T: the texture's centre texel.
  uint32_t FrameAt(double T) {
    Now = T;
    Video->UpdateFrame();
    EXPECT_TRUE(Video->Texture);
    return Video->Texture ? Centre(Video->Texture) : 0;
  }
  static uint32_t Centre(const gpu::PTexture& Texture) { return Texels(Texture)[size_t(kSide / 2 * kSide + kSide / 2)]; }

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

TEST_F(OstrelVideo, ATextureIsMadeOnlyForANewFrameAndTheOneBeforeIsFilledWithTheNext) {
  // Red, green and blue, 0.08 s each.
  Play(SolidFrames(kSide, kSide, {kRed, kGreen, kBlue}, 2));
  EXPECT_TRUE(Near(FrameAt(0), kRed));
  const gpu::PTexture Red = Video->Texture;
  EXPECT_TRUE(Near(FrameAt(0.01), kRed));
  EXPECT_EQ(Video->Texture, Red);
  EXPECT_TRUE(Near(FrameAt(0.09), kGreen));
  const gpu::PTexture Green = Video->Texture;
  EXPECT_NE(Green, Red);
  EXPECT_TRUE(Near(FrameAt(0.10), kGreen));
  EXPECT_EQ(Video->Texture, Green);
  // The texture that the last bind showed keeps its frame; the one before takes the new one.
  EXPECT_TRUE(Near(FrameAt(0.17), kBlue));
  EXPECT_EQ(Video->Texture, Red);
  EXPECT_TRUE(Near(Centre(Green), kGreen));
}

TEST_F(OstrelVideo, WhatFFmpegSaysOfTheFileIsLoggedWithItsNameOncePerKind) {
  const std::string File = Folder.Path + "/Clip.avi";
  ASSERT_TRUE(WriteVideo(File, TVideoKind::AviMpeg4, kSide, kSide, SolidFrames(kSide, kSide, {kRed, kGreen, kBlue}, 8)));
  std::string Bytes;
  {
    std::ifstream In(File, std::ios::binary);
    Bytes.assign(std::istreambuf_iterator<char>(In), {});
  }
  const size_t Frames = Bytes.find("movi"), Index = Bytes.rfind("idx1");
  ASSERT_TRUE(Frames != std::string::npos && Index != std::string::npos);
  for (size_t I = Frames + (Index - Frames) / 3; I < Frames + (Index - Frames) * 2 / 3; I += 7) Bytes[I] = char(I * 131);
  std::ofstream(File, std::ios::binary | std::ios::trunc) << Bytes;
  Video->Open(File);
  Video->Stream->SetClock([this] { return Now; });
  Video->Play();
  for (int Frame = 0; Frame < 30; ++Frame, Now += 0.04) Video->UpdateFrame();
  std::vector<std::string> Lines;
  for (const std::string& Line : LogForm.Lines())
    for (const char* Level : {"ERROR> ", "LOG> ", "DEBUG> "})
      if (Line.rfind(Level + std::string("Video file ") + File + ": ", 0) == 0) Lines.push_back(Line);
  EXPECT_FALSE(Lines.empty());
  for (size_t I = 0; I < Lines.size(); ++I) EXPECT_EQ(Times(Lines[I]), 1) << Lines[I];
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
