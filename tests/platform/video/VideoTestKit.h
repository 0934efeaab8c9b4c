#pragma once
// Small video files made at test time with FFmpeg's own encoders: a few frames of known colours.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zelvo::video::test {

// A video container and the encoder written into it.
enum class TVideoKind { AviMpeg4, MpegProgram, MpegElementary, AviMjpeg };

// How the frames are coded: a key frame every GopSize frames, BFrames bidirectional frames between
// the others (MPEG kinds only), the quantiser Scale (1 is near lossless; the MPEG-1 coder clips the
// changes between frames of sharp edges at small scales).
struct TCoding {
  int GopSize = 4;
  int BFrames = 0;
  int Scale = 1;
};

// Writes FileName: one frame per entry of Frames, each a Width x Height image of 0x00RRGGBB pixels
// (row 0 the top), at 25 frames a second. False when FFmpeg cannot write it.
bool WriteVideo(const std::string& FileName, TVideoKind Kind, int Width, int Height,
                const std::vector<std::vector<uint32_t>>& Frames, const TCoding& Coding = {});
// The same for Count frames that FrameAt makes one at a time, for clips too long to hold.
bool WriteVideo(const std::string& FileName, TVideoKind Kind, int Width, int Height, int Count,
                const std::function<std::vector<uint32_t>(int Frame)>& FrameAt, const TCoding& Coding = {});
// One image of a single colour.
std::vector<uint32_t> Solid(int Width, int Height, uint32_t Colour);
// Frames of solid colours, each colour shown Repeat frames in a row.
std::vector<std::vector<uint32_t>> SolidFrames(int Width, int Height, const std::vector<uint32_t>& Colours,
                                               int Repeat);
// Count frames that draw their number (below 128) as a code of eight cells, four across and two
// down: the first always white, then the number's seven bits from the highest, white for 1.
std::vector<std::vector<uint32_t>> NumberedFrames(int Width, int Height, int Count);
// Frame Number of those (taken modulo 128).
std::vector<uint32_t> NumberedFrame(int Width, int Height, int Number);
// The number an image of NumberedFrames draws (0xAARRGGBB or 0x00RRGGBB pixels); -1 when it draws
// none (a black image, a stripe neither dark nor light).
int FrameNumber(const std::vector<uint32_t>& Image, int Width, int Height);

}  // namespace zelvo::video::test
