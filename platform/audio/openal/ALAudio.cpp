/*
 * Plays sounds through one OpenAL device and context at a time, kept by a weak pointer so Shared
 * hands out the live output and a new one opens only once the last holder lets go. Samples, paths
 * and streams each hold a shared_ptr to their output, and a feeder thread walks the output's Paths
 * and Streams every 10 ms under Lock; a loopback output is also serviced between chunks of Render.
 * A sample is decoded whole to 16-bit frames, and a path plays it as voices whose one or two
 * sources TopUpLocked feeds through four small buffers each, filled by Arrange. A voice is freed
 * once nothing is left to queue or play.
 */
#include "platform/audio/openal/ALAudio.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zelvo::audio {

namespace {

// One OpenAL context can be current in a process, so there is one output at a time.
std::mutex SharedLock;
std::weak_ptr<ALOutput> SharedOutput;

constexpr int RenderChunk = 1024;
constexpr auto FeedInterval = std::chrono::milliseconds(10);
// A voice's buffers hold a third of a second at 48 kHz: the feeder refills them every few ms.
constexpr int64_t VoiceChunk = 4096;

// Owns Device from here: on failure it is closed before the throw. Called with SharedLock held;
// the rate is read back, so a default device reports its own.
std::shared_ptr<ALOutput> Publish(ALCdevice* Device, const ALCint* Attributes,
                                  LPALCRENDERSAMPLESSOFT RenderSamples) {
  ALCcontext* Context = alcCreateContext(Device, Attributes);
  // The context must be current before ALOutput sets the distance model and starts the feeder, as
  // AL calls act on the current context.
  if (!Context || !alcMakeContextCurrent(Context)) {
    if (Context) alcDestroyContext(Context);
    alcCloseDevice(Device);
    throw Error("cannot set up the sound output");
  }
  ALCint Rate = 0;
  alcGetIntegerv(Device, ALC_FREQUENCY, 1, &Rate);
  auto Out = std::make_shared<ALOutput>(Device, Context, RenderSamples, Rate);
  SharedOutput = Out;
  return Out;
}

// A voice sounds while any source plays or still has frames to queue; one repeating for ever
// (Total -1) sounds until stopped.
bool Sounding(const ALVoice& V) {
  for (int I = 0; I < V.Count; ++I) {
    ALint State = 0;
    alGetSourcei(V.Sources[I], AL_SOURCE_STATE, &State);
    if (State == AL_PLAYING || V.Total < 0 || V.Queued[I] < V.Total) return true;
  }
  return false;
}

template <class T>
void Erase(std::vector<T*>& List, T* Item) {
  List.erase(std::remove(List.begin(), List.end(), Item), List.end());
}

}  // namespace

// 10 to the power mB/2000: 0 gives 1.0, -2000 gives 0.1 and -10000 gives 0.00001.
float GainOfMilliBels(int MilliBels) { return std::pow(10.0f, static_cast<float>(MilliBels) / 2000.0f); }

// ---- Output ----

std::shared_ptr<Output> Output::Shared() {
  std::lock_guard G(SharedLock);
  if (auto Live = SharedOutput.lock()) return Live;
  ALCdevice* Device = alcOpenDevice(nullptr);
  if (!Device) throw Error("no sound output device");
  return Publish(Device, nullptr, nullptr);
}

std::shared_ptr<Output> Output::OpenLoopback(int Rate) {
  std::lock_guard G(SharedLock);
  // Unlike Shared, a live output is refused here, not reused.
  if (!SharedOutput.expired()) throw Error("another sound output is open");
  auto Open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto RenderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!Open || !RenderSamples) throw Error("the sound library has no loopback output");
  ALCdevice* Device = Open(nullptr);
  if (!Device) throw Error("cannot open a loopback output");
  // Stereo float frames at Rate with HRTF off, zero-terminated, matching the two floats a frame
  // that Render writes.
  const ALCint Attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                               ALC_FREQUENCY, Rate, ALC_HRTF_SOFT, ALC_FALSE, 0};
  return Publish(Device, Attributes, RenderSamples);
}

ALOutput::ALOutput(ALCdevice* Device, ALCcontext* Context, LPALCRENDERSAMPLESSOFT RenderSamples, int Rate)
    : FDevice(Device), FContext(Context), FRenderSamples(RenderSamples), FRate(Rate) {
  // The original's distance rule: full level up to one unit, then falling as 1 / distance.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  // The thread uses this, so the destructor joins it before any member goes.
  FFeeder = std::thread([this] { Feed(); });
}

// FQuit is set under Lock so the feeder's wait predicate sees it; the join comes before the
// context is destroyed because the feeder makes AL calls.
ALOutput::~ALOutput() {
  {
    std::lock_guard G(Lock);
    FQuit = true;
  }
  FWake.notify_all();
  FFeeder.join();
  std::lock_guard G(SharedLock);
  if (alcGetCurrentContext() == FContext) alcMakeContextCurrent(nullptr);
  alcDestroyContext(FContext);
  alcCloseDevice(FDevice);
}

void ALOutput::Feed() {
  std::unique_lock G(Lock);
  while (!FQuit) {
    ServiceLocked();
    // wait_for releases Lock while waiting, letting other threads' calls in, and returns early
    // once FQuit is set.
    FWake.wait_for(G, FeedInterval, [this] { return FQuit; });
  }
}

void ALOutput::ServiceLocked() {
  for (ALPath* P : Paths) P->ServiceLocked();
  for (ALStream* S : Streams) S->ServiceLocked();
}

// Writes Frames stereo float frames: 2500 frames go as 1024, 1024 and 452, with a service before
// each.
void ALOutput::Render(float* Samples, int Frames) {
  if (!FRenderSamples) throw Error("only a loopback output renders on request");
  // Serviced between small chunks, as the feeder would between device periods.
  while (Frames > 0) {
    const int Now = std::min(Frames, RenderChunk);
    {
      std::lock_guard G(Lock);
      ServiceLocked();
    }
    FRenderSamples(FDevice, Samples, Now);
    Samples += 2 * Now;
    Frames -= Now;
  }
}

// Decoding runs before Lock is taken, so it does not hold up the feeder; the decoder's notes are
// taken afterwards.
std::unique_ptr<Sample> ALOutput::LoadSample(const std::string& FileName) {
  auto File = OpenSoundFile(FileName);
  auto Loaded = std::make_unique<ALSample>(shared_from_this(), *File);
  std::lock_guard G(Lock);
  KeepNotesLocked(*File);
  return Loaded;
}

std::unique_ptr<Path> ALOutput::CreatePath(PathKind Kind) {
  return std::make_unique<ALPath>(shared_from_this(), Kind);
}

std::unique_ptr<Stream> ALOutput::OpenStream(const std::string& FileName) {
  return std::make_unique<ALStream>(shared_from_this(), OpenSoundFile(FileName));
}

std::vector<std::string> ALOutput::TakeNotes() {
  std::lock_guard G(Lock);
  return std::exchange(Notes, {});
}

// Notes stop at 1000 lines; the decoder's notes are taken either way, and the rest are dropped.
void ALOutput::KeepNotesLocked(SoundDecoder& Decoder) {
  for (std::string& Line : Decoder.TakeNotes())
    if (Notes.size() < 1000) Notes.push_back(std::move(Line));
}

// ---- Sample ----

ALSample::ALSample(std::shared_ptr<ALOutput> Output, SoundDecoder& File)
    : FOutput(std::move(Output)), FChannels(File.Channels()), FRate(File.Rate()) {
  // Most is the frames that fit in MaxSampleBytes as 16-bit samples; with two channels each frame
  // takes 4 bytes.
  const int64_t Most = MaxSampleBytes / static_cast<int64_t>(sizeof(int16_t) * FChannels);
  const auto TooLong = [] {
    return Error("longer than the " + std::to_string(MaxSampleBytes >> 20) +
                 " MiB a sound may decode to (a song may be longer)");
  };
  // The header's count is refused early; the loop checks the decoded count as well.
  if (File.Frames() > Most) throw TooLong();
  FData.reserve(static_cast<size_t>(File.Frames() * FChannels));
  constexpr int64_t Chunk = 65536;
  for (;;) {
    // At most one frame past Most is asked for, so an overlong file shows as FFrames > Most
    // without reading further.
    const int64_t Room = std::min(Chunk, Most + 1 - FFrames);
    const size_t At = FData.size();
    FData.resize(At + static_cast<size_t>(Room * FChannels));
    const int64_t Got = File.Read(FData.data() + At, Room);
    FData.resize(At + static_cast<size_t>(std::max<int64_t>(Got, 0) * FChannels));
    if (Got <= 0) break;
    FFrames += Got;
    if (FFrames > Most) throw TooLong();
  }
  if (FFrames == 0) throw Error("no sound could be decoded");
  // Shrinks only when over an eighth is spare, such as 800 samples in a capacity above 900.
  if (FData.capacity() > FData.size() + FData.size() / 8) FData.shrink_to_fit();
}

// Voices keep a raw pointer to this sample and the feeder reads FData through Arrange, so they are
// stopped first.
ALSample::~ALSample() {
  std::lock_guard G(FOutput->Lock);
  for (ALPath* P : FOutput->Paths) P->StopLocked(this);
}

void ALSample::Download() {
  std::lock_guard G(FOutput->Lock);
  FDownloaded = true;
}

// StartLocked reads the count when a voice starts, so a change affects later plays only.
void ALSample::SetRepeats(uint32_t Repeats) {
  std::lock_guard G(FOutput->Lock);
  FRepeats = Repeats;
}

void ALSample::Stop() {
  std::lock_guard G(FOutput->Lock);
  for (ALPath* P : FOutput->Paths) P->StopLocked(this);
}

bool ALSample::IsPlaying() const {
  std::lock_guard G(FOutput->Lock);
  return std::any_of(FOutput->Paths.begin(), FOutput->Paths.end(),
                     [this](const ALPath* P) { return P->PlayingLocked(*this); });
}

// From counts across repeats and wraps by FFrames: with 1000 frames, From 2500 and Count 700 read
// frames 500 to 999, then 0 to 199. Out is zeroed first, so a one-side layout leaves the other
// side silent.
void ALSample::Arrange(Layout Kind, int64_t From, int64_t Count, std::vector<int16_t>& Out) const {
  const int Width = Kind == Mono ? 1 : 2;
  Out.assign(static_cast<size_t>(Count * Width), 0);
  int64_t Frame = From % FFrames;
  for (int64_t I = 0; I < Count; ++I, Frame = Frame + 1 == FFrames ? 0 : Frame + 1) {
    const int16_t* In = &FData[static_cast<size_t>(Frame * FChannels)];
    const int16_t Right = In[FChannels - 1];
    // The sum is taken in int, so two full-scale values cannot overflow before halving.
    const auto Mixed = static_cast<int16_t>(FChannels == 1 ? In[0] : (In[0] + In[1]) / 2);
    switch (Kind) {
      case Mono: Out[I] = Mixed; break;
      case MonoLeft: Out[2 * I] = Mixed; break;
      case MonoRight: Out[2 * I + 1] = Mixed; break;
      case StereoLeft: Out[2 * I] = In[0]; break;
      case StereoRight: Out[2 * I + 1] = Right; break;
    }
  }
}

// ---- Path ----

ALPath::ALPath(std::shared_ptr<ALOutput> Output, PathKind Kind) : FOutput(std::move(Output)), FKind(Kind) {
  std::lock_guard G(FOutput->Lock);
  FOutput->Paths.push_back(this);
}

// The voices are freed and the path is unlisted under Lock, before the feeder can walk it again.
ALPath::~ALPath() {
  std::lock_guard G(FOutput->Lock);
  StopLocked(nullptr);
  Erase(FOutput->Paths, this);
}

void ALPath::SetVolume(int MilliBels) {
  std::lock_guard G(FOutput->Lock);
  // The clamp allows no boost: -10000 gives a gain of 0.00001.
  FGain = GainOfMilliBels(std::clamp(MilliBels, -10000, 0));
  for (const ALVoice& V : FVoices) ApplyLocked(V);
}

void ALPath::SetPan(int MilliBels) {
  if (FKind == PathKind::Spatial) return;
  std::lock_guard G(FOutput->Lock);
  // A negative pan quiets the right: -3000 keeps the left at 1.0 and puts the right at 10 to the
  // -1.5, about 0.032.
  const int Pan = std::clamp(MilliBels, -10000, 10000);
  FLeft = GainOfMilliBels(std::min(0, -Pan));
  FRight = GainOfMilliBels(std::min(0, Pan));
  for (const ALVoice& V : FVoices) ApplyLocked(V);
}

void ALPath::SetPosition(float X, float Y, float Z) {
  // Checked on every kind of path, though only a spatial path keeps the point.
  if (!std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(Z)) throw Error("position is not a finite point");
  if (FKind != PathKind::Spatial) return;
  std::lock_guard G(FOutput->Lock);
  FPosition[0] = X;
  FPosition[1] = Y;
  FPosition[2] = Z;
  for (const ALVoice& V : FVoices) ApplyLocked(V);
}

void ALPath::Play(Sample& What) {
  auto& S = static_cast<ALSample&>(What);  // the only kind this output makes
  std::lock_guard G(FOutput->Lock);
  if (!S.DownloadedLocked()) throw Error("the sound was not downloaded");
  ServiceLocked();  // frees the sources of finished voices
  ALVoice V;
  V.Sample = &S;
  V.Count = FKind == PathKind::Spatial ? 1 : 2;
  // One row per path kind, picked by FKind's value; a spatial path uses only the first entry.
  static constexpr ALSample::Layout Sides[3][2] = {{ALSample::Mono, ALSample::Mono},
                                                   {ALSample::MonoLeft, ALSample::MonoRight},
                                                   {ALSample::StereoLeft, ALSample::StereoRight}};
  // Clears any earlier error, so the checks below see only these calls.
  alGetError();
  alGenSources(V.Count, V.Sources);
  if (alGetError() != AL_NO_ERROR) throw Error("no free voice to play on");
  for (int I = 0; I < V.Count; ++I) {
    V.Sides[I] = Sides[static_cast<int>(FKind)][I];
    alGenBuffers(ALVoice::BufferCount, V.Buffers[I]);
    if (alGetError() != AL_NO_ERROR) {
      FreeLocked(V);
      throw Error("no room for the sound");
    }
    // Every buffer starts free; TopUpLocked takes from the back.
    V.Free[I].assign(V.Buffers[I], V.Buffers[I] + ALVoice::BufferCount);
  }
  StartLocked(V, S);
  if (alGetError() != AL_NO_ERROR) {
    FreeLocked(V);
    throw Error("the sound could not start");
  }
  FVoices.push_back(std::move(V));
}

// Sources are stopped before deletion, so none still plays a queued buffer when the buffers are
// deleted.
void ALPath::FreeLocked(ALVoice& V) {
  alSourceStopv(V.Count, V.Sources);
  alDeleteSources(V.Count, V.Sources);
  for (int I = 0; I < V.Count; ++I) alDeleteBuffers(ALVoice::BufferCount, V.Buffers[I]);
}

void ALPath::StartLocked(ALVoice& V, ALSample& S) {
  const uint32_t Repeats = S.RepeatsLocked();
  // One more play than repeats: 2 repeats of 1000 frames make 3000.
  V.Total = Repeats == RepeatForever ? -1 : (static_cast<int64_t>(Repeats) + 1) * S.Frames();
  for (int I = 0; I < V.Count; ++I) {
    const ALuint Src = V.Sources[I];
    if (FKind == PathKind::Spatial) {
      alSourcei(Src, AL_SOURCE_RELATIVE, AL_FALSE);
      alSourcef(Src, AL_REFERENCE_DISTANCE, 1.0f);
      alSourcef(Src, AL_MAX_DISTANCE, 1.0e9f);
      alSourcef(Src, AL_ROLLOFF_FACTOR, 1.0f);
    } else {
      // Each side's buffer goes straight to its own speaker; the pan is the two sources' gains.
      alSourcei(Src, AL_SOURCE_RELATIVE, AL_TRUE);
      alSource3f(Src, AL_POSITION, 0.0f, 0.0f, 0.0f);
      // Rolloff 0 keeps distance from lowering the level.
      alSourcef(Src, AL_ROLLOFF_FACTOR, 0.0f);
      alSourcei(Src, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    }
  }
  // The buffers are queued and the gains set before play, so the sources start with data at the
  // right level.
  TopUpLocked(V);
  ApplyLocked(V);
  alSourcePlayv(V.Count, V.Sources);
}

void ALPath::ApplyLocked(const ALVoice& V) const {
  if (FKind == PathKind::Spatial) {
    alSourcef(V.Sources[0], AL_GAIN, FGain);
    // Left-handed to right-handed: the listener looks along -z here.
    alSource3f(V.Sources[0], AL_POSITION, FPosition[0], FPosition[1], -FPosition[2]);
    return;
  }
  // Source 0 is the left side, source 1 the right.
  alSourcef(V.Sources[0], AL_GAIN, FGain * FLeft);
  alSourcef(V.Sources[1], AL_GAIN, FGain * FRight);
}

void ALPath::Stop() {
  std::lock_guard G(FOutput->Lock);
  StopLocked(nullptr);
}

// A null Only stops every voice.
void ALPath::StopLocked(const ALSample* Only) {
  for (auto It = FVoices.begin(); It != FVoices.end();) {
    if (Only && It->Sample != Only) {
      ++It;
      continue;
    }
    FreeLocked(*It);
    It = FVoices.erase(It);
  }
}

// Played buffers go back to Free, then free buffers are filled while frames remain: a Total of
// 10000 queues 4096, 4096 and 1808.
void ALPath::TopUpLocked(ALVoice& V) {
  ALuint Restart[2];
  int Stopped = 0;
  for (int I = 0; I < V.Count; ++I) {
    ALint Done = 0;
    alGetSourcei(V.Sources[I], AL_BUFFERS_PROCESSED, &Done);
    for (ALint K = 0; K < Done; ++K) {
      ALuint Played = 0;
      alSourceUnqueueBuffers(V.Sources[I], 1, &Played);
      V.Free[I].push_back(Played);
    }
    bool Added = false;
    while (!V.Free[I].empty() && (V.Total < 0 || V.Queued[I] < V.Total)) {
      const int64_t Now = V.Total < 0 ? VoiceChunk : std::min(VoiceChunk, V.Total - V.Queued[I]);
      V.Sample->Arrange(V.Sides[I], V.Queued[I], Now, FScratch);
      const ALuint Buffer = V.Free[I].back();
      V.Free[I].pop_back();
      alBufferData(Buffer, V.Sides[I] == ALSample::Mono ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, FScratch.data(),
                   static_cast<ALsizei>(FScratch.size() * sizeof(int16_t)), V.Sample->Rate());
      alSourceQueueBuffers(V.Sources[I], 1, &Buffer);
      V.Queued[I] += Now;
      Added = true;
    }
    ALint State = 0;
    alGetSourcei(V.Sources[I], AL_SOURCE_STATE, &State);
    // A source that ran out and got no new data stays stopped, so Sounding can let it be freed.
    if (State == AL_STOPPED && Added) Restart[Stopped++] = V.Sources[I];
  }
  if (Stopped) alSourcePlayv(Stopped, Restart);  // it ran dry before it was fed
}

void ALPath::ServiceLocked() {
  for (auto It = FVoices.begin(); It != FVoices.end();) {
    TopUpLocked(*It);
    if (Sounding(*It)) {
      ++It;
      continue;
    }
    FreeLocked(*It);
    It = FVoices.erase(It);
  }
}

bool ALPath::PlayingLocked(const ALSample& Which) const {
  return std::any_of(FVoices.begin(), FVoices.end(),
                     [&](const ALVoice& V) { return V.Sample == &Which && Sounding(V); });
}

}  // namespace zelvo::audio
