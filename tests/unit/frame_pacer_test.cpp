// The frame pacer on a clock of the test's own: drains of a load are
// spaced by what they cost and fit between frames, and the preview of
// their rows comes when it is worth it.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "loading/frame_pacer.h"

namespace {

using us = std::chrono::microseconds;

// Timers on a clock that moves only when the test or the work moves it.
class FakeTimers : public PacerTimers {
public:
  std::int64_t now = 1'000'000;

  std::uint64_t after(us wait, int priority, std::function<void()> run) override {
    timers[next] = {now + wait.count(), priority, std::move(run)};
    return next++;
  }
  void cancel(std::uint64_t id) override { timers.erase(id); }

  // Runs what falls due until the clock reaches end, earliest first.
  void run_until(std::int64_t end) {
    for (;;) {
      auto first = timers.end();
      for (auto it = timers.begin(); it != timers.end(); ++it)
        if (first == timers.end() || it->second.due < first->second.due) first = it;
      if (first == timers.end() || first->second.due > end) break;
      now = std::max(now, first->second.due);
      auto run = std::move(first->second.run);
      timers.erase(first);
      run();
    }
    now = std::max(now, end);
  }
  bool pending() const { return !timers.empty(); }

private:
  struct Timer {
    std::int64_t due;
    int priority;
    std::function<void()> run;
  };
  std::map<std::uint64_t, Timer> timers;
  std::uint64_t next = 1;
};

// A load the pacer paces: each drain costs drain_cost, each preview
// preview_cost, and what they did is kept with the clock's times.
struct Load {
  FakeTimers timers;
  std::int64_t drain_cost = 5000, preview_cost = 2000;
  FramePacer::Drained next{true, true, true, true};
  bool held = false;
  std::vector<std::int64_t> drains, previews;
  std::vector<us> rooms;
  FramePacer pacer{timers, [this] { return timers.now; },
                   {[this] { return held; },
                    [this](us room) {
                      drains.push_back(timers.now);
                      rooms.push_back(room);
                      timers.now += drain_cost;
                      return next;
                    },
                    [this] {
                      previews.push_back(timers.now);
                      timers.now += preview_cost;
                      pacer.preview_shown();
                    }}};
};

}  // namespace

TEST(FramePacer, DrainsAreSpacedByTwiceTheirCostAndTheWindowIsLeftFree) {
  struct Case {
    std::int64_t drain_cost;
    std::int64_t least_gap;  // from one drain's start to the next
    double busy_share;       // of the time, at most
  };
  // Cheap drains still leave a frame or two between them; dear ones twice
  // what they cost, and never more than a second.
  for (const Case& c : {Case{2000, 30000, 0.2}, Case{20000, 40000, 0.6}, Case{600000, 1000000, 0.65}}) {
    SCOPED_TRACE(c.drain_cost);
    Load load;
    load.drain_cost = c.drain_cost;
    load.pacer.loader_woke();
    load.timers.run_until(load.timers.now + 5'000'000);
    ASSERT_GE(load.drains.size(), 3u);
    std::int64_t busy = 0;
    for (std::size_t i = 1; i < load.drains.size(); ++i) {
      EXPECT_GE(load.drains[i] - load.drains[i - 1], c.least_gap) << "drain " << i;
      busy += c.drain_cost + load.preview_cost;
    }
    const std::int64_t span = load.drains.back() - load.drains.front();
    EXPECT_LE(static_cast<double>(busy), c.busy_share * static_cast<double>(span)) << "the window had no time to itself";
  }
}

TEST(FramePacer, ADrainFitsBeforeTheNextFrameOrWaitsForIt) {
  Load load;
  // Frames every 16,667 µs; the last at 1,000,000, painted by 1,002,000.
  load.pacer.frame_painted({1'000'000, 1'002'000, 16667});
  load.next.more = false;
  load.timers.now = 1'003'000;
  load.pacer.loader_woke();
  ASSERT_EQ(load.drains.size(), 1u);
  EXPECT_EQ(load.drains[0], 1'003'000);
  EXPECT_LE(load.rooms[0].count(), 1'016'667 - 1'003'000);
  // Too close to the next frame: after it.
  Load late;
  late.pacer.frame_painted({1'000'000, 1'002'000, 16667});
  late.next.more = false;
  late.timers.now = 1'015'000;
  late.pacer.loader_woke();
  EXPECT_TRUE(late.drains.empty());
  late.pacer.frame_painted({1'016'667, 1'017'000, 16667});
  late.timers.run_until(1'100'000);
  ASSERT_EQ(late.drains.size(), 1u);
  EXPECT_GE(late.drains[0], 1'016'667);
}

TEST(FramePacer, TheDrainsPreviewComesSoonOnTheScreenAndSpacedPastIt) {
  struct Case {
    const char* what;
    FramePacer::Drained drained;
    std::int64_t within;  // after the drain
  };
  const std::vector<Case> cases = {
      {"rows on the screen", {true, true, true, false}, 1000},
      {"rows past the screen, the load going on", {true, false, true, false}, 250000},
      {"the load's last rows", {true, false, false, false}, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load load;
    load.pacer.preview_shown();  // a preview just now
    load.next = c.drained;
    load.pacer.drain_now(FramePacer::drain_time);
    const std::int64_t drained = load.drains.at(0);
    load.timers.run_until(drained + c.within + load.drain_cost);
    ASSERT_EQ(load.previews.size(), 1u);
    if (c.within > 1000) {
      EXPECT_GE(load.previews[0] - drained, c.within - 10000) << "not spaced";
    }
  }
  // A spaced preview gives way to the load's last drain's, which comes at once.
  Load load;
  load.pacer.preview_shown();
  load.next = {true, false, true, false};
  load.pacer.drain_now(FramePacer::drain_time);
  load.timers.run_until(load.timers.now + 50000);
  EXPECT_TRUE(load.previews.empty());
  load.next = {true, false, false, false};
  load.pacer.drain_now(FramePacer::drain_time);
  load.timers.run_until(load.timers.now + 1000);
  EXPECT_EQ(load.previews.size(), 1u);
  // Another preview in its place: none more.
  load.next = {true, true, true, false};
  load.pacer.drain_now(FramePacer::drain_time);
  load.pacer.preview_replaced();
  load.timers.run_until(load.timers.now + 1'000'000);
  EXPECT_EQ(load.previews.size(), 1u);
  EXPECT_FALSE(load.timers.pending());
}

TEST(FramePacer, ADrainHeldForAPlanGoesWhenItIsReleased) {
  Load load;
  load.next.more = false;
  load.held = true;
  load.pacer.loader_woke();
  load.timers.run_until(load.timers.now + 1'000'000);
  EXPECT_TRUE(load.drains.empty());
  load.pacer.released();  // still held: nothing yet
  EXPECT_TRUE(load.drains.empty());
  load.held = false;
  load.pacer.released();
  EXPECT_EQ(load.drains.size(), 1u);
  load.pacer.released();  // once only
  EXPECT_EQ(load.drains.size(), 1u);
}
