// Video streams: frames decoded in order at their times on the play clock, the end of the video,
// the way back to its start, and files that are no playable video.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/video/Video.h"
#include "tests/support/TempFolder.h"
#include "tests/platform/video/VideoTestKit.h"

namespace zelvo::video::test {
namespace {

constexpr int kSide = 32;
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

::testing::AssertionResult Near(uint32_t Actual, uint32_t Expected) {
  for (int Shift : {16, 8, 0})
    if (std::abs(int((Actual >> Shift) & 255) - int((Expected >> Shift) & 255)) > 12) {
      char Text[64];
      std::snprintf(Text, sizeof Text, "got %08X, expected %06X", Actual, Expected);
      return ::testing::AssertionFailure() << Text;
    }
  if ((Actual >> 24) != 255) return ::testing::AssertionFailure() << "not opaque";
  return ::testing::AssertionSuccess();
}

// A stream whose play clock the test sets by hand.
struct TClip {
  std::unique_ptr<TVideoStream> Stream;
  double Now = 0;
  void Open(const std::string& FileName) {
    Stream = OpenVideoFile(FileName);
    Stream->SetClock([this] { return Now; });
  }
  uint32_t Centre() const { return Stream->Image()[size_t(kSide / 2 * kSide + kSide / 2)]; }
};

class VideoStream : public ::testing::TestWithParam<TVideoKind> {
protected:
  std::string Write(const std::string& Name, const std::vector<std::vector<uint32_t>>& Frames) {
    const std::string File = Folder.Path + "/" + Name;
    EXPECT_TRUE(WriteVideo(File, GetParam(), kSide, kSide, Frames));
    return File;
  }
  // Red, green and blue, two frames each: 0.08 s per colour, the last frame ending at 0.24 s.
  std::string ThreeColours() { return Write("Clip", SolidFrames(kSide, kSide, {kRed, kGreen, kBlue}, 2)); }

  TTempFolder Folder;
  TClip Clip;
};

TEST_P(VideoStream, FramesComeInOrderAtTheirTimesUntilTheEnd) {
  Clip.Open(ThreeColours());
  EXPECT_EQ(Clip.Stream->Width(), kSide);
  EXPECT_EQ(Clip.Stream->Height(), kSide);
  EXPECT_EQ(Clip.Stream->Update(), TUpdateResult::NotRunning);
  Clip.Now = 5;  // a stopped clock does not move
  Clip.Stream->SetRunning(true);
  EXPECT_EQ(Clip.Stream->Update(), TUpdateResult::NewFrame);
  EXPECT_TRUE(Near(Clip.Centre(), kRed));
  Clip.Now = 5.01;
  EXPECT_EQ(Clip.Stream->Update(), TUpdateResult::NoNewFrame);
  Clip.Now = 5.09;
  EXPECT_EQ(Clip.Stream->Update(), TUpdateResult::NewFrame);
  EXPECT_TRUE(Near(Clip.Centre(), kGreen));
  // Standing still while stopped, then going on from there.
  Clip.Stream->SetRunning(false);
  Clip.Now = 9;
  EXPECT_EQ(Clip.Stream->Update(), TUpdateResult::NotRunning);
  Clip.Stream->SetRunning(true);
  Clip.Now = 9.02;
  EXPECT_EQ(Clip.Stream->Update(), TUpdateResult::NoNewFrame);
  EXPECT_TRUE(Near(Clip.Centre(), kGreen));
  Clip.Now = 9.09;
  EXPECT_EQ(Clip.Stream->Update(), TUpdateResult::NewFrame);
  EXPECT_TRUE(Near(Clip.Centre(), kBlue));
  // The last frame lasts until 0.24 s; then the end, which keeps it.
  Clip.Now = 9.13;
  EXPECT_NE(Clip.Stream->Update(), TUpdateResult::EndOfStream);
  Clip.Now = 9.2;
  EXPECT_EQ(Clip.Stream->Update(), TUpdateResult::EndOfStream);
  EXPECT_EQ(Clip.Stream->Update(), TUpdateResult::EndOfStream);
  EXPECT_TRUE(Near(Clip.Centre(), kBlue));
}

TEST_P(VideoStream, ALateUpdateSkipsToTheFrameDueAndTheStartComesBack) {
  Clip.Open(ThreeColours());
  Clip.Stream->SetRunning(true);
  Clip.Now = 0.17;
  EXPECT_EQ(Clip.Stream->Update(), TUpdateResult::NewFrame);
  EXPECT_TRUE(Near(Clip.Centre(), kBlue));
  Clip.Stream->SeekToStart();
  EXPECT_DOUBLE_EQ(Clip.Stream->PlayTime(), 0);
  EXPECT_TRUE(Near(Clip.Centre(), kBlue));
  EXPECT_EQ(Clip.Stream->Update(), TUpdateResult::NewFrame);
  EXPECT_TRUE(Near(Clip.Centre(), kRed));
  // And again after the end.
  Clip.Now = 1;
  while (Clip.Stream->Update() != TUpdateResult::EndOfStream) {}
  Clip.Stream->SeekToStart();
  EXPECT_EQ(Clip.Stream->Update(), TUpdateResult::NewFrame);
  EXPECT_TRUE(Near(Clip.Centre(), kRed));
}

TEST_P(VideoStream, DamagedFramesPlayToTheEndWithoutHarm) {
  const std::string File = Write("Clip", SolidFrames(kSide, kSide, {kRed, kGreen, kBlue}, 8));
  std::string Bytes;
  {
    std::ifstream In(File, std::ios::binary);
    Bytes.assign(std::istreambuf_iterator<char>(In), {});
  }
  ASSERT_GT(Bytes.size(), 1000u);
  // The middle third of the frames' data (in an AVI file, between its headers and its index).
  const size_t Frames = Bytes.find("movi"), Index = Bytes.rfind("idx1");
  const size_t Start = Frames == std::string::npos ? 0 : Frames;
  const size_t End = Index == std::string::npos ? Bytes.size() : Index;
  for (size_t I = Start + (End - Start) / 3; I < Start + (End - Start) * 2 / 3; I += 7) Bytes[I] = char(I * 131);
  std::ofstream(File, std::ios::binary | std::ios::trunc) << Bytes;
  Clip.Open(File);
  Clip.Stream->SetRunning(true);
  int Updates = 0;
  for (; Updates < 200 && Clip.Stream->Update() != TUpdateResult::EndOfStream; ++Updates) Clip.Now += 0.02;
  EXPECT_LT(Updates, 200);
  EXPECT_EQ(Clip.Stream->Image().size(), size_t(kSide * kSide));
}

INSTANTIATE_TEST_SUITE_P(Kinds, VideoStream, ::testing::Values(TVideoKind::AviMpeg4, TVideoKind::MpegProgram),
                         [](const auto& Info) { return Info.param == TVideoKind::AviMpeg4 ? "Avi" : "Mpeg"; });

TEST(VideoFile, WhatIsNoPlayableVideoRaisesAnError) {
  TTempFolder Folder;
  const std::string Good = Folder.Path + "/Good.mpg";
  ASSERT_TRUE(WriteVideo(Good, TVideoKind::MpegProgram, kSide, kSide, SolidFrames(kSide, kSide, {kRed}, 2)));
  std::string Header;
  {
    std::ifstream In(Good, std::ios::binary);
    Header.assign(std::istreambuf_iterator<char>(In), {});
  }
  Header.resize(40);
  const struct {
    const char* Name;
    std::string Content;
  } Cases[] = {
      {"Text.avi", "no video"},
      {"Empty.avi", ""},
      {"Cut.mpg", Header},
      // A playlist would have the demuxer open the file it names (or any URL).
      {"List.avi", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nGood.mpg\n#EXT-X-ENDLIST\n"},
      {"Concat.avi", "ffconcat version 1.0\nfile 'Good.mpg'\n"},
  };
  for (const auto& Case : Cases) {
    const std::string File = Folder.Write(Case.Name, Case.Content);
    EXPECT_THROW(OpenVideoFile(File), Error) << Case.Name;
  }
  EXPECT_THROW(OpenVideoFile(Folder.Path + "/Missing.avi"), Error);
  EXPECT_NO_THROW(OpenVideoFile(Good));
}

}  // namespace
}  // namespace zelvo::video::test
