#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

#include <gdk/gdk.h>
#include <sigc++/connection.h>

#include "loading/frame_slot.h"

// One-shot timers as the pacer asks for them: the main loop's in the
// program, a clock of the test's own in the tests.
class PacerTimers {
public:
  virtual ~PacerTimers() = default;
  // Runs run once, after wait (none: when the loop is next idle at that
  // priority), at a GLib priority. The id cancels it.
  virtual std::uint64_t after(std::chrono::microseconds wait, int priority, std::function<void()> run) = 0;
  virtual void cancel(std::uint64_t id) = 0;
};

// The main loop's timers.
class MainLoopTimers : public PacerTimers {
public:
  ~MainLoopTimers() override;
  std::uint64_t after(std::chrono::microseconds wait, int priority, std::function<void()> run) override;
  void cancel(std::uint64_t id) override;

private:
  std::map<std::uint64_t, sigc::connection> pending;
  std::uint64_t next = 1;
};

// When the window's work between frames runs while a folder loads, and for
// how long: a drain of loaded rows, and the preview after drains. Drains
// are spaced by what the last cost, and each, like its preview, fits
// between two frames or waits for the next: the frames of a load come on
// time however large the folder.
class FramePacer {
public:
  // What a drain did.
  struct Drained {
    bool took = false;            // it made or changed rows
    bool reached_screen = false;  // one of them shows
    bool loading = false;         // the load goes on
    bool more = false;            // items are still queued
  };
  struct Work {
    // A drain now would only be worked over again: a plan made apart is on
    // its way. The drain waits for released().
    std::function<bool()> held;
    std::function<Drained(std::chrono::microseconds room)> drain;
    std::function<void()> preview;
  };
  // now: the monotonic clock, in microseconds.
  FramePacer(PacerTimers& timers, std::function<std::int64_t()> now, Work work);
  ~FramePacer();
  FramePacer(const FramePacer&) = delete;
  FramePacer& operator=(const FramePacer&) = delete;

  // The frames the window draws: told of each painted one, or watched on
  // its frame clock until unwatched.
  void frame_painted(const FrameTimes& frame) { frames = frame; }
  void watch(GdkFrameClock* clock);
  void unwatch();

  // The loader queued items: a drain comes when its spacing allows and
  // a frame leaves room.
  void loader_woke();
  // A drain with this much room, now.
  void drain_now(std::chrono::microseconds room);
  // What held drains let go.
  void released();
  // Another preview came: the drains' is not needed.
  void preview_replaced();
  // A preview was shown: the next drains' past the screen wait from now.
  void preview_shown() { last_preview_at = now(); }

  // Rows made in one drain, a slice at a time until its room is used.
  static constexpr std::size_t items_per_drain = 1500;
  static constexpr std::size_t items_per_slice = 100;
  static constexpr std::chrono::microseconds drain_time{10000};
  // A drain with less room than this before a frame waits for the frame.
  static constexpr std::chrono::microseconds least_drain{3000};
  // How far apart the previews of drains whose rows all land past the
  // screen come: each plans the whole folder, and at 20,000 rows under a
  // load on every core it can take a frame's room.
  static constexpr std::chrono::microseconds offscreen_preview_spacing{250000};
  // The pause between two drains, after one that took cost with its preview.
  static std::chrono::microseconds drain_interval(std::chrono::microseconds cost);

private:
  static void on_after_paint(GdkFrameClock* clock, gpointer self);
  void schedule_drain();
  void drain_around_frames();
  void drain_after_frame();
  void run_drain(std::chrono::microseconds room);
  void run_preview();
  void schedule_preview(std::chrono::microseconds wait);
  std::chrono::microseconds now_us() const { return std::chrono::microseconds(now()); }

  PacerTimers& timers;
  std::function<std::int64_t()> now;
  Work work;
  FrameTimes frames;
  GdkFrameClock* watched_clock = nullptr;
  gulong frame_watch = 0;
  std::int64_t last_drain = 0;
  std::chrono::microseconds last_drain_cost{0};
  std::uint64_t drain_timer = 0;  // a drain on its way
  bool drain_held = false;
  std::uint64_t preview_timer = 0;  // the drains' preview on its way
  bool preview_waited = false;      // for a frame, once
  bool preview_spaced = false;      // it waits for the spacing after the last
  std::chrono::microseconds last_preview_cost{0};
  std::int64_t last_preview_at = 0;
};
