// Video streams: frames decoded in order at their times on the play clock, the end of the video,
// the way back to its first frame in every container, a far jump of the clock, data that runs
// into zeros, FFmpeg's messages, and files that are no playable video.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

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

// A stream whose play clock the test sets by hand, and the messages of its file.
struct TClip {
  std::unique_ptr<TVideoStream> Stream;
  double Now = 0;
  std::vector<std::pair<TLogLevel, std::string>> Lines;
  void Open(const std::string& FileName) {
    Stream = OpenVideoFile(FileName, [this](TLogLevel Level, const std::string& Line) { Lines.emplace_back(Level, Line); });
    Stream->SetClock([this] { return Now; });
  }
  uint32_t Centre() const { return Stream->Image()[size_t(kSide / 2 * kSide + kSide / 2)]; }
  // The numbers of NumberedFrames shown over Steps updates a frame's time apart, each in the middle
  // of a frame, and -2 for each end of the video, where it starts again.
  std::vector<int> Numbers(int Steps, int Width, int Height) {
    std::vector<int> Shown;
    Stream->SetRunning(true);
    Now += 0.02;
    for (int Step = 0; Step < Steps; ++Step, Now += 0.04) {
      const TUpdateResult Result = Stream->Update();
      if (Result == TUpdateResult::NewFrame) Shown.push_back(FrameNumber(Stream->Image(), Width, Height));
      if (Result != TUpdateResult::EndOfStream) continue;
      Shown.push_back(-2);
      Stream->SeekToStart();
      Now -= 0.02;
    }
    return Shown;
  }
};

std::string ReadFile(const std::string& File) {
  std::ifstream In(File, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// What TClip::Numbers gives for Count whole loops of a video of Frames frames.
std::vector<int> Loops(int Count, int Frames) {
  std::vector<int> Numbers;
  for (int Loop = 0; Loop < Count; ++Loop) {
    for (int N = 0; N < Frames; ++N) Numbers.push_back(N);
    Numbers.push_back(-2);
  }
  return Numbers;
}

// The chunks of an AVI file's frames: offset of each chunk's data and its size.
std::vector<std::pair<size_t, uint32_t>> AviChunks(const std::string& Bytes) {
  std::vector<std::pair<size_t, uint32_t>> Chunks;
  const size_t End = Bytes.rfind("idx1");
  for (size_t At = Bytes.find("movi") + 4; At + 8 <= End;) {
    uint32_t Size = 0;
    std::memcpy(&Size, Bytes.data() + At + 4, 4);
    if (Bytes.compare(At, 4, "00dc") == 0) Chunks.emplace_back(At + 8, Size);
    At += 8 + Size + (Size & 1);
  }
  return Chunks;
}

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

TEST_P(VideoStream, DamagedFramesPlayToTheEndWithoutHarmAndFFmpegSaysEachKindOfFaultOnce) {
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
  // The MPEG-1 decoder passes over such damage silently.
  if (GetParam() == TVideoKind::AviMpeg4) {
    EXPECT_FALSE(Clip.Lines.empty());
  }
  for (size_t I = 0; I < Clip.Lines.size(); ++I)
    for (size_t J = 0; J < I; ++J) EXPECT_NE(Clip.Lines[I], Clip.Lines[J]) << Clip.Lines[I].second;
}

INSTANTIATE_TEST_SUITE_P(Kinds, VideoStream, ::testing::Values(TVideoKind::AviMpeg4, TVideoKind::MpegProgram),
                         [](const auto& Info) { return Info.param == TVideoKind::AviMpeg4 ? "Avi" : "Mpeg"; });

// Every container comes back to its first frame at the end, also a program stream whose first
// picture spans many packs, which a seek by time lands inside; clean files say nothing.
class VideoLoop : public ::testing::TestWithParam<TVideoKind> {};

TEST_P(VideoLoop, EveryLoopStartsAtTheFirstFrame) {
  constexpr int Wide = 200, High = 150;
  std::vector<std::vector<uint32_t>> Frames = NumberedFrames(Wide, High, 30);
  uint32_t Seed = 1;
  for (std::vector<uint32_t>& Image : Frames)
    for (size_t I = 0; I < size_t(Wide) * 16; ++I) Image[I] = (Seed = Seed * 1103515245u + 12345u) >> 8 & 0xFFFFFF;
  TTempFolder Folder;
  const std::string File = Folder.Path + "/Clip";
  ASSERT_TRUE(WriteVideo(File, GetParam(), Wide, High, Frames, {12, 2, 2}));
  TClip Clip;
  Clip.Open(File);
  EXPECT_EQ(Clip.Numbers(3 * 31, Wide, High), Loops(3, 30));
  for (const auto& [Level, Line] : Clip.Lines) EXPECT_EQ(Level, TLogLevel::Info) << Line;
}

std::string KindName(const ::testing::TestParamInfo<TVideoKind>& Info) {
  const char* Names[] = {"AviMpeg4", "MpegProgram", "MpegElementary", "AviMjpeg"};
  return Names[int(Info.param)];
}

INSTANTIATE_TEST_SUITE_P(Kinds, VideoLoop,
                         ::testing::Values(TVideoKind::AviMpeg4, TVideoKind::AviMjpeg, TVideoKind::MpegProgram,
                                           TVideoKind::MpegElementary),
                         KindName);

TEST(VideoFile, AStreamThatRunsIntoZerosEndsThereAndLoops) {
  constexpr int Wide = 64, High = 48;
  TTempFolder Folder;
  const std::string File = Folder.Path + "/Clip.avi", Other = Folder.Path + "/Other.avi";
  ASSERT_TRUE(WriteVideo(File, TVideoKind::AviMpeg4, Wide, High, NumberedFrames(Wide, High, 10)));
  ASSERT_TRUE(WriteVideo(Other, TVideoKind::AviMpeg4, Wide, High, {NumberedFrames(Wide, High, 100)[99]}));
  // 64 MiB of zeros (a hole of the file), then a frame that only a demuxer scanning all of them
  // would reach.
  const std::string Beyond = ReadFile(Other);
  const auto [Data, Size] = AviChunks(Beyond).at(0);
  {
    std::ofstream Out(File, std::ios::binary | std::ios::in | std::ios::ate);
    Out.seekp(64 << 20, std::ios::cur);
    Out << Beyond.substr(Data - 8, 8 + Size + (Size & 1));
  }
  TClip Clip;
  Clip.Open(File);
  EXPECT_EQ(Clip.Numbers(2 * 11, Wide, High), Loops(2, 10));
}

TEST(VideoFile, FarBehindItsClockTheStreamSeeksToTheFrameDue) {
  constexpr int Wide = 64, High = 48;
  TTempFolder Folder;
  const std::string File = Folder.Path + "/Clip.avi";
  ASSERT_TRUE(WriteVideo(File, TVideoKind::AviMpeg4, Wide, High, NumberedFrames(Wide, High, 100), {10, 0, 1}));
  // Frames 20 to 59 garbled: decoding the way to frame 70 would meet them.
  std::string Bytes = ReadFile(File);
  const auto Chunks = AviChunks(Bytes);
  ASSERT_EQ(Chunks.size(), 100u);
  for (size_t N = 20; N < 60; ++N)
    for (uint32_t I = 0; I < Chunks[N].second; ++I) Bytes[Chunks[N].first + I] = char(I * 131 + N);
  std::ofstream(File, std::ios::binary | std::ios::trunc) << Bytes;
  TClip Clip;
  Clip.Open(File);
  Clip.Stream->SetRunning(true);
  Clip.Now = 0.02;
  ASSERT_EQ(Clip.Stream->Update(), TUpdateResult::NewFrame);
  EXPECT_EQ(FrameNumber(Clip.Stream->Image(), Wide, High), 0);
  Clip.Now = 70 * 0.04 + 0.02;
  ASSERT_EQ(Clip.Stream->Update(), TUpdateResult::NewFrame);
  EXPECT_EQ(FrameNumber(Clip.Stream->Image(), Wide, High), 70);
  for (const auto& [Level, Line] : Clip.Lines) EXPECT_EQ(Level, TLogLevel::Info) << Line;
  Clip.Now += 0.04;
  ASSERT_EQ(Clip.Stream->Update(), TUpdateResult::NewFrame);
  EXPECT_EQ(FrameNumber(Clip.Stream->Image(), Wide, High), 71);
}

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
  // Its lists and no frame.
  const std::string Lists = Folder.Path + "/Lists.avi";
  ASSERT_TRUE(WriteVideo(Lists, TVideoKind::AviMpeg4, kSide, kSide, {}));
  EXPECT_THROW(OpenVideoFile(Lists), Error);
  EXPECT_THROW(OpenVideoFile(Folder.Path + "/Missing.avi"), Error);
  EXPECT_NO_THROW(OpenVideoFile(Good));
}

}  // namespace
}  // namespace zelvo::video::test
