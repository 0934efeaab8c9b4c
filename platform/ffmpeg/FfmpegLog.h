#pragma once
// FFmpeg's messages routed to whoever reads a file through it. FFmpeg has one log callback for the
// whole process; this is the one place that sets it, for every layer that uses FFmpeg.
#include <functional>
#include <string>
#include <unordered_set>

namespace zelvo::ffmpeg {

// How much a message of FFmpeg matters.
enum class TLogLevel {
  Error,    // FFmpeg's panics, fatal errors and errors
  Warning,  // its warnings
  Info      // its notes; its verbose and debug output is dropped
};

// Receives one whole line (no line end, no control characters) and its level.
using TLogSink = std::function<void(TLogLevel Level, const std::string& Line)>;

// The messages of one file: each kind of message (the part of FFmpeg that gives it, its format
// text and level) reaches the sink once, however often FFmpeg repeats it, e.g. once a frame.
class TLogRoute {
public:
  explicit TLogRoute(TLogSink Sink) : FSink(std::move(Sink)) {}
  TLogRoute(const TLogRoute&) = delete;
  TLogRoute& operator=(const TLogRoute&) = delete;

  // One call of FFmpeg's log: Text formatted, Part the name of what logged it (may be empty). A
  // line that FFmpeg writes in pieces is taken whole, as the kind of its first piece.
  void Take(int AvLevel, const char* Format, const char* Part, const std::string& Text);

private:
  TLogSink FSink;
  std::unordered_set<std::string> FSeen;
  std::string FLine, FKind;  // a line begun but not ended yet
  int FLevel = 0;
};

// While it lives, FFmpeg's messages given on this thread go to Route (scopes nest). Messages given
// outside every scope go to the standard error stream as FFmpeg writes them by itself.
class TLogScope {
public:
  explicit TLogScope(TLogRoute& Route);
  ~TLogScope();
  TLogScope(const TLogScope&) = delete;
  TLogScope& operator=(const TLogScope&) = delete;

private:
  TLogRoute* FOuter;
};

}  // namespace zelvo::ffmpeg
