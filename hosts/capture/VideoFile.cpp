#include "hosts/capture/VideoFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstring>

namespace endscreen {

namespace {

constexpr int kIoBufferBytes = 1 << 16;

bool EndsWith(const std::string& text, const char* end) {
  const size_t n = std::strlen(end);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[text.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != end[i]) return false;
  }
  return true;
}

std::string AvError(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

uint32_t ReadBig32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 |
         static_cast<uint32_t>(at[2]) << 8 | at[3];
}

void WriteBig(uint8_t* at, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, value >>= 8) at[i] = static_cast<uint8_t>(value);
}

// The boxes of an MP4 header between begin and end: calls found(type, box start, box end) for
// each, and goes into the boxes that hold others.
template <typename Found>
void EachBox(uint8_t* begin, uint8_t* end, Found&& found) {
  while (end - begin >= 8) {
    const uint32_t size = ReadBig32(begin);
    if (size < 8 || size > static_cast<uint64_t>(end - begin)) return;
    const std::string type(reinterpret_cast<const char*>(begin + 4), 4);
    found(type, begin, begin + size);
    if (type == "moov" || type == "trak" || type == "mdia") EachBox(begin + 8, begin + size, found);
    begin += size;
  }
}

}  // namespace

bool VideoWriter::KnowsExtension(const std::string& path) {
  return EndsWith(path, ".webm") || EndsWith(path, ".mp4");
}

int VideoWriter::MaxCrf(const std::string& path) { return EndsWith(path, ".webm") ? 63 : 51; }

int VideoWriter::DefaultCrf(const std::string& path, bool full_chroma) {
  if (EndsWith(path, ".webm")) return 24;
  return full_chroma ? 12 : 14;
}

void VideoWriter::FillInDurations() {
  // A fragmented MP4's header is written before any frame, with every duration 0; players then
  // learn the length only as they read. The frame count is known before the first frame, so the
  // movie's, the track's and the media's durations are written where they stand, each in its own
  // time scale. The header keeps its size: the index at the end still points at its fragments.
  uint32_t movie_scale = 0;
  EachBox(header_.data(), header_.data() + header_.size(),
          [&](const std::string& type, uint8_t* box, uint8_t* end) {
            const bool long_form = end - box > 8 && box[8] == 1;
            auto duration_in = [&](uint64_t scale) {
              return (static_cast<uint64_t>(expected_frames_) * scale + kDisplayHz / 2) /
                     kDisplayHz;
            };
            if (type == "mvhd" && end - box >= 40) {
              movie_scale = ReadBig32(box + (long_form ? 28 : 20));
              WriteBig(box + (long_form ? 32 : 24), duration_in(movie_scale), long_form ? 8 : 4);
            } else if (type == "tkhd" && end - box >= 44 && movie_scale != 0) {
              WriteBig(box + (long_form ? 36 : 28), duration_in(movie_scale), long_form ? 8 : 4);
            } else if (type == "mdhd" && end - box >= 40) {
              const uint32_t media_scale = ReadBig32(box + (long_form ? 28 : 20));
              WriteBig(box + (long_form ? 32 : 24), duration_in(media_scale), long_form ? 8 : 4);
            }
          });
}

VideoWriter::~VideoWriter() { Release(); }

void VideoWriter::Release() {
  sws_freeContext(convert_);
  convert_ = nullptr;
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&codec_);
  if (format_ != nullptr) {
    avformat_free_context(format_);
    format_ = nullptr;
  }
  if (io_ != nullptr) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  file_.Abandon();
}

bool VideoWriter::Fail(const std::string& what, int av_error) {
  // A failed write has its own reason, from the file; the libraries only pass on that it failed.
  if (!file_.Error().empty()) {
    error_ = file_.Error();
  } else {
    error_ = what + " " + path_;
    if (av_error != 0) error_ += ": " + AvError(av_error);
  }
  Release();
  return false;
}

int VideoWriter::WritePacket(void* opaque, uint8_t* bytes, int length) {
  auto* writer = static_cast<VideoWriter*>(opaque);
  if (writer->holding_header_) {
    writer->header_.insert(writer->header_.end(), bytes, bytes + length);
    return length;
  }
  return writer->file_.Write(bytes, static_cast<size_t>(length)) ? length : AVERROR(EIO);
}

int64_t VideoWriter::Seek(void* opaque, int64_t offset, int whence) {
  if ((whence & AVSEEK_SIZE) != 0) return -1;  // not known: the muxer does without
  auto* writer = static_cast<VideoWriter*>(opaque);
  if (writer->holding_header_) return AVERROR(ESPIPE);
  CheckedFile& file = writer->file_;
  return file.Seek(offset, whence & ~AVSEEK_FORCE);
}

bool VideoWriter::Open(const std::string& path, int width, int height,
                       const VideoSettings& settings) {
  Release();
  holding_header_ = false;
  header_.clear();
  expected_frames_ = settings.ExpectedFrames;
  path_ = path;
  error_.clear();
  width_ = width;
  height_ = height;
  frames_ = 0;
  const bool webm = EndsWith(path, ".webm");
  if (!webm && !EndsWith(path, ".mp4")) {
    error_ = "cannot write " + path + ": a video file name ends in .webm or .mp4";
    return false;
  }
  // The libraries would otherwise report on standard error as they go; failures come back as
  // results, and the capture says what failed in one line.
  av_log_set_level(AV_LOG_ERROR);
  const AVCodec* codec = avcodec_find_encoder_by_name(webm ? "libvpx-vp9" : "libx264");
  if (codec == nullptr) {
    error_ = std::string("cannot write ") + path + ": this FFmpeg has no " +
             (webm ? "VP9" : "H.264") + " encoder";
    return false;
  }
  if (!file_.Open(path)) {
    error_ = file_.Error();
    return false;
  }
  int status = avformat_alloc_output_context2(&format_, nullptr, webm ? "webm" : "mp4", nullptr);
  if (status < 0) return Fail("cannot write", status);
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
  if (buffer == nullptr) return Fail("cannot write", AVERROR(ENOMEM));
  io_ = avio_alloc_context(buffer, kIoBufferBytes, 1, this, nullptr, &VideoWriter::WritePacket,
                           &VideoWriter::Seek);
  if (io_ == nullptr) {
    av_free(buffer);
    return Fail("cannot write", AVERROR(ENOMEM));
  }
  // A pipe or a terminal cannot go back: the muxers then write what needs no going back.
  io_->seekable = file_.Seekable() ? AVIO_SEEKABLE_NORMAL : 0;
  format_->pb = io_;
  // Bit-exact: no random identifiers, no library versions, so that the same run gives the same
  // bytes every time.
  format_->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;

  codec_ = avcodec_alloc_context3(codec);
  if (codec_ == nullptr) return Fail("cannot write", AVERROR(ENOMEM));
  codec_->width = width;
  codec_->height = height;
  codec_->time_base = AVRational{1, kDisplayHz};
  codec_->framerate = AVRational{kDisplayHz, 1};
  codec_->gop_size = 2 * kDisplayHz;
  // BT.709 in the video range, tagged, so that players turn it back into the same colours.
  // Chroma halved both ways (4:2:0) unless asked for at full resolution: every player takes
  // 4:2:0, while 4:4:4 keeps the colour of every pixel, where the picture's colours change from
  // one pixel to the next, at the cost of profiles that many players lack.
  const AVPixelFormat pixel_format = settings.FullChroma ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
  codec_->pix_fmt = pixel_format;
  codec_->color_range = AVCOL_RANGE_MPEG;
  codec_->colorspace = AVCOL_SPC_BT709;
  codec_->color_primaries = AVCOL_PRI_BT709;
  codec_->color_trc = AVCOL_TRC_BT709;
  // A fixed number of threads, whatever the machine: the encoders' bytes depend on it.
  codec_->thread_count = 4;
  codec_->flags |= AV_CODEC_FLAG_BITEXACT;
  if ((format_->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
    codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  const std::string crf =
      std::to_string(settings.Crf >= 0 ? settings.Crf : DefaultCrf(path, settings.FullChroma));
  // No look-ahead in either encoder: each frame goes out as it comes, so that the encoder holds
  // a frame or two, not dozens (a capture's memory was three times the GIF's with it), for files
  // a few per cent larger.
  if (webm) {
    // Constant quality, high enough that the colours come back within a step or two, at the
    // encoder's real-time speed: its slower settings take ten times as long for a file a fifth
    // smaller.
    codec_->bit_rate = 0;
    av_opt_set(codec_->priv_data, "crf", crf.c_str(), 0);
    av_opt_set(codec_->priv_data, "deadline", "realtime", 0);
    av_opt_set(codec_->priv_data, "cpu-used", "8", 0);
    av_opt_set(codec_->priv_data, "lag-in-frames", "0", 0);
    // A thread for each of the two tile columns a frame this wide has, rows not shared out
    // among more: row threading took 12 MB more for a tenth of the time, and with it the bytes
    // would depend on the number of threads.
    codec_->thread_count = 2;
    av_opt_set(codec_->priv_data, "row-mt", "0", 0);
  } else {
    av_opt_set(codec_->priv_data, "preset", "fast", 0);
    av_opt_set(codec_->priv_data, "tune", "zerolatency", 0);  // no B-frames, no look-ahead
    av_opt_set(codec_->priv_data, "crf", crf.c_str(), 0);
    av_opt_set(codec_->priv_data, "profile", settings.FullChroma ? "high444" : "high", 0);
  }
  status = avcodec_open2(codec_, codec, nullptr);
  if (status < 0) return Fail("cannot encode", status);

  stream_ = avformat_new_stream(format_, nullptr);
  if (stream_ == nullptr) return Fail("cannot write", AVERROR(ENOMEM));
  stream_->time_base = codec_->time_base;
  stream_->avg_frame_rate = codec_->framerate;
  stream_->r_frame_rate = codec_->framerate;
  status = avcodec_parameters_from_context(stream_->codecpar, codec_);
  if (status < 0) return Fail("cannot write", status);
  AVDictionary* muxer_options = nullptr;
  if (!webm) {
    // Fragments of a key frame's group each, so that the muxer's index is written as it goes
    // rather than kept, a few bytes a frame, for the end of a run of any length.
    av_dict_set(&muxer_options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    holding_header_ = expected_frames_ > 0;
  }
  status = avformat_write_header(format_, &muxer_options);
  av_dict_free(&muxer_options);
  if (status < 0) return Fail("cannot write", status);
  if (holding_header_) {
    avio_flush(io_);
    holding_header_ = false;
    FillInDurations();
    if (!file_.Write(header_.data(), header_.size())) return Fail("cannot write", 0);
    header_ = {};
  }

  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (frame_ == nullptr || packet_ == nullptr) return Fail("cannot write", AVERROR(ENOMEM));
  frame_->format = codec_->pix_fmt;
  frame_->width = width;
  frame_->height = height;
  frame_->color_range = codec_->color_range;
  frame_->colorspace = codec_->colorspace;
  frame_->color_primaries = codec_->color_primaries;
  frame_->color_trc = codec_->color_trc;
  status = av_frame_get_buffer(frame_, 0);
  if (status < 0) return Fail("cannot write", status);

  // Each pixel's own colour at 4:4:4; at 4:2:0 the average of each 2x2 square's.
  convert_ = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, pixel_format,
                            (settings.FullChroma ? SWS_POINT | SWS_FULL_CHR_H_INT : SWS_AREA) |
                                SWS_ACCURATE_RND | SWS_BITEXACT,
                            nullptr, nullptr, nullptr);
  if (convert_ == nullptr) return Fail("cannot convert colours for", 0);
  const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
  sws_setColorspaceDetails(convert_, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
  rgb_.assign(static_cast<size_t>(width) * height * 3, 0);
  return true;
}

bool VideoWriter::Drain(bool flushing) {
  while (true) {
    const int status = avcodec_receive_packet(codec_, packet_);
    if (status == AVERROR(EAGAIN) || (flushing && status == AVERROR_EOF)) return true;
    if (status < 0) return Fail("cannot encode", status);
    av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    const int written = av_interleaved_write_frame(format_, packet_);
    if (written < 0) return Fail("cannot write", written);
  }
}

bool VideoWriter::Fits(int width, int height) {
  if (codec_ == nullptr) {
    if (error_.empty()) error_ = "no video is open";
    return false;
  }
  if (width != width_ || height != height_) {
    error_ = "a frame of " + std::to_string(width) + "x" + std::to_string(height) +
             " does not fit the video's " + std::to_string(width_) + "x" + std::to_string(height_);
    return false;
  }
  return true;
}

bool VideoWriter::Add(const IndexedImage& image) {
  if (!Fits(image.Width, image.Height)) return false;
  for (size_t i = 0; i < image.Pixels.size(); ++i) {
    const Rgb colour = image.Colours[image.Pixels[i]];
    rgb_[3 * i] = colour.Red;
    rgb_[3 * i + 1] = colour.Green;
    rgb_[3 * i + 2] = colour.Blue;
  }
  return Encode();
}

bool VideoWriter::Add(const RgbImage& image) {
  if (!Fits(image.Width, image.Height)) return false;
  for (size_t i = 0; i < image.Pixels.size(); ++i) {
    rgb_[3 * i] = static_cast<uint8_t>(image.Pixels[i] >> 16);
    rgb_[3 * i + 1] = static_cast<uint8_t>(image.Pixels[i] >> 8);
    rgb_[3 * i + 2] = static_cast<uint8_t>(image.Pixels[i]);
  }
  return Encode();
}

// The picture in rgb_ as the next frame.
bool VideoWriter::Encode() {
  int status = av_frame_make_writable(frame_);
  if (status < 0) return Fail("cannot encode", status);
  const uint8_t* source[1] = {rgb_.data()};
  const int stride[1] = {3 * width_};
  sws_scale(convert_, source, stride, 0, height_, frame_->data, frame_->linesize);
  frame_->pts = static_cast<int64_t>(frames_);
  status = avcodec_send_frame(codec_, frame_);
  if (status < 0) return Fail("cannot encode", status);
  ++frames_;
  return Drain(false);
}

bool VideoWriter::Close() {
  if (codec_ == nullptr) {
    if (error_.empty()) error_ = "no video is open";
    return false;
  }
  const int status = avcodec_send_frame(codec_, nullptr);
  if (status < 0) return Fail("cannot encode", status);
  if (!Drain(true)) return false;
  const int ended = av_write_trailer(format_);
  if (ended < 0) return Fail("cannot write", ended);
  avio_flush(io_);
  if (io_->error < 0) return Fail("cannot write", io_->error);
  if (!file_.Commit()) {
    error_ = file_.Error();
    Release();
    return false;
  }
  Release();
  return true;
}

}  // namespace endscreen
