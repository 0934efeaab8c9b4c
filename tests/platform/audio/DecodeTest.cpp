/*
 * Plays generated sound files through a loopback output, both as loaded sounds and as streamed
 * songs. For each it checks level, pitch, length and the silence afterwards against the sine that
 * was written. The cases cover formats libsndfile writes and files libsndfile refuses but FFmpeg
 * reads. They also cover the downmix of 5.1 channels and reading again a song whose codec cannot
 * seek. The remaining cases are the 64 MiB bound on sounds, the exact refusal messages, and
 * decoder complaints collected as notes instead of being printed. The fixture gives each test its
 * own temporary folder and output.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "tests/platform/audio/AudioTestKit.h"

namespace zelvo {
namespace {

using test::Mix;
using test::MixRate;
using test::Ms;
using test::Render;
// Mean magnitude of a sine of amplitude 0.5.
const double kSineLevel = 0.5 * 2.0 / M_PI;

// Per-file tolerances. The defaults suit lossless formats; cases override them in member order:
// Tolerance, Slack, Quiet, Span. GSM, for example, passes 0.03, 0.07, 0.03, 0.05.
struct FormatCase {
  const char* Name;
  const char* File;
  int Rate;
  double Tolerance;     // of the level; lossy codecs change it a little
  double Slack = 0.002; // of the length the file gives, in seconds: codecs of blocks pad the last one
  double Quiet = 0.01;  // the most level after the end: what the codec makes of that padding
  double Span = 0.005;  // of the length heard, in seconds
};

class DecodeTest : public ::testing::Test {
protected:
  // A half-second file played as a sound on a panned path and as a song: level, pitch and length.
  void ExpectPlaysWhole(const std::string& Name, const FormatCase& C) {
    {
      SCOPED_TRACE("as a sound");
      auto S = Out->LoadSample(Name);
      // The sound is rendered 700 ms, which covers the 500 ms tone and the silence measured after
      // it.
      S->Download();
      auto P = Out->CreatePath(audio::PathKind::Mono);
      P->Play(*S);
      ExpectHalfSecondTone(Render(*Out, 700 * Ms), C);
    }
    SCOPED_TRACE("as a song");
    auto Song = Out->OpenStream(Name);
    // The reported length may differ from 0.5 s by Slack, since padded blocks and silence written
    // after the tone count too.
    EXPECT_NEAR(Song->Duration(), 0.5, C.Slack);
    Song->Run();
    ExpectHalfSecondTone(Render(*Out, 700 * Ms), C);
    // After 700 ms the song has played out, so its position has reached its full length.
    EXPECT_EQ(Song->Position(), Song->Duration());
  }
  void ExpectHalfSecondTone(const Mix& M, const FormatCase& C) {
    for (int Channel : {0, 1}) {
      // Both channels are checked. The 50 to 450 ms window stays clear of the tone's edges and of
      // any codec delay.
      EXPECT_NEAR(M.Level(Channel, 50 * Ms, 450 * Ms), kSineLevel, C.Tolerance);
      // Pitch must lie within 1 percent of 441 Hz over a 200 ms stretch inside the tone.
      EXPECT_NEAR(M.Pitch(Channel, 100 * Ms, 300 * Ms), 441.0, 441.0 * 0.01);
    }
    // Half a second, wherever a codec's delay puts it, and nothing after.
    const auto [First, Last] = M.Sounding(0, 0.1);
    // Only the length of the loud stretch is checked, so a codec delay that shifts First and Last
    // together passes. A Span of 0.005 s allows about 220 frames.
    EXPECT_NEAR(Last - First, 500 * Ms, C.Span * MixRate);
    // Starting 20 ms after the last loud frame leaves room for the tone's fading tail.
    EXPECT_LT(M.Level(0, Last + 20 * Ms, 700 * Ms), C.Quiet);
  }

  test::TempFolder Folder;
  // A loopback output produces sound only when Render asks for frames, so every measure is exact
  // and repeatable.
  std::shared_ptr<audio::Output> Out = audio::Output::OpenLoopback(MixRate);
};

TEST_F(DecodeTest, EveryFormatLibsndfileWritesPlaysAtItsLevel) {
  // The base fields go in the inner braces and the libsndfile format follows them.
  struct Case : FormatCase {
    int Format;
  };
  const Case Cases[] = {
      {{"8-bit", "u8.wav", 22050, 0.005}, SF_FORMAT_WAV | SF_FORMAT_PCM_U8},
      {{"16-bit", "s16.wav", 44100, 0.002}, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
      {{"24-bit", "s24.wav", 48000, 0.002}, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
      {{"32-bit", "s32.wav", 96000, 0.002}, SF_FORMAT_WAV | SF_FORMAT_PCM_32},
      {{"float", "f32.wav", 44100, 0.002}, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
      {{"double", "f64.wav", 44100, 0.002}, SF_FORMAT_WAV | SF_FORMAT_DOUBLE},
      {{"extensible float", "f32x.wav", 48000, 0.002}, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT},
      {{"extensible double", "f64x.wav", 44100, 0.002}, SF_FORMAT_WAVEX | SF_FORMAT_DOUBLE},
      {{"IMA ADPCM", "ima.wav", 22050, 0.01, 0.01}, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM},
      {{"MS ADPCM", "ms.wav", 22050, 0.01, 0.01}, SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM},
      {{"mu-law", "ulaw.wav", 8000, 0.01}, SF_FORMAT_WAV | SF_FORMAT_ULAW},
      {{"A-law", "alaw.wav", 8000, 0.01}, SF_FORMAT_WAV | SF_FORMAT_ALAW},
      {{"GSM 6.10", "gsm.wav", 8000, 0.03, 0.07, 0.03, 0.05}, SF_FORMAT_WAV | SF_FORMAT_GSM610},
      {{"AIFF", "s16.aiff", 44100, 0.002}, SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
      {{"AIFF float", "f32.aiff", 44100, 0.002}, SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
      {{"AU", "s16.au", 44100, 0.002}, SF_FORMAT_AU | SF_FORMAT_PCM_16},
      {{"AU float", "f32.au", 44100, 0.002}, SF_FORMAT_AU | SF_FORMAT_FLOAT},
      {{"Wave64 float", "f32.w64", 44100, 0.002}, SF_FORMAT_W64 | SF_FORMAT_FLOAT},
      {{"CAF", "s24.caf", 44100, 0.002}, SF_FORMAT_CAF | SF_FORMAT_PCM_24},
      {{"FLAC", "s16.flac", 44100, 0.002}, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
      {{"Ogg Vorbis", "vorbis.ogg", 44100, 0.02}, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
      {{"Opus", "opus.ogg", 48000, 0.02}, SF_FORMAT_OGG | SF_FORMAT_OPUS},
      {{"MP3", "layer3.mp3", 44100, 0.02}, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Name = Folder.File(C.File);
    // Writes half a second in one channel at amplitude 0.5. The ASSERT ends the whole test if
    // libsndfile cannot write one of these formats.
    ASSERT_TRUE(test::WriteTone(Name, C.Format, C.Rate, C.Rate / 2, {0.5}));
    ExpectPlaysWhole(Name, C);
  }
}

TEST_F(DecodeTest, WhatLibsndfileRefusesFFmpegReads) {
  // The lengths the containers give count the encoders' delay and the silence written after; the
  // WMA encoder and decoder together lose the tone's last block.
  const FormatCase Cases[] = {
      {"WMA 1", "v1.wma", 44100, 0.02, 0.25, 0.01, 0.05},
      {"WMA 2", "v2.wma", 22050, 0.02, 0.25, 0.01, 0.05},
      {"AAC", "tone.aac", 44100, 0.02, 0.25},
      {"'data' before 'fmt '", "datafirst.wav", 22050, 0.002},
  };
  // The writers pair with the first three cases by index; the fourth case is built by
  // WriteDataFirstWave.
  const char* Writers[][2] = {{"asf", "wmav1"}, {"asf", "wmav2"}, {"adts", "aac"}};
  for (size_t I = 0; I < std::size(Cases); ++I) {
    const FormatCase& C = Cases[I];
    SCOPED_TRACE(C.Name);
    const std::string Name = Folder.File(C.File);
    if (I < std::size(Writers))
      ASSERT_TRUE(test::WriteEncoded(Name, Writers[I][0], Writers[I][1], C.Rate, C.Rate / 2, 0.5));
    else
      test::WriteDataFirstWave(Name, C.Rate, C.Rate / 2, 0.5);
    SF_INFO Info{};
    // Each file is first shown to be one libsndfile cannot open, so a passing play does not come
    // from libsndfile.
    SNDFILE* Refused = sf_open(Name.c_str(), SFM_READ, &Info);
    EXPECT_EQ(Refused, nullptr);
    if (Refused) sf_close(Refused);
    ExpectPlaysWhole(Name, C);
  }
}

TEST_F(DecodeTest, SurroundChannelsAreMixedIntoTheFrontPair) {
  struct Case {
    int Channel;  // of a 5.1 wave file: front left, right, centre, low frequency, back left, right
    double Left, Right;
  };
  // √0.5, about 0.707. Centre and low-frequency channels go to both sides at that gain, each back
  // channel to its own side. A centre tone then gives 0.318 × 0.707 ≈ 0.225 on each side.
  const double Down = std::sqrt(0.5);
  const Case Cases[] = {{0, 1, 0}, {1, 0, 1}, {2, Down, Down}, {3, Down, Down}, {4, Down, 0}, {5, 0, Down}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Channel);
    std::vector<double> Amplitudes(6, 0.0);
    Amplitudes[C.Channel] = 0.5;
    const std::string Name = Folder.File("surround" + std::to_string(C.Channel) + ".wav");
    // Six channels, of which only C.Channel carries the sine.
    ASSERT_TRUE(test::WriteTone(Name, SF_FORMAT_WAV | SF_FORMAT_FLOAT, MixRate, MixRate / 2, Amplitudes));
    auto Song = Out->OpenStream(Name);
    Song->Run();
    const Mix M = Render(*Out, 400 * Ms);
    EXPECT_NEAR(M.Level(0), kSineLevel * C.Left, 0.002);
    EXPECT_NEAR(M.Level(1), kSineLevel * C.Right, 0.002);
  }
}

TEST_F(DecodeTest, ASongInACodecThatCannotSeekIsReadAgain) {
  const std::string Name = Folder.File("gsm.wav");
  // One second, with 8000 frames at 8000 Hz.
  ASSERT_TRUE(test::WriteTone(Name, SF_FORMAT_WAV | SF_FORMAT_GSM610, 8000, 8000, {0.5}));
  auto Song = Out->OpenStream(Name);
  Song->SetPosition(0.0);  // at its start already: nothing to do
  Song->SetPosition(0.5);
  // The requested position is reported at once, even though the codec cannot seek to it.
  EXPECT_EQ(Song->Position(), 0.5);
  Song->Run();
  EXPECT_NEAR(Render(*Out, 300 * Ms).Level(0, 20 * Ms, 300 * Ms), kSineLevel, 0.03);
  Render(*Out, 300 * Ms);
  // Playing out the remaining half second leaves the position at the end.
  ASSERT_EQ(Song->Position(), Song->Duration());
  Song->SetPosition(0.0);
  Song->Run();
  // After going back to 0 the song sounds again from the start, so the file has been read again
  // from its beginning.
  EXPECT_NEAR(Render(*Out, 300 * Ms).Level(0, 20 * Ms, 300 * Ms), kSineLevel, 0.03);
  // 300 ms after starting from 0, give or take 5 ms.
  EXPECT_NEAR(Song->Position(), 0.3, 0.005);
}

TEST_F(DecodeTest, ASoundLongerThanTheBoundIsRefusedAtOnceAndStreamsAsASong) {
  // A 1 GiB wave file that takes no room on disk: its header announces the frames.
  const std::string Name = Folder.File("long.wav");
  // One second of stereo 16-bit frames; only the header is changed below.
  ASSERT_TRUE(test::WriteTone(Name, SF_FORMAT_WAV | SF_FORMAT_PCM_16, MixRate, MixRate, {0.5, 0.5}));
  {
    std::fstream File(Name, std::ios::in | std::ios::out | std::ios::binary);
    // In this 44-byte header the RIFF size sits at offset 4 and the data size at offset 40. The
    // RIFF size is the data size plus the 36 header bytes after it.
    const uint32_t Data = 1u << 30, Riff = Data + 36;
    File.seekp(4);
    File.write(reinterpret_cast<const char*>(&Riff), 4);
    File.seekp(40);
    File.write(reinterpret_cast<const char*>(&Data), 4);
  }
  // Extending the file makes the announced gibibyte real. Past the second of tone it reads as
  // zeros.
  std::filesystem::resize_file(Name, 44 + (uintmax_t(1) << 30));
  try {
    Out->LoadSample(Name);
    ADD_FAILURE() << "loaded";
  } catch (const audio::Error& E) {
    // The refusal names the bound it exceeded.
    EXPECT_NE(std::string(E.what()).find("64 MiB"), std::string::npos) << E.what();
  }
  auto Song = Out->OpenStream(Name);
  // 2^30 bytes at 4 bytes a stereo frame is 268435456 frames, about 6087 seconds at 44100.
  EXPECT_NEAR(Song->Duration(), double(1u << 30) / 4 / MixRate, 0.001);
  Song->Run();
  // The first 200 ms are the real tone written before the header was patched.
  EXPECT_NEAR(Render(*Out, 200 * Ms).Level(0), kSineLevel, 0.002);
}

TEST_F(DecodeTest, RefusalsSayWhy) {
  Folder.Write("text.wav", "not a sound\n");
  const std::string Ogg = Folder.File("cut.ogg");
  // 100 ms of Vorbis, small enough to fit in one page of sound.
  ASSERT_TRUE(test::WriteTone(Ogg, SF_FORMAT_OGG | SF_FORMAT_VORBIS, MixRate, MixRate / 10, {0.5}));
  std::filesystem::resize_file(Ogg, std::filesystem::file_size(Ogg) - 1);  // inside its only page of sound
  // A gibibyte of zeros named as an MP3 file, taking no room on disk: each reader gives up early.
  const std::string Zeros = Folder.Write("zeros.mp3", "");
  std::filesystem::resize_file(Zeros, uintmax_t(1) << 30);
  struct Case {
    std::string File;
    std::string Reason;
  };
  const Case Cases[] = {
      {Folder.File("missing.wav"), "No such file or directory"},
      {Folder.File("text.wav"), test::kUnknownFormatReasons},
      {Ogg, "no sound could be decoded"},
      {Zeros, "File does not exist or is not a regular file (possibly a pipe?); no audio stream that can be decoded"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.File);
    // LoadSample and OpenStream must both refuse with the same message.
    for (bool AsSong : {false, true}) {
      try {
        if (AsSong) Out->OpenStream(C.File);
        else Out->LoadSample(C.File);
        ADD_FAILURE() << "opened";
      } catch (const audio::Error& E) {
        // The whole message is compared, so any added or changed wording fails.
        EXPECT_EQ(std::string(E.what()), C.Reason);
      }
    }
  }
}

// The MP3 decoder inside libsndfile and FFmpeg (here for AAC) both complain of a damaged stretch.
TEST_F(DecodeTest, TheDecodersComplaintsAreNotesNotTerminalOutput) {
  const std::string Mp3 = Folder.File("damaged.mp3"), Aac = Folder.File("damaged.aac");
  ASSERT_TRUE(test::WriteTone(Mp3, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, MixRate, MixRate, {0.5}));
  ASSERT_TRUE(test::WriteEncoded(Aac, "adts", "aac", MixRate, MixRate, 0.5));
  for (const std::string& Name : {Mp3, Aac}) {
    SCOPED_TRACE(Name);
    {
      std::fstream File(Name, std::ios::in | std::ios::out | std::ios::binary);
      // Overwrites 500 bytes at offset 3000 with 0xFF, well past the start of each one-second
      // file.
      File.seekp(3000);
      File << std::string(500, '\xff');
    }
    // Anything a decoder printed directly would land here and fail the check below.
    testing::internal::CaptureStderr();
    auto S = Out->LoadSample(Name);
    auto Song = Out->OpenStream(Name);
    Song->Run();
    Render(*Out, MixRate);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Each note starts with the file's name and a colon, and taking the notes empties them, as the
    // last check shows.
    const std::vector<std::string> Notes = Out->TakeNotes();
    ASSERT_FALSE(Notes.empty());
    const std::string File = std::filesystem::path(Name).filename().string() + ": ";
    for (const std::string& Note : Notes) EXPECT_EQ(Note.rfind(File, 0), 0u) << Note;
    EXPECT_TRUE(Out->TakeNotes().empty());
  }
}

}  // namespace
}  // namespace zelvo
