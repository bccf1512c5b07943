#include "decode/video_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "decode/thumbnail.h"

namespace {

// Far above any camera's or phone's clip (8K is 33 megapixels): past it a
// header that lies about its size would have the decoder take gigabytes.
constexpr std::int64_t max_video_pixels = std::int64_t{8192} * 8192;
// Packets read looking for the frame: a clip whose keyframes are all broken
// gives up here rather than reading gigabytes.
constexpr int max_packets = 3000;

bool box_type_is(const unsigned char* p, const char* type) { return std::memcmp(p, type, 4) == 0; }

// The brands of still images in the same box layout: a HEIC is no clip.
bool image_brand(const unsigned char* brand) {
  for (const char* b : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif", "avis"})
    if (box_type_is(brand, b)) return true;
  return false;
}

struct Deadline {
  std::chrono::steady_clock::time_point at;
  bool passed() const { return std::chrono::steady_clock::now() > at; }
};

int interrupted(void* opaque) { return static_cast<const Deadline*>(opaque)->passed() ? 1 : 0; }

struct FormatCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

std::string tag(const AVDictionary* metadata, const char* key) {
  const AVDictionaryEntry* e = av_dict_get(metadata, key, nullptr, 0);
  return e && e->value ? std::string(e->value) : std::string();
}

// "2024-07-04T10:00:00" into EXIF's form; false when it is no time.
bool parse_wall(const std::string& text, std::tm& t) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%*1[T ]%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6) return false;
  // Cameras without a set clock write zero, which QuickTime counts from 1904.
  if (y < 1971 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return false;
  t = {};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  return true;
}

std::string exif_time(const std::tm& t) {
  char text[80];
  std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

// Apple's "+0200", "+02:00" or "Z" after the seconds (and their fraction).
std::string apple_zone(const std::string& text) {
  std::size_t i = 19;
  if (i < text.size() && text[i] == '.')
    while (++i < text.size() && text[i] >= '0' && text[i] <= '9') {
    }
  if (i >= text.size()) return {};
  if (text[i] == 'Z') return "+00:00";
  int h = 0, m = 0;
  const char sign = text[i];
  if ((sign != '+' && sign != '-') ||
      (std::sscanf(text.c_str() + i + 1, "%2d:%2d", &h, &m) != 2 && std::sscanf(text.c_str() + i + 1, "%2d%2d", &h, &m) != 2))
    return {};
  char zone[8];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", sign, std::clamp(h, 0, 23), std::clamp(m, 0, 59));
  return zone;
}

void read_dates(const AVFormatContext& format, const AVStream* stream, VideoFile& video) {
  std::tm t{};
  const std::string apple = tag(format.metadata, "com.apple.quicktime.creationdate");
  if (parse_wall(apple, t)) {
    video.date = exif_time(t);
    video.zone = apple_zone(apple);
    return;
  }
  std::string utc = tag(format.metadata, "creation_time");
  if (utc.empty() && stream) utc = tag(stream->metadata, "creation_time");
  if (!parse_wall(utc, t)) return;
  const std::time_t when = timegm(&t);
  std::tm local{};
  if (localtime_r(&when, &local)) video.date = exif_time(local);
}

// A frame scaled to fit box, upright by the stream's display matrix.
Glib::RefPtr<Gdk::Pixbuf> frame_pixbuf(const AVFrame& frame, int shown_w, int shown_h, int rotation, int box) {
  const bool sideways = rotation == 90 || rotation == 270;
  const ThumbnailSize want = sideways ? thumbnail_size(shown_h, shown_w, box) : thumbnail_size(shown_w, shown_h, box);
  // The scale is made before the turn: swap back to the frame's own axes.
  const int w = sideways ? want.height : want.width, h = sideways ? want.width : want.height;
  if (w <= 0 || h <= 0 || frame.width <= 0 || frame.height <= 0) return {};
  SwsContext* sws = sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), w, h,
                                   AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!sws) return {};
  Glib::RefPtr<Gdk::Pixbuf> pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, w, h);
  std::uint8_t* out[4] = {pixbuf->get_pixels(), nullptr, nullptr, nullptr};
  int out_stride[4] = {pixbuf->get_rowstride(), 0, 0, 0};
  const int rows = sws_scale(sws, frame.data, frame.linesize, 0, frame.height, out, out_stride);
  sws_freeContext(sws);
  if (rows <= 0) return {};
  switch (rotation) {
    case 90: return pixbuf->rotate_simple(Gdk::PIXBUF_ROTATE_CLOCKWISE);
    case 180: return pixbuf->rotate_simple(Gdk::PIXBUF_ROTATE_UPSIDEDOWN);
    case 270: return pixbuf->rotate_simple(Gdk::PIXBUF_ROTATE_COUNTERCLOCKWISE);
    default: return pixbuf;
  }
}

// The clockwise turn that shows the stream upright: 0, 90, 180 or 270.
int stream_rotation(const AVStream& stream) {
  const auto* matrix =
      reinterpret_cast<const std::int32_t*>(av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
  if (!matrix) return 0;
  const double turn = -av_display_rotation_get(matrix);
  if (std::isnan(turn)) return 0;
  const int quarter = static_cast<int>(std::lround(turn / 90.0)) % 4;
  return ((quarter + 4) % 4) * 90;
}

// Decodes from the keyframe before target until a frame at or past it, or
// the last one had when the packets or the time run out.
std::unique_ptr<AVFrame, FrameFree> decode_frame(AVFormatContext& format, int index, AVCodecContext& codec,
                                                 std::int64_t target, const Deadline& deadline) {
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc()), best;
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  if (!frame || !packet) return {};
  // Frames no other frame refers to are not needed on the way to the target.
  codec.skip_frame = AVDISCARD_NONREF;
  bool flushing = false;
  for (int packets = 0; packets < max_packets && !deadline.passed(); ++packets) {
    if (!flushing) {
      const int read = av_read_frame(&format, packet.get());
      if (read < 0) {
        flushing = true;
        avcodec_send_packet(&codec, nullptr);
      } else if (packet->stream_index != index) {
        av_packet_unref(packet.get());
        continue;
      } else {
        const int sent = avcodec_send_packet(&codec, packet.get());
        av_packet_unref(packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN)) continue;
      }
    }
    for (;;) {
      const int got = avcodec_receive_frame(&codec, frame.get());
      if (got == AVERROR_EOF) return best;
      if (got < 0) break;
      const std::int64_t at = frame->best_effort_timestamp;
      best.reset(av_frame_clone(frame.get()));
      av_frame_unref(frame.get());
      if (at == AV_NOPTS_VALUE || at >= target) return best;
    }
    if (flushing) return best;  // drained: nothing more will come
  }
  return best;
}

}  // namespace

std::optional<VideoContainer> video_container(const unsigned char* p, std::size_t size) {
  if (size >= 4 && p[0] == 0x1a && p[1] == 0x45 && p[2] == 0xdf && p[3] == 0xa3) return VideoContainer::Matroska;
  if (size >= 12 && box_type_is(p, "RIFF") && box_type_is(p + 8, "AVI ")) return VideoContainer::Avi;
  // MPEG-TS packets of 188 bytes, or of 192 with a time before each (M2TS).
  for (std::size_t packet : {std::size_t{188}, std::size_t{192}}) {
    const std::size_t first = packet == 192 ? 4 : 0;
    if (size >= first + 2 * packet + 1 && p[first] == 0x47 && p[first + packet] == 0x47 &&
        p[first + 2 * packet] == 0x47)
      return VideoContainer::MpegTs;
  }
  if (size >= 12) {
    const unsigned char* type = p + 4;
    if (box_type_is(type, "ftyp")) {
      if (image_brand(p + 8)) return std::nullopt;
      return VideoContainer::QuickTime;
    }
    // Older QuickTime files start with their movie or a free box.
    for (const char* t : {"moov", "mdat", "wide", "free", "skip", "pnot"})
      if (box_type_is(type, t)) return VideoContainer::QuickTime;
  }
  return std::nullopt;
}

std::optional<VideoFile> read_video(const std::string& path, VideoContainer container, int box, bool want_frame,
                                    std::chrono::milliseconds budget) {
  static std::once_flag quiet;
  // A broken clip makes FFmpeg write a line for every packet it drops.
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  const Deadline deadline{std::chrono::steady_clock::now() + budget};
  const char* demuxer = container == VideoContainer::QuickTime ? "mov"
                        : container == VideoContainer::MpegTs  ? "mpegts"
                        : container == VideoContainer::Avi     ? "avi"
                                                               : "matroska";
  const AVInputFormat* input = av_find_input_format(demuxer);
  AVFormatContext* opened = avformat_alloc_context();
  if (!input || !opened) {
    avformat_free_context(opened);
    return std::nullopt;
  }
  opened->interrupt_callback = {interrupted, const_cast<Deadline*>(&deadline)};
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const int open = avformat_open_input(&opened, path.c_str(), input, &options);
  av_dict_free(&options);
  if (open < 0) return std::nullopt;  // the context is freed on failure
  std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
  const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  // Transport streams and AVI name their pictures' size only in the stream.
  if (index < 0 || format->streams[index]->codecpar->width <= 0 || format->duration == AV_NOPTS_VALUE) {
    format->max_analyze_duration = 2 * AV_TIME_BASE;
    avformat_find_stream_info(format.get(), nullptr);
  }
  const int best = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  AVStream* stream = best >= 0 ? format->streams[best] : nullptr;

  VideoFile video;
  read_dates(*format, stream, video);
  video.make = tag(format->metadata, "com.apple.quicktime.make");
  if (video.make.empty()) video.make = tag(format->metadata, "make");
  video.model = tag(format->metadata, "com.apple.quicktime.model");
  if (video.model.empty()) video.model = tag(format->metadata, "model");
  video.content_identifier = tag(format->metadata, "com.apple.quicktime.content.identifier");
  if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
    video.seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
  if (!stream) return video;

  const AVCodecParameters& par = *stream->codecpar;
  int rotation = stream_rotation(*stream);
  int shown_w = par.width, shown_h = par.height;
  if (par.sample_aspect_ratio.num > 0 && par.sample_aspect_ratio.den > 0)
    shown_w = static_cast<int>(av_rescale(shown_w, par.sample_aspect_ratio.num, par.sample_aspect_ratio.den));
  video.width = rotation == 90 || rotation == 270 ? shown_h : shown_w;
  video.height = rotation == 90 || rotation == 270 ? shown_w : shown_h;
  if (!want_frame || par.width <= 0 || par.height <= 0 ||
      std::int64_t{par.width} * par.height > max_video_pixels) {
    return video;
  }
  if (deadline.passed()) {
    video.out_of_time = true;
    return video;
  }

  const AVCodec* decoder = avcodec_find_decoder(par.codec_id);
  if (!decoder) return video;
  std::unique_ptr<AVCodecContext, CodecCloser> codec(avcodec_alloc_context3(decoder));
  if (!codec || avcodec_parameters_to_context(codec.get(), &par) < 0) return video;
  codec->thread_count = 1;  // the loader runs one file per thread already
  codec->max_pixels = max_video_pixels;
  if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return video;

  // About a tenth in: past a fade from black, and what a thumbnailer shows.
  const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  std::int64_t target = start;
  if (format->duration > 0) {
    target += av_rescale_q(format->duration / 10, AV_TIME_BASE_Q, stream->time_base);
    if (av_seek_frame(format.get(), best, target, AVSEEK_FLAG_BACKWARD) < 0) {
      av_seek_frame(format.get(), best, start, AVSEEK_FLAG_BACKWARD);
    }
  }
  const auto frame = decode_frame(*format, best, *codec, target, deadline);
  if (frame) video.frame = frame_pixbuf(*frame, shown_w, shown_h, rotation, box);
  video.out_of_time = !video.frame && deadline.passed();
  return video;
}

namespace {

void fill_rect(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf, int x0, int y0, int w, int h, int r, int g, int b, int keep) {
  const int n = pixbuf->get_n_channels(), stride = pixbuf->get_rowstride();
  const int x1 = std::min(pixbuf->get_width(), x0 + w), y1 = std::min(pixbuf->get_height(), y0 + h);
  guint8* pixels = pixbuf->get_pixels();
  for (int y = std::max(0, y0); y < y1; ++y) {
    guint8* p = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = std::max(0, x0); x < x1; ++x) {
      guint8* q = p + static_cast<std::ptrdiff_t>(x) * n;
      // keep of 256 parts of what was there, the rest the colour.
      q[0] = static_cast<guint8>((q[0] * keep + r * (256 - keep)) >> 8);
      q[1] = static_cast<guint8>((q[1] * keep + g * (256 - keep)) >> 8);
      q[2] = static_cast<guint8>((q[2] * keep + b * (256 - keep)) >> 8);
      if (n == 4) q[3] = 255;
    }
  }
}

// A strip of sprocket holes, as on a film, x0 to x0 + width.
void film_strip(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf, int x0, int width) {
  fill_rect(pixbuf, x0, 0, width, pixbuf->get_height(), 16, 16, 16, 48);
  const int hole = std::max(2, width / 2), step = std::max(4, width);
  for (int y = hole / 2; y + hole <= pixbuf->get_height(); y += step)
    fill_rect(pixbuf, x0 + (width - hole) / 2, y, hole, hole, 235, 235, 235, 0);
}

}  // namespace

Glib::RefPtr<Gdk::Pixbuf> with_film_mark(const Glib::RefPtr<Gdk::Pixbuf>& frame) {
  if (!frame) return {};
  Glib::RefPtr<Gdk::Pixbuf> marked = frame->copy();
  film_strip(marked, 0, std::clamp(std::min(marked->get_width(), marked->get_height()) / 10, 4, 14));
  return marked;
}

Glib::RefPtr<Gdk::Pixbuf> film_icon(int box) {
  const int w = std::max(16, box), h = std::max(9, box * 9 / 16);
  Glib::RefPtr<Gdk::Pixbuf> icon = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, w, h);
  icon->fill(0x505050ff);
  const int strip = std::clamp(w / 10, 4, 14);
  film_strip(icon, 0, strip);
  film_strip(icon, w - strip, strip);
  // A frame of the film, lighter, between the strips.
  fill_rect(icon, strip * 2, h / 5, w - strip * 4, h - 2 * (h / 5), 120, 120, 120, 0);
  return icon;
}

std::string duration_text(double seconds) {
  const long long s = seconds > 0 ? std::llround(seconds) : 0;
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  return text;
}
