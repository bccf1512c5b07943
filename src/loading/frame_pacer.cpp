#include "loading/frame_pacer.h"

#include <algorithm>

#include <glibmm/main.h>

MainLoopTimers::~MainLoopTimers() {
  for (auto& [id, connection] : pending) connection.disconnect();
}

std::uint64_t MainLoopTimers::after(std::chrono::microseconds wait, int priority, std::function<void()> run) {
  const std::uint64_t id = next++;
  const auto fire = [this, id, run = std::move(run)] {
    pending.erase(id);
    run();
    return false;
  };
  // Whole milliseconds, never short of the wait.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  pending[id] = ms <= 0 ? Glib::signal_idle().connect(fire, priority)
                        : Glib::signal_timeout().connect(fire, static_cast<unsigned>(ms), priority);
  return id;
}

void MainLoopTimers::cancel(std::uint64_t id) {
  const auto it = pending.find(id);
  if (it == pending.end()) return;
  it->second.disconnect();
  pending.erase(it);
}

namespace {

// After a frame that is due, before other work of the window's.
constexpr int drained_preview_priority = GDK_PRIORITY_REDRAW + 10;
// Just below the frame's own: a frame then due goes first.
constexpr int after_frame_priority = GDK_PRIORITY_REDRAW + 1;

}  // namespace

FramePacer::FramePacer(PacerTimers& t, std::function<std::int64_t()> clock, Work w)
    : timers(t), now(std::move(clock)), work(std::move(w)) {}

FramePacer::~FramePacer() {
  unwatch();
  timers.cancel(drain_timer);
  timers.cancel(preview_timer);
}

std::chrono::microseconds FramePacer::drain_interval(std::chrono::microseconds cost) {
  // Twice what the last drain took, so the main loop stays free at least
  // two thirds of the time while a large folder fills in; never less than
  // a frame or two.
  const auto twice = std::chrono::duration_cast<std::chrono::milliseconds>(2 * cost);
  return std::clamp(twice, std::chrono::milliseconds(30), std::chrono::milliseconds(1000));
}

void FramePacer::watch(GdkFrameClock* clock) {
  unwatch();
  // Held while watched: the clock may go before the window's unrealize
  // handlers run.
  watched_clock = clock;
  if (!watched_clock) return;
  g_object_ref(watched_clock);
  frame_watch = g_signal_connect(watched_clock, "after-paint", G_CALLBACK(&FramePacer::on_after_paint), this);
}

void FramePacer::unwatch() {
  if (watched_clock) {
    g_signal_handler_disconnect(watched_clock, frame_watch);
    g_object_unref(watched_clock);
  }
  watched_clock = nullptr;
  frame_watch = 0;
  frames = {};
}

void FramePacer::on_after_paint(GdkFrameClock* clock, gpointer self) {
  FrameTimes frame;
  frame.last_frame = gdk_frame_clock_get_frame_time(clock);
  frame.painted = g_get_monotonic_time();
  gint64 interval = 0;
  gdk_frame_clock_get_refresh_info(clock, frame.last_frame, &interval, nullptr);
  frame.interval = interval;
  static_cast<FramePacer*>(self)->frame_painted(frame);
}

void FramePacer::loader_woke() {
  if (now() >= last_drain + drain_interval(last_drain_cost).count()) {
    drain_around_frames();
    return;
  }
  schedule_drain();
}

void FramePacer::schedule_drain() {
  if (drain_timer) return;
  const std::int64_t due = last_drain + drain_interval(last_drain_cost).count();
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::chrono::microseconds(std::max<std::int64_t>(0, due - now())));
  drain_timer = timers.after(wait + std::chrono::milliseconds(1), G_PRIORITY_DEFAULT, [this] {
    drain_timer = 0;
    drain_around_frames();
  });
}

void FramePacer::drain_around_frames() {
  if (work.held && work.held()) {
    drain_held = true;
    return;
  }
  const FrameSlot slot = frame_slot(now(), frames, drain_time, least_drain);
  if (slot.wait.count() == 0) {
    run_drain(slot.room);
    return;
  }
  if (drain_timer) return;  // one is on its way
  drain_timer = timers.after(slot.wait, after_frame_priority, [this] {
    drain_timer = 0;
    drain_after_frame();
  });
}

void FramePacer::drain_after_frame() {
  // No second wait: a frame that did not come is not coming.
  const FrameSlot slot = frame_slot(now(), frames, drain_time, least_drain);
  run_drain(slot.wait.count() == 0 ? slot.room : drain_time);
}

void FramePacer::drain_now(std::chrono::microseconds room) { run_drain(room); }

void FramePacer::released() {
  if (!drain_held || (work.held && work.held())) return;
  drain_held = false;
  drain_around_frames();
}

void FramePacer::run_drain(std::chrono::microseconds room) {
  last_drain = now();
  const Drained drained = work.drain(room);
  if (drained.took) {
    last_drain_cost = std::chrono::microseconds(now() - last_drain);
    // Rows past the screen change no label on it but by a clash, and the
    // batch waits for the load: their preview may wait a little, and the
    // last drain's comes at once.
    const std::int64_t due = last_preview_at + offscreen_preview_spacing.count();
    const std::int64_t t = now();
    const bool spaced = !drained.reached_screen && drained.loading && t < due;
    if (preview_timer && preview_spaced && !spaced) preview_replaced();
    if (!preview_timer) {
      preview_waited = false;
      preview_spaced = spaced;
      schedule_preview(spaced ? std::chrono::microseconds(due - t) : std::chrono::microseconds(0));
    }
  }
  // What this drain left wakes no one: the loader wakes the window only
  // for a queue it finds empty.
  if (drained.more) schedule_drain();
}

void FramePacer::schedule_preview(std::chrono::microseconds wait) {
  preview_timer = timers.after(wait, drained_preview_priority, [this] {
    preview_timer = 0;
    run_preview();
  });
}

void FramePacer::run_preview() {
  // A preview of thousands of rows takes most of a frame's room while a
  // load keeps every core busy: one that would run into the next frame
  // goes after it, once.
  const FrameSlot slot = frame_slot(now(), frames, last_preview_cost, last_preview_cost);
  if (slot.wait.count() > 0 && !preview_waited) {
    preview_waited = true;
    schedule_preview(slot.wait);
    return;
  }
  preview_waited = false;
  preview_spaced = false;
  const std::int64_t start = now();
  work.preview();
  last_preview_cost = std::chrono::microseconds(now() - start);
  // The next drain waits for both.
  last_drain_cost += last_preview_cost;
}

void FramePacer::preview_replaced() {
  timers.cancel(preview_timer);
  preview_timer = 0;
}
