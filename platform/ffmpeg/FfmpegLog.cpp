// FFmpeg's log callback: each message goes to the route of the scope open on its thread. FFmpeg
// calls it on the thread that called FFmpeg, as long as a decoder runs on one thread (the
// default); a message from another thread finds no scope and goes where FFmpeg would send it.
#include "platform/ffmpeg/FfmpegLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace zelvo::ffmpeg {
namespace {

thread_local TLogRoute* CurrentRoute = nullptr;

const char* PartOf(void* Context) {
  if (!Context) return "";
  const AVClass* Class = *static_cast<const AVClass**>(Context);
  const char* Name = Class && Class->item_name ? Class->item_name(Context) : nullptr;
  // A codec context that has no codec open yet calls itself "NULL".
  return Name && std::strcmp(Name, "NULL") != 0 ? Name : "";
}

void Callback(void* Context, int Level, const char* Format, va_list Arguments) {
  TLogRoute* Route = CurrentRoute;
  if (!Route) {
    av_log_default_callback(Context, Level, Format, Arguments);
    return;
  }
  // Formatting what would be dropped would cost every frame. Above its low byte a level can
  // carry a colour.
  Level &= 0xFF;
  if (Level > AV_LOG_INFO || !Format) return;
  char Text[1024];
  va_list Copy;
  va_copy(Copy, Arguments);
  std::vsnprintf(Text, sizeof Text, Format, Copy);
  va_end(Copy);
  Route->Take(Level, Format, PartOf(Context), Text);
}

void Install() {
  static std::once_flag Once;
  std::call_once(Once, [] { av_log_set_callback(Callback); });
}

TLogLevel LevelOf(int AvLevel) {
  if (AvLevel <= AV_LOG_ERROR) return TLogLevel::Error;
  return AvLevel <= AV_LOG_WARNING ? TLogLevel::Warning : TLogLevel::Info;
}

}  // namespace

void TLogRoute::Take(int AvLevel, const char* Format, const char* Part, const std::string& Text) {
  if (FLine.empty()) {
    FKind = std::string(Part) + '\n' + Format;
    FLevel = AvLevel;
    if (*Part) FLine = std::string(Part) + ": ";
  }
  FLine += Text;
  if (FLine.empty() || FLine.back() != '\n') return;
  std::string Line;
  Line.swap(FLine);
  while (!Line.empty() && (Line.back() == '\n' || Line.back() == ' ')) Line.pop_back();
  // Messages may quote what a file holds.
  for (char& C : Line)
    if (static_cast<unsigned char>(C) < 32 || C == 127) C = '?';
  if (Line.empty() || !FSeen.insert(FKind + '\n' + std::to_string(FLevel)).second) return;
  if (FSink) FSink(LevelOf(FLevel), Line);
}

TLogScope::TLogScope(TLogRoute& Route) : FOuter(CurrentRoute) {
  Install();
  CurrentRoute = &Route;
}

TLogScope::~TLogScope() { CurrentRoute = FOuter; }

}  // namespace zelvo::ffmpeg
