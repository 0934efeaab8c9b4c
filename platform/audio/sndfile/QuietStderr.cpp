/*
 * Runs a call with descriptor 2 pointed at a process-wide in-memory file and returns what landed
 * there. CaptureLock lets one capture run at a time. A Redirect swaps the descriptor and puts the
 * old one back when it leaves scope, and Drain then reads the sink from its start and empties it
 * for the next capture. When no sink can be made or dup2 fails, the call runs with standard error
 * untouched and an empty string comes back.
 */
#include "platform/audio/sndfile/QuietStderr.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace zelvo::audio {

namespace {

std::mutex CaptureLock;
int Sink = -1;  // kept open for the process, emptied after each capture

class Redirect {
public:
  Redirect() {
    // Buffered stdio text written before the capture is flushed first, so it still reaches the
    // real stream rather than the sink.
    std::fflush(stderr);
    if (Sink < 0) Sink = memfd_create("zelvo-stderr", MFD_CLOEXEC);
    if (Sink >= 0) FSaved = dup(STDERR_FILENO);
    if (FSaved >= 0 && dup2(Sink, STDERR_FILENO) < 0) {
      close(FSaved);
      FSaved = -1;
    }
  }
  ~Redirect() {
    if (FSaved < 0) return;
    std::fflush(stderr);
    dup2(FSaved, STDERR_FILENO);
    close(FSaved);
  }
  bool Active() const { return FSaved >= 0; }

private:
  int FSaved = -1;
};

std::string Drain() {
  std::string Text;
  const off_t Size = lseek(Sink, 0, SEEK_CUR);
  if (Size > 0) {
    // The sink's write offset is how much was written; at most 64 KiB of it is kept.
    Text.resize(static_cast<size_t>(std::min<off_t>(Size, 64 * 1024)));
    const ssize_t Got = pread(Sink, Text.data(), Text.size(), 0);
    Text.resize(Got > 0 ? static_cast<size_t>(Got) : 0);
  }
  if (ftruncate(Sink, 0) == 0) lseek(Sink, 0, SEEK_SET);
  return Text;
}

}  // namespace

std::string CaptureStderr(const std::function<void()>& Call) {
  std::lock_guard G(CaptureLock);
  bool Captured = false;
  try {
    Redirect R;
    Captured = R.Active();
    Call();
  } catch (...) {
    if (Captured) Drain();
    throw;
  }
  return Captured ? Drain() : std::string();
}

}  // namespace zelvo::audio
