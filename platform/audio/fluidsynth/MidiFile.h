#pragma once
// Standard MIDI files as they come, alone or in a RIFF file: the song's data and how long it lasts.
#include <cstdint>
#include <string>
#include <vector>

namespace zelvo::audio {

// Reads FileName (at most 16 MiB) and returns its standard MIDI data, taken out of a RIFF file;
// throws Error when it holds none.
std::vector<uint8_t> ReadMidiData(const std::string& FileName);
// Seconds from the start to the last event of any track, through the tempo changes; throws Error
// naming what is damaged when the data is no well-formed standard MIDI file.
double MidiSeconds(const std::vector<uint8_t>& Data);

}  // namespace zelvo::audio
