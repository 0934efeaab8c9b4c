#pragma once
// Small video files made at test time with FFmpeg's own encoders: a few frames of known colours.
#include <cstdint>
#include <string>
#include <vector>

namespace zelvo::video::test {

// A video container and the encoder written into it.
enum class TVideoKind { AviMpeg4, MpegProgram };

// Writes FileName: one frame per entry of Frames, each a Width x Height image of 0x00RRGGBB pixels
// (row 0 the top), at 25 frames a second. False when FFmpeg cannot write it.
bool WriteVideo(const std::string& FileName, TVideoKind Kind, int Width, int Height,
                const std::vector<std::vector<uint32_t>>& Frames);
// One image of a single colour.
std::vector<uint32_t> Solid(int Width, int Height, uint32_t Colour);
// Frames of solid colours, each colour shown Repeat frames in a row.
std::vector<std::vector<uint32_t>> SolidFrames(int Width, int Height, const std::vector<uint32_t>& Colours,
                                               int Repeat);

}  // namespace zelvo::video::test
