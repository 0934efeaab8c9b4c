// FFmpeg's messages in a log scope: each kind once, at its level, whole lines; none outside it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/ffmpeg/FfmpegLog.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/version.h>
}

namespace zelvo::ffmpeg {
namespace {

using TLines = std::vector<std::pair<TLogLevel, std::string>>;

AVClass MakeClass() {
  AVClass Class{};
  Class.class_name = "demuxer";
  Class.item_name = av_default_item_name;
  Class.version = LIBAVUTIL_VERSION_INT;
  return Class;
}
const AVClass kDemuxer = MakeClass();
// What FFmpeg logs with: a structure whose first member points at its class.
struct TContext {
  const AVClass* Class = &kDemuxer;
} Context;

struct TCollected {
  TLines Lines;
  TLogRoute Route{[this](TLogLevel Level, const std::string& Line) { Lines.emplace_back(Level, Line); }};
};

TEST(FfmpegLog, EachKindOfMessageReachesTheRouteOnceAtItsLevel) {
  TCollected File;
  {
    TLogScope Scope(File.Route);
    for (int Frame = 0; Frame < 5; ++Frame) av_log(&Context, AV_LOG_WARNING, "frame %d is damaged\n", Frame);
    av_log(&Context, AV_LOG_ERROR, "Format %s is not on whitelist\n", "hls");
    av_log(nullptr, AV_LOG_INFO, "a note\n");
    av_log(&Context, AV_LOG_VERBOSE, "verbose\n");
    av_log(&Context, AV_LOG_DEBUG, "debug\n");
    // A line in pieces, with a control byte from the file.
    av_log(&Context, AV_LOG_WARNING, "title ");
    av_log(&Context, AV_LOG_WARNING, "%s\n", "a\x1b[2Jb");
    // The same text at another level is another kind.
    av_log(&Context, AV_LOG_ERROR, "frame %d is damaged\n", 9);
  }
  const TLines Expected = {{TLogLevel::Warning, "demuxer: frame 0 is damaged"},
                           {TLogLevel::Error, "demuxer: Format hls is not on whitelist"},
                           {TLogLevel::Info, "a note"},
                           {TLogLevel::Warning, "demuxer: title a?[2Jb"},
                           {TLogLevel::Error, "demuxer: frame 9 is damaged"}};
  EXPECT_EQ(File.Lines, Expected);
}

TEST(FfmpegLog, EachFileHasItsOwnRouteAndNothingOutsideAScopeReachesOne) {
  TCollected First, Second;
  av_log(&Context, AV_LOG_ERROR, "before any scope\n");
  {
    TLogScope Outer(First.Route);
    av_log(&Context, AV_LOG_ERROR, "broken\n");
    {
      TLogScope Inner(Second.Route);
      av_log(&Context, AV_LOG_ERROR, "broken\n");
    }
    av_log(&Context, AV_LOG_WARNING, "back in the first\n");
  }
  av_log(&Context, AV_LOG_ERROR, "after every scope\n");
  const TLines FirstExpected = {{TLogLevel::Error, "demuxer: broken"}, {TLogLevel::Warning, "demuxer: back in the first"}};
  const TLines SecondExpected = {{TLogLevel::Error, "demuxer: broken"}};
  EXPECT_EQ(First.Lines, FirstExpected);
  EXPECT_EQ(Second.Lines, SecondExpected);
}

}  // namespace
}  // namespace zelvo::ffmpeg
