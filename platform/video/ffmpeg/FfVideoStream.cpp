// The video stream on FFmpeg: the frames of a video file paced by a play clock. The file
// (FfVideoFile) reads, decodes and converts; this decides which frame is due.
#include <chrono>
#include <utility>

#include "platform/video/Video.h"
#include "platform/video/ffmpeg/FfVideoFile.h"

namespace zelvo::video {
namespace {

// Further behind its clock than this, the stream seeks near the frame due.
constexpr double kFarBehind = 0.25;
// An update decodes at most this many frames; one further behind catches up over the next ones.
constexpr int kMostFramesAnUpdate = 8;

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

TLogLevel LevelOf(ffmpeg::TLogLevel Level) {
  switch (Level) {
    case ffmpeg::TLogLevel::Error: return TLogLevel::Error;
    case ffmpeg::TLogLevel::Warning: return TLogLevel::Warning;
    default: return TLogLevel::Info;
  }
}

class TFfVideoStream : public TVideoStream {
public:
  TFfVideoStream(const std::string& FileName, TVideoLog Log);

  int Width() const override { return FFile->Width(); }
  int Height() const override { return FFile->Height(); }
  void SetRunning(bool Running) override;
  bool Running() const override { return FRunning; }
  double PlayTime() const override;
  TUpdateResult Update() override;
  void SeekToStart() override;
  const std::vector<uint32_t>& Image() const override { return FImage; }
  void SetClock(std::function<double()> Clock) override;

private:
  // What FFmpeg says while the file opens waits: a file that is refused says it in its error.
  void Note(ffmpeg::TLogLevel Level, const std::string& Line);
  // FNext holds the next frame not shown yet; false at the end of the video.
  bool Fetch();

  TVideoLog FLog;
  bool FOpening = true;
  std::vector<std::pair<ffmpeg::TLogLevel, std::string>> FHeld;
  ffmpeg::TLogRoute FRoute{[this](ffmpeg::TLogLevel Level, const std::string& Line) { Note(Level, Line); }};
  std::unique_ptr<TFfVideoFile> FFile;
  PFrame FNext{av_frame_alloc()};
  PFrame FDue{av_frame_alloc()};
  std::vector<uint32_t> FImage;

  bool FHaveNext = false;  // FNext holds a decoded frame not shown yet
  double FNextTime = 0;
  bool FDecodedAll = false;
  bool FGone = false;       // the file could not be read again from its start
  double FEndTime = 0;      // end of the last frame shown
  double FSoughtTo = -1;    // the time of the last seek, until the frames reach it

  std::function<double()> FClock = SteadySeconds;
  bool FRunning = false;
  double FBase = 0;       // play time when the clock last started or was set
  double FStartedAt = 0;  // clock reading then
};

TFfVideoStream::TFfVideoStream(const std::string& FileName, TVideoLog Log) : FLog(std::move(Log)) {
  if (!FNext || !FDue) throw Error("Out of memory");
  try {
    FFile = std::make_unique<TFfVideoFile>(FileName, FRoute);
  } catch (const Error& E) {
    for (const auto& [Level, Line] : FHeld)
      if (Level == ffmpeg::TLogLevel::Error) throw Error(std::string(E.what()) + " (" + Line + ")");
    throw;
  }
  FImage.assign(size_t(FFile->Width()) * size_t(FFile->Height()), 0xFF000000u);
  FOpening = false;
  // Warnings while a file opens are FFmpeg's guesses at what the headers leave open (a duration,
  // a rate) and that a file which opens plays all the same: notes.
  for (const auto& [Level, Line] : FHeld)
    Note(Level == ffmpeg::TLogLevel::Warning ? ffmpeg::TLogLevel::Info : Level, Line);
  FHeld.clear();
}

void TFfVideoStream::Note(ffmpeg::TLogLevel Level, const std::string& Line) {
  if (FOpening) FHeld.emplace_back(Level, Line);
  else if (FLog) FLog(LevelOf(Level), Line);
}

void TFfVideoStream::SetClock(std::function<double()> Clock) {
  FBase = PlayTime();
  FClock = Clock ? std::move(Clock) : std::function<double()>(SteadySeconds);
  FStartedAt = FClock();
}

void TFfVideoStream::SetRunning(bool Running) {
  if (Running == FRunning) return;
  FBase = PlayTime();
  FStartedAt = FClock();
  FRunning = Running;
}

double TFfVideoStream::PlayTime() const { return FRunning ? FBase + (FClock() - FStartedAt) : FBase; }

bool TFfVideoStream::Fetch() {
  if (FHaveNext) return true;
  if (FDecodedAll) return false;
  if (!FFile->Next(*FNext)) {
    FDecodedAll = true;
    return false;
  }
  FHaveNext = true;
  FNextTime = FFile->SecondsOf(*FNext);
  return true;
}

TUpdateResult TFfVideoStream::Update() {
  if (!FRunning) return TUpdateResult::NotRunning;
  const double Now = PlayTime();
  // A video out of sight for a while comes back at the frame due, not the way there; no second
  // seek until the frames have reached the first one's time.
  if (FSoughtTo < 0 && Fetch() && Now - FNextTime > kFarBehind && FFile->SeekNear(Now)) {
    av_frame_unref(FNext.get());
    FHaveNext = false;
    FSoughtTo = Now;
  }
  bool Due = false;
  // Only the last frame taken is converted; the ones it hides are merely decoded.
  for (int Taken = 0; Taken < kMostFramesAnUpdate && Fetch() && FNextTime <= Now; ++Taken) {
    av_frame_unref(FDue.get());
    av_frame_move_ref(FDue.get(), FNext.get());
    FHaveNext = false;
    FEndTime = FNextTime + FFile->FrameDuration();
    if (FEndTime > FSoughtTo) FSoughtTo = -1;
    Due = true;
  }
  if (FDecodedAll) FSoughtTo = -1;
  if (Due) {
    const bool Shown = FFile->Convert(*FDue, FImage);
    av_frame_unref(FDue.get());
    if (Shown) return TUpdateResult::NewFrame;
  }
  if (FDecodedAll && Now >= FEndTime) return TUpdateResult::EndOfStream;
  return TUpdateResult::NoNewFrame;
}

void TFfVideoStream::SeekToStart() {
  av_frame_unref(FNext.get());
  FHaveNext = false;
  FEndTime = 0;
  FSoughtTo = -1;
  FBase = 0;
  FStartedAt = FClock();
  // A file that has gone is not looked for again at every loop.
  FGone = FGone || !FFile->Rewind();
  FDecodedAll = FGone;
}

}  // namespace

std::unique_ptr<TVideoStream> OpenVideoFile(const std::string& FileName, TVideoLog Log) {
  return std::make_unique<TFfVideoStream>(FileName, std::move(Log));
}

}  // namespace zelvo::video
