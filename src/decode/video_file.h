#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include <gdkmm/pixbuf.h>

// The containers clips come in, told by their first bytes, never by name.
enum class VideoContainer { QuickTime, MpegTs, Avi, Matroska };

// A clip's first bytes (a few kilobytes are enough) as one of the
// containers above; empty for anything else.
std::optional<VideoContainer> video_container(const unsigned char* data, std::size_t size);

// What a clip's container says of it, and a frame about a tenth in.
struct VideoFile {
  int width = 0, height = 0;  // as shown: a phone's upright clip is taller than wide
  double seconds = 0;         // its duration; 0 when the container does not say
  // The capture time as a wall clock read it, "2024:07:04 10:00:00":
  // Apple's creation date as it states it, else the container's UTC time
  // in this machine's zone. zone is Apple's offset, "+02:00", when given.
  std::string date, zone;
  std::string make, model;
  std::string content_identifier;  // a Live Photo's, shared with its still
  Glib::RefPtr<Gdk::Pixbuf> frame;  // fits a square of side box; empty when not had in time
  bool out_of_time = false;  // the budget ended before a frame was had
};

// Opens the clip with the demuxer of its container alone (never probed
// across every format FFmpeg knows, so no playlist or link opens anything
// else) and reads it for at most budget. Without want_frame, or when the
// budget ends first, frame stays empty. Empty when the container cannot be
// opened in time.
std::optional<VideoFile> read_video(const std::string& path, VideoContainer container, int box, bool want_frame,
                                    std::chrono::milliseconds budget = std::chrono::milliseconds(2000));

// The frame with a film strip down its left edge, so a clip tells itself
// from a photo at a glance; a new pixbuf, the frame is left as it was.
Glib::RefPtr<Gdk::Pixbuf> with_film_mark(const Glib::RefPtr<Gdk::Pixbuf>& frame);

// What a clip shows when no frame could be had: a plain film icon, 16:9 in
// a square of side box.
Glib::RefPtr<Gdk::Pixbuf> film_icon(int box);

// "0:42", "12:05", "1:02:03".
std::string duration_text(double seconds);
