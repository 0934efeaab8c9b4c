#pragma once
// One video file as FFmpeg reads it: the demuxer, the decoder of its video stream and the
// conversion of a frame to BGRA. Every read and seek runs against a deadline (FFmpeg's interrupt
// callback), so that a file whose data runs into a long stretch of zeros or noise holds no caller
// for longer than the bound: such a stream is taken as ended there.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ffmpeg/FfmpegLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace zelvo::video {

struct TFormatFree {
  void operator()(AVFormatContext* F) const { avformat_close_input(&F); }
};
struct TCodecFree {
  void operator()(AVCodecContext* C) const { avcodec_free_context(&C); }
};
struct TFrameFree {
  void operator()(AVFrame* F) const { av_frame_free(&F); }
};
struct TPacketFree {
  void operator()(AVPacket* P) const { av_packet_free(&P); }
};
struct TScaleFree {
  void operator()(SwsContext* S) const { sws_freeContext(S); }
};
using PFrame = std::unique_ptr<AVFrame, TFrameFree>;

// How long reading may take: seconds of the reading thread's processor time, and seconds passing.
struct TReadBound {
  double Processor;
  double Passing;
};

class TFfVideoFile {
public:
  // Opens FileName and decodes its first frame; raises Error when it is no video or has no frame
  // that decodes. FFmpeg's messages go to Route (the caller's scope).
  TFfVideoFile(const std::string& FileName, ffmpeg::TLogRoute& Route);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  double FrameDuration() const { return FFrameDuration; }
  // Whether a seek can land at a time of the file (the first frame can always be reached).
  bool CanSeek() const { return FFormat != nullptr; }

  // The next frame in order into Frame; false at the end of the stream, and when the reads
  // bring no frame within their bound. Damaged packets are skipped.
  bool Next(AVFrame& Frame);
  // Seconds of a frame from the first frame of the file.
  double SecondsOf(const AVFrame& Frame);
  // Back to the first frame, which Next gives again; false when the file cannot be read again.
  bool Rewind();
  // To the key frame at or before Seconds, the decoder emptied; false when the file cannot seek.
  bool SeekNear(double Seconds);
  // Frame into Image (Width x Height 0xAARRGGBB); false when it cannot be converted.
  bool Convert(const AVFrame& Frame, std::vector<uint32_t>& Image);

private:
  void Open();
  bool Read(AVFrame& Frame, const TReadBound& Bound);
  bool SeekToStart();
  int64_t StampOf(const AVFrame& Frame) const;
  bool IsAvi() const;
  // Arms the deadlines of FFmpeg's reads Bound from now.
  void Arm(const TReadBound& Bound);
  static int Interrupted(void* Self);

  std::string FFileName;
  ffmpeg::TLogRoute& FRoute;
  std::unique_ptr<AVFormatContext, TFormatFree> FFormat;
  std::unique_ptr<AVCodecContext, TCodecFree> FCodec;
  std::unique_ptr<AVPacket, TPacketFree> FPacket{av_packet_alloc()};
  PFrame FFirst{av_frame_alloc()};  // a frame decoded ahead, which Next gives first
  bool FHaveFirst = false;
  std::unique_ptr<SwsContext, TScaleFree> FScale;
  int FScaleFormat = -1, FScaleWidth = 0, FScaleHeight = 0, FScaleRange = -1, FScaleMatrix = -1;
  int FStreamIndex = -1;
  int FWidth = 0, FHeight = 0;
  double FFrameDuration = 0.04;
  double FThreadDeadline = 0, FDeadline = 0;  // processor time of the thread, steady time
  bool FDraining = false;               // read to its end; the decoder gives what it still holds
  bool FCountFrames = false;            // frame times by count, not by time stamp
  int64_t FOrigin = AV_NOPTS_VALUE;     // time stamp of the first frame
  int64_t FFirstPosition = -1;          // where the first frame's packet lies in the file
  double FLastTime = -1;                // time of the last frame, for frames without a time stamp
};

}  // namespace zelvo::video
