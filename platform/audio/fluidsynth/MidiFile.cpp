// A reader of standard MIDI files that only times them: every track is walked once, bounded by its
// chunk, and the tempo changes of all tracks make the clock.
#include "platform/audio/fluidsynth/MidiFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/audio/Audio.h"

namespace zelvo::audio {

namespace {

constexpr size_t kMaxMidiBytes = 16u << 20;

uint32_t Big32(const uint8_t* P) { return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3]; }
uint16_t Big16(const uint8_t* P) { return static_cast<uint16_t>(P[0] << 8 | P[1]); }
uint32_t Little32(const uint8_t* P) { return uint32_t(P[3]) << 24 | uint32_t(P[2]) << 16 | uint32_t(P[1]) << 8 | P[0]; }

struct Tempo {
  uint64_t Tick;
  uint32_t MicrosPerQuarter;
};

class TrackReader {
public:
  TrackReader(const uint8_t* Begin, const uint8_t* End) : FAt(Begin), FEnd(End) {}

  // Walks the track; returns the tick of its last event and adds its tempo changes.
  uint64_t Walk(std::vector<Tempo>& Tempos) {
    uint64_t Tick = 0;
    uint8_t Running = 0;
    while (FAt < FEnd) {
      Tick += Number();
      uint8_t Status = Byte();
      if (Status < 0x80) {
        if (!Running) throw Error("damaged MIDI file: data without a status");
        --FAt;  // running status: that byte was the first data byte
        Status = Running;
      }
      if (Status < 0xF0) {
        Running = Status;
        Skip((Status & 0xE0) == 0xC0 ? 1 : 2);  // program change and channel pressure take one byte
      } else if (Status == 0xF0 || Status == 0xF7) {
        Running = 0;
        Skip(Number());
      } else if (Status == 0xFF) {
        Running = 0;
        const uint8_t Type = Byte();
        const uint64_t Length = Number();
        if (Type == 0x2F) return Tick;
        if (Type == 0x51 && Length == 3) {
          Need(3);
          const uint32_t Micros = uint32_t(FAt[0]) << 16 | uint32_t(FAt[1]) << 8 | FAt[2];
          if (Micros > 0) Tempos.push_back({Tick, Micros});
        }
        Skip(Length);
      } else {
        throw Error("damaged MIDI file: unknown event");
      }
    }
    return Tick;
  }

private:
  void Need(uint64_t Count) {
    if (Count > static_cast<uint64_t>(FEnd - FAt)) throw Error("damaged MIDI file: a track ends inside an event");
  }
  uint8_t Byte() {
    Need(1);
    return *FAt++;
  }
  void Skip(uint64_t Count) {
    Need(Count);
    FAt += Count;
  }
  uint64_t Number() {  // a variable-length quantity, at most four bytes
    uint64_t Value = 0;
    for (int I = 0; I < 4; ++I) {
      const uint8_t B = Byte();
      Value = Value << 7 | (B & 0x7F);
      if (!(B & 0x80)) return Value;
    }
    throw Error("damaged MIDI file: a number longer than four bytes");
  }

  const uint8_t* FAt;
  const uint8_t* FEnd;
};

}  // namespace

std::vector<uint8_t> ReadMidiData(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary | std::ios::ate);
  if (!In) throw Error("cannot open the MIDI file");
  const std::streamoff Size = In.tellg();
  if (Size < 0 || static_cast<uint64_t>(Size) > kMaxMidiBytes) throw Error("MIDI file larger than 16 MiB");
  std::vector<uint8_t> Data(static_cast<size_t>(Size));
  In.seekg(0);
  In.read(reinterpret_cast<char*>(Data.data()), Size);
  Data.resize(static_cast<size_t>(In.gcount()));
  if (Data.size() < 12 || std::memcmp(Data.data(), "RIFF", 4) != 0) return Data;
  // A RIFF MIDI file: its "data" chunk holds the standard MIDI file.
  for (size_t At = 12; At + 8 <= Data.size();) {
    const uint32_t Size = Little32(&Data[At + 4]);
    if (Size > Data.size() - At - 8) break;
    if (std::memcmp(&Data[At], "data", 4) == 0)
      return std::vector<uint8_t>(Data.begin() + At + 8, Data.begin() + At + 8 + Size);
    At += 8 + Size + (Size & 1);
  }
  throw Error("RIFF MIDI file without a 'data' chunk");
}

double MidiSeconds(const std::vector<uint8_t>& Data) {
  if (Data.size() < 14 || std::memcmp(Data.data(), "MThd", 4) != 0 || Big32(&Data[4]) < 6)
    throw Error("damaged MIDI file: no header");
  const uint16_t Division = Big16(&Data[12]);
  if ((Division & 0x7FFF) == 0) throw Error("damaged MIDI file: no time division");
  std::vector<Tempo> Tempos;
  uint64_t Last = 0;
  int Tracks = 0;
  for (size_t At = 8 + Big32(&Data[4]); At + 8 <= Data.size();) {
    const uint32_t Size = Big32(&Data[At + 4]);
    const size_t Body = At + 8;
    const size_t End = Size > Data.size() - Body ? Data.size() : Body + Size;  // a cut last track reads as far as it goes
    if (std::memcmp(&Data[At], "MTrk", 4) == 0) {
      Last = std::max(Last, TrackReader(&Data[Body], Data.data() + End).Walk(Tempos));
      ++Tracks;
    }
    At = End;
  }
  if (Tracks == 0) throw Error("damaged MIDI file: no track");
  if (Division & 0x8000) {  // frames a second and ticks a frame
    const int Fps = -static_cast<int8_t>(Division >> 8);
    const int PerFrame = Division & 0xFF;
    if (Fps <= 0 || PerFrame == 0) throw Error("damaged MIDI file: no time division");
    return static_cast<double>(Last) / ((Fps == 29 ? 29.97 : Fps) * PerFrame);
  }
  std::stable_sort(Tempos.begin(), Tempos.end(), [](const Tempo& A, const Tempo& B) { return A.Tick < B.Tick; });
  double Seconds = 0.0;
  uint64_t Tick = 0;
  uint32_t Micros = 500000;  // 120 beats a minute until told
  for (const Tempo& T : Tempos) {
    if (T.Tick >= Last) break;
    Seconds += static_cast<double>(T.Tick - Tick) * Micros / 1e6 / Division;
    Tick = T.Tick;
    Micros = T.MicrosPerQuarter;
  }
  return Seconds + static_cast<double>(Last - Tick) * Micros / 1e6 / Division;
}

}  // namespace zelvo::audio
