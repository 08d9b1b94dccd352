// The run as a video file: every frame the display showed, at exactly 70 frames a second, in
// colours that survive the encoder. WebM (VP9) or MP4 (H.264), picked by the file name's
// extension, through FFmpeg's libraries. Frames are encoded as they come; only the encoder's own
// state is kept.
#pragma once

#include <string>
#include <vector>

#include "hosts/capture/Capture.h"
#include "hosts/headless/CheckedFile.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace endscreen {

// How a video is encoded.
struct VideoSettings {
  // Chroma at full resolution (4:4:4) rather than halved both ways (4:2:0), which every player,
  // phone and site takes.
  bool FullChroma = false;
  // Constant quality: 0 (lossless) to 51 for H.264, 0 to 63 for VP9; -1 for the default.
  int Crf = -1;
  // The frames the video will hold, known before it starts: an MP4 carries the duration in its
  // header. 0 when not known.
  size_t ExpectedFrames = 0;
};

class VideoWriter {
 public:
  VideoWriter() = default;
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;
  ~VideoWriter();

  // True when path ends in a video extension this writer knows (.webm, .mp4).
  static bool KnowsExtension(const std::string& path);
  // The highest CRF the encoder for path takes.
  static int MaxCrf(const std::string& path);
  // The CRF used when none is given.
  static int DefaultCrf(const std::string& path, bool full_chroma);

  // Starts the file; width and height must be even.
  bool Open(const std::string& path, int width, int height, const VideoSettings& settings = {});
  // One frame, shown for 1/70 s.
  bool Add(const IndexedImage& image);
  bool Add(const RgbImage& image);
  // Drains the encoder, ends the file and gives it its name.
  bool Close();
  // Leaves the file unfinished and removes it.
  void Abandon() { Release(); }
  const std::string& Error() const { return error_; }
  size_t FramesAdded() const { return frames_; }

 private:
  bool Fail(const std::string& what, int av_error);
  bool Fits(int width, int height);
  bool Encode();
  bool Drain(bool flushing);
  void Release();
  static int WritePacket(void* opaque, uint8_t* bytes, int length);
  static int64_t Seek(void* opaque, int64_t offset, int whence);

  // The MP4's header, held back until its durations are filled in.
  void FillInDurations();

  CheckedFile file_;
  bool holding_header_ = false;
  std::vector<uint8_t> header_;
  size_t expected_frames_ = 0;
  std::string path_;
  std::string error_;
  AVFormatContext* format_ = nullptr;
  AVIOContext* io_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVStream* stream_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* convert_ = nullptr;
  std::vector<uint8_t> rgb_;  // the picture being encoded, 8-bit red, green, blue
  int width_ = 0;
  int height_ = 0;
  size_t frames_ = 0;
};

}  // namespace endscreen
