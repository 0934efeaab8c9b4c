#pragma once
// libsndfile's MPEG decoder writes its complaints to the standard error stream, and neither library
// offers a way to take them: while it runs, the stream goes to a file of our own instead.
#include <functional>
#include <string>

namespace zelvo::audio {

// Runs Call with the process's standard error sent aside; returns what was written meanwhile (other
// threads' writes of that moment included).
std::string CaptureStderr(const std::function<void()>& Call);

}  // namespace zelvo::audio
