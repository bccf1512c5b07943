/*
 * Groups photos into one strip per camera and puts strips and times into words. timeline_of fills
 * the strips in list order, sorts each by time and drops the empty ones; strip_reading relies on
 * that order to take the first and last shot from the ends. Shots stay as the camera's clock wrote
 * them, and the offset is added only when a strip is read out.
 */
#include "clocks/timeline.h"

#include <algorithm>
#include <numeric>

#include <glib.h>

#include "metadata/capture_time.h"
#include "names/i18n.h"

std::vector<TimelineStrip> timeline_of(const PhotoList& photos, const CameraClocks& clocks) {
  const std::vector<std::string> names = camera_names(clocks.cameras());
  std::vector<TimelineStrip> strips(names.size());
  for (std::size_t i = 0; i < strips.size(); ++i) {
    strips[i].camera = static_cast<std::uint32_t>(i);
    strips[i].name = names[i];
  }
  for (const Photo& photo : photos) {
    // An index beyond the known cameras has no strip, so the photo is left out.
    if (photo.camera_index >= strips.size()) continue;
    TimelineStrip& s = strips[photo.camera_index];
    s.shots.push_back(photo.shot);
    s.photos.push_back(photo.filename);
  }
  for (TimelineStrip& s : strips) {
    // Positions are sorted rather than the shots, so that times and file names can follow the same
    // order; the stable sort keeps photos of equal time in list order.
    std::vector<std::size_t> by_time(s.shots.size());
    std::iota(by_time.begin(), by_time.end(), 0);
    std::stable_sort(by_time.begin(), by_time.end(), [&](std::size_t a, std::size_t b) { return s.shots[a] < s.shots[b]; });
    std::vector<long long> shots;
    std::vector<std::string> names_in_order;
    shots.reserve(by_time.size());
    names_in_order.reserve(by_time.size());
    for (const std::size_t i : by_time) {
      shots.push_back(s.shots[i]);
      names_in_order.push_back(std::move(s.photos[i]));
    }
    s.shots.swap(shots);
    s.photos.swap(names_in_order);
  }
  // Left until last, since up to here a strip's position is its camera's index; the camera field
  // keeps that index afterwards.
  strips.erase(std::remove_if(strips.begin(), strips.end(), [](const TimelineStrip& s) { return s.shots.empty(); }),
               strips.end());
  return strips;
}

std::string timeline_time(long long key, bool with_date, bool with_seconds) {
  const CivilTime t = civil_from_key(key);
  // The wall clock as written: taken as UTC, no zone moves it.
  GDateTime* time = g_date_time_new_utc(t.year, t.month, t.day, t.hour, t.minute, t.second);
  if (!time) return {};
  // TRANSLATORS: times on the cameras' timeline, g_date_time_format() formats.
  const char* format = with_date && with_seconds ? _("%-d %b %Y %H:%M:%S")
                       : with_date               ? _("%-d %b %H:%M")
                       : with_seconds            ? _("%H:%M:%S")
                                                 : _("%H:%M");
  gchar* text = g_date_time_format(time, format);
  g_date_time_unref(time);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

std::string strip_reading(const TimelineStrip& strip, long long offset_ms) {
  if (strip.shots.empty()) return strip.name;
  const long long first = strip.shots.front() + offset_ms, last = strip.shots.back() + offset_ms;
  // Compared after the offset is added, since the offset can carry a shot over midnight.
  const bool days = capture_day(first) != capture_day(last);
  const unsigned long n = strip.shots.size();
  // TRANSLATORS: a camera's strip on the timeline, read out: its name, its count of photos, its first and last time.
  return fill(ngettext("%1: %2 photo, %3 to %4", "%1: %2 photos, %3 to %4", n),
              {strip.name, std::to_string(n), timeline_time(first, days), timeline_time(last, days)});
}
