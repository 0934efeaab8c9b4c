#include <algorithm>
#include <cmath>

#include "platform/audio/openal/ALAudio.h"

namespace zelvo::audio {

namespace {

// Four buffers of 8192 frames hold most of a second of a song: a busy main thread cannot starve it,
// the feeder refills every few milliseconds.
constexpr int BufferCount = 4;
constexpr int64_t BufferFrames = 8192;

}  // namespace

ALStream::ALStream(std::shared_ptr<ALOutput> Output, std::unique_ptr<SoundDecoder> File)
    : FOutput(std::move(Output)), FFile(std::move(File)), FBuffers(BufferCount), FLength(FFile->Frames()) {
  std::lock_guard G(FOutput->Lock);
  alGetError();
  alGenSources(1, &FSource);
  if (alGetError() != AL_NO_ERROR) throw Error("no free voice for the song");
  alGenBuffers(BufferCount, FBuffers.data());
  if (alGetError() != AL_NO_ERROR) {
    alDeleteSources(1, &FSource);
    throw Error("no room for the song");
  }
  // The song's channels go straight to the speakers, at full volume.
  alSourcei(FSource, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(FSource, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSourcef(FSource, AL_ROLLOFF_FACTOR, 0.0f);
  alSourcei(FSource, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
  FFree = FBuffers;
  RefillLocked();
  if (FQueued.empty()) {  // the file says it holds sound, but none decodes
    alSourcei(FSource, AL_BUFFER, 0);
    alDeleteSources(1, &FSource);
    alDeleteBuffers(BufferCount, FBuffers.data());
    throw Error("no sound could be decoded");
  }
  FOutput->Streams.push_back(this);
}

ALStream::~ALStream() {
  std::lock_guard G(FOutput->Lock);
  auto& List = FOutput->Streams;
  List.erase(std::remove(List.begin(), List.end(), this), List.end());
  alSourceStop(FSource);
  alDeleteSources(1, &FSource);
  alDeleteBuffers(BufferCount, FBuffers.data());
}

void ALStream::Run() {
  std::lock_guard G(FOutput->Lock);
  FRunning = true;
  alGetError();
  ServiceLocked();
  if (alGetError() != AL_NO_ERROR) throw Error("the song could not start");
}

void ALStream::Stop() {
  std::lock_guard G(FOutput->Lock);
  FRunning = false;
  ALint State = 0;
  alGetSourcei(FSource, AL_SOURCE_STATE, &State);
  if (State == AL_PLAYING) alSourcePause(FSource);
}

void ALStream::SetPosition(double Seconds) {
  std::lock_guard G(FOutput->Lock);
  const double Wanted = Seconds > 0.0 ? std::round(Seconds * FFile->Rate()) : 0.0;
  const int64_t Frame = std::min<double>(Wanted, static_cast<double>(LengthLocked()));
  ALint State = 0;
  alGetSourcei(FSource, AL_SOURCE_STATE, &State);
  if (State == AL_INITIAL && Frame == FDequeued) return;  // it stands there, its buffers queued
  alSourceStop(FSource);
  alSourcei(FSource, AL_BUFFER, 0);  // empties the queue, also of a source that never played
  for (const auto& Entry : FQueued) FFree.push_back(Entry.first);
  FQueued.clear();
  alSourceRewind(FSource);
  FFile->Seek(Frame);
  FDequeued = Frame;
  FEnd = false;
  RefillLocked();
  if (FRunning) StartLocked();
}

double ALStream::Position() const {
  std::lock_guard G(FOutput->Lock);
  return static_cast<double>(PlayedLocked()) / FFile->Rate();
}

double ALStream::Duration() const {
  std::lock_guard G(FOutput->Lock);
  return static_cast<double>(LengthLocked()) / FFile->Rate();
}

void ALStream::ServiceLocked() {
  UnqueueLocked();
  RefillLocked();
  if (FRunning) StartLocked();
}

void ALStream::UnqueueLocked() {
  ALint State = 0;
  alGetSourcei(FSource, AL_SOURCE_STATE, &State);
  ALint Done = 0;
  alGetSourcei(FSource, AL_BUFFERS_PROCESSED, &Done);
  if (State == AL_STOPPED) Done = static_cast<ALint>(FQueued.size());
  for (ALint K = 0; K < Done && !FQueued.empty(); ++K) {
    ALuint Buffer;
    alSourceUnqueueBuffers(FSource, 1, &Buffer);
    FDequeued += FQueued.front().second;
    FQueued.pop_front();
    FFree.push_back(Buffer);
  }
  // A stopped source has played all it held; rewound, the buffers queued next count as unplayed.
  if (State == AL_STOPPED) alSourceRewind(FSource);
}

void ALStream::RefillLocked() {
  const int Channels = FFile->Channels();
  FScratch.resize(static_cast<size_t>(BufferFrames * 2));
  while (!FEnd && !FFree.empty()) {
    const int64_t Got = FFile->Read(FScratch.data(), BufferFrames);
    if (Got <= 0) {
      FEnd = true;
      FLength = FDequeued + QueuedFramesLocked();
      break;
    }
    // A one-channel song sounds at full level on both speakers, as a player of music files gives it.
    if (Channels == 1)
      for (int64_t F = Got - 1; F >= 0; --F) FScratch[2 * F] = FScratch[2 * F + 1] = FScratch[F];
    const ALuint Buffer = FFree.back();
    FFree.pop_back();
    alBufferData(Buffer, AL_FORMAT_STEREO16, FScratch.data(), static_cast<ALsizei>(Got * 2 * sizeof(int16_t)),
                 FFile->Rate());
    alSourceQueueBuffers(FSource, 1, &Buffer);
    FQueued.emplace_back(Buffer, Got);
  }
  FOutput->KeepNotesLocked(*FFile);
}

void ALStream::StartLocked() {
  ALint State = 0;
  alGetSourcei(FSource, AL_SOURCE_STATE, &State);
  if (State != AL_PLAYING && !FQueued.empty()) alSourcePlay(FSource);
}

int64_t ALStream::QueuedFramesLocked() const {
  int64_t Sum = 0;
  for (const auto& Entry : FQueued) Sum += Entry.second;
  return Sum;
}

int64_t ALStream::PlayedLocked() const {
  ALint Before = 0, Offset = 0, After = 0;
  do {  // the mixer may end the source between the two reads
    alGetSourcei(FSource, AL_SOURCE_STATE, &Before);
    alGetSourcei(FSource, AL_SAMPLE_OFFSET, &Offset);
    alGetSourcei(FSource, AL_SOURCE_STATE, &After);
  } while (Before != After);
  switch (After) {
    case AL_PLAYING:
    case AL_PAUSED: return FDequeued + Offset;
    case AL_STOPPED: return FDequeued + QueuedFramesLocked();
    default: return FDequeued;
  }
}

int64_t ALStream::LengthLocked() const {
  if (FEnd) return FLength;
  return std::max(FLength, FDequeued + QueuedFramesLocked());
}

}  // namespace zelvo::audio
