#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <gtkmm/drawingarea.h>

#include "clocks/timeline.h"

// The cameras' shots drawn on one time axis, a strip per camera and a tick
// per photo at its corrected time: a camera whose clock is off shows the
// same pattern of shots shifted against the others. The wheel zooms about
// the pointer (+, - and 0 from the keyboard), hovering a tick names its
// photo, and a click picks it. Assistive technology reads each strip in
// words.
class TimelineDrawing : public Gtk::DrawingArea {
public:
  using Tick = std::pair<std::size_t, std::size_t>;  // (strip, shot)

  TimelineDrawing();

  // The strips to draw; offset_ms gives a camera's offset as it is now.
  void show(std::vector<TimelineStrip> strips, std::function<long long(std::uint32_t)> offset_ms);
  const std::vector<TimelineStrip>& strips() const { return shown; }
  // A camera's offset now, in milliseconds.
  long long offset_of(std::uint32_t camera) const { return offset_ms ? offset_ms(camera) : 0; }
  // A camera's offset changed: the ticks move and the words follow; a view
  // of the whole shoot stays so.
  void offsets_changed();
  // Shows the whole shoot, from its first shot to its last.
  void zoom_to_shoot();
  // The ticks marked as picked, drawn apart.
  void mark(std::vector<Tick> ticks);
  // What a strip's words say now, as assistive technology reads them.
  std::string reading() const;

  sigc::signal<void(Tick)> picked;

protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_scroll_event(GdkEventScroll* event) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_key_press_event(GdkEventKey* event) override;

private:
  bool on_tooltip(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip);
  long long corrected(const Tick& t) const;
  double x_of(long long key) const;
  long long key_at(double x) const;
  std::optional<Tick> tick_at(double x, double y) const;
  // Zooms by factor about the time at x.
  void zoom(double factor, double x);
  void describe();

  std::vector<TimelineStrip> shown;
  std::function<long long(std::uint32_t)> offset_ms;
  std::vector<Tick> marked;
  long long view_first = 0, view_last = 1000;
  bool whole_shoot = true;  // the view shows the shoot from end to end, and follows it
};
