/*
 * Draws each camera's shots as ticks on a shared time axis and turns wheel, key and pointer input
 * into zooming, panning and picking. Shots stay in their camera's own time, in ascending order;
 * the offset is asked for at each use and added, so a changed offset needs no rebuilt strips. The
 * view is the range view_first to view_last in milliseconds, which x_of and key_at translate to
 * and from pixels for both drawing and hit testing. whole_shoot records whether that range still
 * follows the shots or was set by hand.
 */
#include "render/timeline_drawing.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <gtkmm/tooltip.h>

#include "metadata/capture_time.h"
#include "names/display_text.h"
#include "names/i18n.h"

namespace {

constexpr int names_width = 170;  // the column of the cameras' names
// on_draw places the strips with this height and margin, and tick_at divides by the same two to
// find the row, so a layout change must reach both.
constexpr int strip_height = 28;
constexpr int axis_height = 24;
constexpr int margin = 8;
constexpr long long shortest_view = 10 * 1000;  // ten seconds across

// One colour a camera, told apart without red and green alone.
constexpr double palette[][3] = {{0.12, 0.47, 0.71}, {0.89, 0.47, 0.10}, {0.17, 0.63, 0.17},
                                 {0.58, 0.40, 0.74}, {0.55, 0.34, 0.29}, {0.09, 0.75, 0.81}};

// The axis's step: the first of these that leaves room for its labels.
constexpr long long steps[] = {1000,     5000,     10000,    30000,    60000,     300000,    600000,   900000,
                               1800000,  3600000,  7200000,  10800000, 21600000,  43200000,  86400000, 172800000,
                               604800000};

}  // namespace

TimelineDrawing::TimelineDrawing() {
  // A drawing area takes no keyboard focus by default, and without it the zoom and pan keys would
  // not arrive.
  set_can_focus(true);
  // GTK emits query-tooltip only for a widget that has this set.
  set_has_tooltip(true);
  // Before the default handler, which would show the widget's own text.
  signal_query_tooltip().connect(sigc::mem_fun(*this, &TimelineDrawing::on_tooltip), false);
  add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::KEY_PRESS_MASK);
  set_size_request(-1, axis_height + 2 * margin + strip_height);
  get_accessible()->set_name(_("Timeline"));
}

void TimelineDrawing::show(std::vector<TimelineStrip> strips, std::function<long long(std::uint32_t)> offsets) {
  shown = std::move(strips);
  offset_ms = std::move(offsets);
  // Marks are indices into the strips just replaced, so they would point at other shots.
  marked.clear();
  set_size_request(-1, axis_height + 2 * margin + strip_height * static_cast<int>(std::max<std::size_t>(1, shown.size())));
  // Comes last because it reads both the new strips and the new offsets.
  zoom_to_shoot();
}

// Does no bounds check: t must name an existing strip and shot.
long long TimelineDrawing::corrected(const Tick& t) const {
  const TimelineStrip& s = shown[t.first];
  return s.shots[t.second] + offset_of(s.camera);
}

void TimelineDrawing::zoom_to_shoot() {
  long long first = LLONG_MAX, last = LLONG_MIN;
  // The shots are sorted, so the first and last of each strip are enough to find the ends.
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i].shots.empty()) continue;
    first = std::min(first, corrected({i, 0}));
    last = std::max(last, corrected({i, shown[i].shots.size() - 1}));
  }
  // Without a single shot, first is still LLONG_MAX and last LLONG_MIN; both become 0, and the
  // padding below makes the view -5000 to 5000.
  if (first > last) first = last = 0;
  // A fortieth of the shoot on each side, but at least five seconds: an hour gets 90 seconds, and
  // a lone shot still gets a view ten seconds wide instead of an empty range.
  const long long pad = std::max<long long>((last - first) / 40, shortest_view / 2);
  view_first = first - pad;
  view_last = last + pad;
  whole_shoot = true;
  describe();
  queue_draw();
}

void TimelineDrawing::offsets_changed() {
  // A view zoomed or panned by hand keeps its range, and the ticks move within it.
  if (whole_shoot) zoom_to_shoot();
  describe();
  queue_draw();
}

void TimelineDrawing::mark(std::vector<Tick> ticks) {
  marked = std::move(ticks);
  queue_draw();
}

std::string TimelineDrawing::reading() const {
  std::string text;
  for (const TimelineStrip& s : shown) {
    if (!text.empty()) text += "; ";
    text += strip_reading(s, offset_of(s.camera));
  }
  return text;
}

void TimelineDrawing::describe() { get_accessible()->set_description(reading()); }

// With a width of 978 the strip runs from 170 to 970, so in a view of 0 to 10000 the key 2500
// lands at 370. The lower bounds on right and on the span keep the division from zero before the
// widget has a size. Keys outside the view give positions outside the strip.
double TimelineDrawing::x_of(long long key) const {
  const double left = names_width, right = std::max(left + 1, double(get_allocated_width() - margin));
  return left + (right - left) * double(key - view_first) / double(std::max(1LL, view_last - view_first));
}

// The inverse of x_of, with the same edges: 370 gives 2500 again in that example. Both must change
// together, or the pointer would find other ticks than those drawn.
long long TimelineDrawing::key_at(double x) const {
  const double left = names_width, right = std::max(left + 1, double(get_allocated_width() - margin));
  return view_first + static_cast<long long>((x - left) / (right - left) * double(view_last - view_first));
}

std::optional<TimelineDrawing::Tick> TimelineDrawing::tick_at(double x, double y) const {
  // Floor, since a plain cast rounds towards zero: y = 5 gives -0.1, which must become row -1 and
  // not the first strip.
  const int row = static_cast<int>(std::floor((y - margin) / strip_height));
  if (row < 0 || static_cast<std::size_t>(row) >= shown.size() || x < names_width) return std::nullopt;
  const TimelineStrip& s = shown[static_cast<std::size_t>(row)];
  const long long offset = offset_of(s.camera);
  // Takes the offset off the pointer's time once, so that the search can run on the sorted,
  // uncorrected shots.
  const long long at = key_at(x) - offset;
  const auto it = std::lower_bound(s.shots.begin(), s.shots.end(), at);
  std::optional<Tick> best;
  double nearest = 4;  // pixels the pointer may miss a tick by
  // The nearest shot is either the first one not before the pointer's time or the one ahead of it,
  // so at most two are measured. The loop also covers a pointer before the first shot or past the
  // last, and an empty strip. On equal distance the later shot wins.
  for (auto c = it == s.shots.begin() ? it : it - 1; c != s.shots.end() && c <= it; ++c) {
    const double d = std::abs(x_of(*c + offset) - x);
    if (d <= nearest) {
      nearest = d;
      best = Tick{static_cast<std::size_t>(row), static_cast<std::size_t>(c - s.shots.begin())};
    }
  }
  return best;
}

bool TimelineDrawing::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int width = get_allocated_width(), height = get_allocated_height();
  auto style = get_style_context();
  style->render_background(cr, 0, 0, width, height);
  const Gdk::RGBA fg = style->get_color(get_state_flags());
  const double right = width - margin;
  // The strips: a name, a band, a tick per shot at its corrected time.
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const TimelineStrip& s = shown[i];
    const double top = margin + strip_height * double(i);
    // The colours repeat after the sixth: camera 6 is drawn like camera 0.
    const double* colour = palette[s.camera % (sizeof palette / sizeof palette[0])];
    auto layout = create_pango_layout(display_text(s.name));
    layout->set_width(static_cast<int>((names_width - 2 * margin) * PANGO_SCALE));
    layout->set_ellipsize(Pango::ELLIPSIZE_END);
    int lw = 0, lh = 0;
    layout->get_pixel_size(lw, lh);
    cr->set_source_rgba(fg.get_red(), fg.get_green(), fg.get_blue(), 1);
    cr->move_to(margin, top + (strip_height - lh) / 2.0);
    layout->show_in_cairo_context(cr);
    cr->set_source_rgba(colour[0], colour[1], colour[2], 0.12);
    cr->rectangle(names_width, top + 3, right - names_width, strip_height - 6);
    cr->fill();
    cr->set_source_rgb(colour[0], colour[1], colour[2]);
    cr->set_line_width(1);
    const long long offset = offset_of(s.camera);
    // Only shots within the view are walked. The bounds are moved into the camera's own time, as
    // the shots are stored without the offset.
    const auto from = std::lower_bound(s.shots.begin(), s.shots.end(), view_first - offset);
    const auto to = std::upper_bound(s.shots.begin(), s.shots.end(), view_last - offset);
    double last_x = -1;
    for (auto it = from; it != to; ++it) {
      // A line one pixel wide is sharp when centred on a half pixel. Rounding first also makes the
      // comparison with last_x exact.
      const double x = std::round(x_of(*it + offset)) + 0.5;
      if (x == last_x) continue;  // a burst at this zoom is one dense tick
      cr->move_to(x, top + 5);
      cr->line_to(x, top + strip_height - 5);
      last_x = x;
    }
    cr->stroke();
  }
  // The ticks picked, over the rest.
  for (const Tick& t : marked) {
    // Marks come from the caller and are not checked in mark, so those that name no shot are
    // passed over here.
    if (t.first >= shown.size() || t.second >= shown[t.first].shots.size()) continue;
    const double x = std::round(x_of(corrected(t))) + 0.5, top = margin + strip_height * double(t.first);
    cr->set_source_rgba(fg.get_red(), fg.get_green(), fg.get_blue(), 1);
    cr->set_line_width(3);
    cr->move_to(x, top);
    cr->line_to(x, top + strip_height);
    cr->stroke();
  }
  // The axis: a line and times at a round step.
  const double axis = margin + strip_height * double(std::max<std::size_t>(1, shown.size())) + 2;
  cr->set_source_rgba(fg.get_red(), fg.get_green(), fg.get_blue(), 0.6);
  cr->set_line_width(1);
  cr->move_to(names_width, axis + 0.5);
  cr->line_to(right, axis + 0.5);
  cr->stroke();
  const long long span = std::max(1LL, view_last - view_first);
  const double room = right - names_width;
  long long step = steps[sizeof steps / sizeof steps[0] - 1];
  // Takes the finest step that keeps labels 90 pixels apart, or the longest if none does. With 800
  // pixels for an hour, five minutes gives 67 and ten minutes 133, so ten is used.
  for (const long long s : steps)
    if (room / (double(span) / double(s)) >= 90) {
      step = s;
      break;
    }
  const bool days = capture_day(view_first) != capture_day(view_last);
  // Starts at the next multiple of the step after the view's start: 12500 with a step of 5000
  // gives 15000, so the marks stay on round times while panning.
  for (long long t = (view_first / step + 1) * step; t < view_last; t += step) {
    const double x = std::round(x_of(t)) + 0.5;
    cr->move_to(x, axis);
    cr->line_to(x, axis + 4);
    cr->stroke();
    auto label = create_pango_layout(timeline_time(t, days && step >= 3600000, step < 60000));
    int lw = 0, lh = 0;
    label->get_pixel_size(lw, lh);
    // A label that would run into the names or past the edge is left out; its mark on the axis
    // stays.
    if (x - lw / 2.0 < names_width || x + lw / 2.0 > width) continue;
    cr->move_to(x - lw / 2.0, axis + 5);
    label->show_in_cairo_context(cr);
  }
  if (has_focus()) style->render_focus(cr, 1, 1, width - 2, height - 2);
  return true;
}

void TimelineDrawing::zoom(double factor, double x) {
  const long long at = key_at(std::clamp(x, double(names_width), double(get_allocated_width() - margin)));
  const double span = std::max(double(shortest_view), double(view_last - view_first) * factor);
  const double share = double(at - view_first) / double(std::max(1LL, view_last - view_first));
  // Keeps the time under x where it is by giving it the same share of the new span. Halving a view
  // of 0 to 40000 about 10000, a quarter in, gives 5000 to 25000. At the shortest span, zooming in
  // further changes nothing.
  view_first = at - static_cast<long long>(span * share);
  view_last = view_first + static_cast<long long>(span);
  whole_shoot = false;
  queue_draw();
}

bool TimelineDrawing::on_scroll_event(GdkEventScroll* event) {
  double dy = 0;
  if (event->direction == GDK_SCROLL_UP) dy = -1;
  else if (event->direction == GDK_SCROLL_DOWN) dy = 1;
  else if (event->direction == GDK_SCROLL_SMOOTH) dy = event->delta_y;
  // Sideways scrolling is left unhandled, so that a parent may use it.
  if (dy == 0) return false;
  // A power makes steps add up: scrolling up by one multiplies the span by 0.8, and two smooth
  // events of a half do the same as one whole.
  zoom(std::pow(1.25, dy), event->x);
  return true;
}

bool TimelineDrawing::on_button_press_event(GdkEventButton* event) {
  grab_focus();
  // A double click also sends a GDK_2BUTTON_PRESS, which must not pick once more.
  if (event->type != GDK_BUTTON_PRESS || event->button != 1) return false;
  if (const auto tick = tick_at(event->x, event->y)) picked.emit(*tick);
  return true;
}

bool TimelineDrawing::on_key_press_event(GdkEventKey* event) {
  const double middle = (names_width + get_allocated_width() - margin) / 2.0;
  // A fifth of the view; both ends move by it, so the span stays the same.
  const long long pan = (view_last - view_first) / 5;
  switch (event->keyval) {
    case GDK_KEY_plus: case GDK_KEY_KP_Add: case GDK_KEY_equal: zoom(0.5, middle); return true;
    case GDK_KEY_minus: case GDK_KEY_KP_Subtract: zoom(2, middle); return true;
    case GDK_KEY_0: case GDK_KEY_KP_0: zoom_to_shoot(); return true;
    case GDK_KEY_Left: view_first -= pan; view_last -= pan; whole_shoot = false; queue_draw(); return true;
    case GDK_KEY_Right: view_first += pan; view_last += pan; whole_shoot = false; queue_draw(); return true;
    default: return Gtk::DrawingArea::on_key_press_event(event);
  }
}

bool TimelineDrawing::on_tooltip(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
  // A tooltip asked for from the keyboard has no pointer position to look up.
  if (keyboard) return false;
  const auto tick = tick_at(x, y);
  if (!tick) return false;
  const TimelineStrip& s = shown[tick->first];
  // Relies on photos running parallel to shots, as the index found among the shots is used for
  // both.
  tooltip->set_text(display_text(s.photos[tick->second]) + "\n" + s.name + ", " +
                    timeline_time(corrected(*tick), true, true));
  return true;
}
