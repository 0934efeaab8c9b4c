#pragma once
// Video files decoded frame by frame into a 32-bit image, paced by a play clock: the stream that a
// video component copies its frames from.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelvo::video {

// A file that cannot be opened as a video.
class Error : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// How much a message about a video file matters.
enum class TLogLevel { Error, Warning, Info };
// Receives the messages of reading one file (each kind once), as one line without a line end.
using TVideoLog = std::function<void(TLogLevel Level, const std::string& Line)>;

// What an update brought.
enum class TUpdateResult {
  NewFrame,     // the image holds a newer frame
  NoNewFrame,   // the image still holds the frame due now
  EndOfStream,  // the play clock is past the last frame; the image keeps it
  NotRunning    // the stream is stopped; nothing changed
};

// One video stream of one file.
class TVideoStream {
public:
  virtual ~TVideoStream() = default;
  // Size of the image, fixed when the file is opened.
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Starts or stops the play clock; it goes on from where it stood.
  virtual void SetRunning(bool Running) = 0;
  // Whether the play clock runs.
  virtual bool Running() const = 0;
  // Seconds on the play clock since the start of the video.
  virtual double PlayTime() const = 0;
  // Brings the image to the latest frame due at the play time. Frames in between are decoded, not
  // converted; far behind the clock the stream seeks near the frame due instead. An update
  // decodes a few frames at most (the image then shows the last of them) and waits on the file a
  // short bound at most: a stream whose data yields no frame within it is at its end.
  virtual TUpdateResult Update() = 0;
  // Puts the play clock and the decoder back to the first frame; the image keeps the last frame.
  virtual void SeekToStart() = 0;
  // The current image: Width x Height pixels as 0xAARRGGBB (alpha 255), row 0 the top; black before
  // the first frame.
  virtual const std::vector<uint32_t>& Image() const = 0;
  // Replaces the time source of the play clock (steady seconds); tests drive it by hand.
  virtual void SetClock(std::function<double()> Clock) = 0;
};

// Opens the first video stream of an AVI or MPEG file (a path of this file system); the messages
// of reading it go to Log from then on. Raises Error when the file cannot be read, is of another
// kind, has no video stream that can be decoded or no frame that decodes.
std::unique_ptr<TVideoStream> OpenVideoFile(const std::string& FileName, TVideoLog Log = {});

}  // namespace zelvo::video
