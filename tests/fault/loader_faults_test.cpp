// The window never waits on a read: a loader stuck in one (a hung network
// folder, a dying card) is let go when the user opens another folder or
// closes the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "thumbnails/decode_budget.h"
#include "support/fault_control.h"
#include "window/window_fixture.h"

namespace {

// Releases hung reads after a while, so that a window that waits on one
// fails the test instead of hanging it.
class Watchdog {
public:
  Watchdog()
      : thread([this] {
          const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
          while (!done && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          if (!done) {
            fired = true;
            faults().clear();
          }
        }) {}
  ~Watchdog() {
    done = true;
    thread.join();
  }
  std::atomic<bool> done{false}, fired{false};

private:
  std::thread thread;
};

// The longest time the main loop went without running a 10 ms tick.
class StallMeter {
public:
  StallMeter() {
    last = std::chrono::steady_clock::now();
    source = g_timeout_add(10, &StallMeter::tick, this);
  }
  ~StallMeter() { g_source_remove(source); }
  std::chrono::milliseconds longest() const { return worst; }

private:
  static gboolean tick(gpointer self) {
    auto* m = static_cast<StallMeter*>(self);
    const auto now = std::chrono::steady_clock::now();
    m->worst = std::max(m->worst, std::chrono::duration_cast<std::chrono::milliseconds>(now - m->last));
    m->last = now;
    return G_SOURCE_CONTINUE;
  }
  std::chrono::steady_clock::time_point last;
  std::chrono::milliseconds worst{0};
  guint source = 0;
};

class LoaderFaults : public WindowTest {
protected:
  void SetUp() override {
    if (!faults().loaded()) GTEST_SKIP() << "the fault shim is not preloaded";
    WindowTest::SetUp();
  }
  void TearDown() override {
    faults().clear();
    WindowTest::TearDown();
  }
  FaultScope scope;
};

}  // namespace

TEST_F(LoaderFaults, AReadThatNeverReturnsHoldsNeitherAnotherFolderNorTheWindowsEnd) {
  TempDir stuck, other;
  write_jpeg(stuck / "a_stuck.jpg");
  write_jpeg(stuck / "b.jpg");
  write_jpeg(other / "c.jpg");
  faults().hang_open("a_stuck.jpg");
  Watchdog dog;
  w().start_loading_folder(stuck.str());
  WAIT_FOR(faults().hanging() == 1);
  EXPECT_FALSE(p().apply_button.get_sensitive());  // the load is not over
  {
    StallMeter meter;
    load(other.str());
    drain_main_loop();
    // Far above a redraw, far below a hang: the window went on.
    EXPECT_LT(meter.longest().count(), 1000);
  }
  EXPECT_EQ(filenames(), (std::vector<std::string>{"c.jpg"}));
  EXPECT_TRUE(p().apply_button.get_sensitive());
  EXPECT_EQ(faults().hanging(), 1) << "the read was meant to still hang";
  // Opened again, the stuck folder gets a loader of its own, stuck too.
  w().start_loading_folder(stuck.str());
  WAIT_FOR(faults().hanging() == 2);
  window.reset();  // closing the window does not wait for them either
  EXPECT_FALSE(dog.fired) << "the window waited for a read that never returns";
  faults().clear();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (faults().hanging() > 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(faults().hanging(), 0);
  // What the released loaders read lands nowhere.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  drain_main_loop();
}

TEST_F(LoaderFaults, ReadsReleasedAfterAnotherFolderOpenedLeaveItsRowsAlone) {
  TempDir stuck, other;
  write_jpeg(stuck / "a_stuck.jpg");
  write_jpeg(other / "c.jpg");
  faults().hang_open("a_stuck.jpg");
  Watchdog dog;
  w().start_loading_folder(stuck.str());
  WAIT_FOR(faults().hanging() == 1);
  load(other.str());
  faults().clear();  // the old read returns now, into a loader let go
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (faults().hanging() > 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  drain_main_loop();
  EXPECT_EQ(filenames(), (std::vector<std::string>{"c.jpg"}));
  EXPECT_FALSE(p().progress_bar.get_visible());
}

TEST_F(LoaderFaults, AFolderWhoseListingNeverReturnsHoldsNothing) {
  TempDir root, other;
  // The folder's listing hangs; its image alone would not.
  const std::string stuck = root / "card";
  std::filesystem::create_directory(stuck);
  write_jpeg(stuck + "/a.jpg");
  write_jpeg(other / "c.jpg");
  faults().hang_open("/card");
  Watchdog dog;
  w().start_loading_folder(stuck);  // returns at once: the loader lists it
  WAIT_FOR(faults().hanging() == 1);
  EXPECT_FALSE(p().apply_button.get_sensitive());
  apply();
  EXPECT_EQ(status_text(), "The folder is still loading: renaming can start when every image is in.");
  load(other.str());
  EXPECT_EQ(filenames(), (std::vector<std::string>{"c.jpg"}));
  window.reset();
  EXPECT_FALSE(dog.fired) << "the window waited for a listing that never returns";
  faults().clear();
  EXPECT_EQ(names_in(stuck), (std::set<std::string>{"a.jpg"}));
}

TEST_F(LoaderFaults, AStoppedLoadReadsNoFurtherFile) {
  TempDir dir, other;
  write_large_copies(dir.str(), "s", 300);
  write_jpeg(other / "c.jpg");
  const std::string counted = dir.str() + "/s";
  faults().count_opens(counted.c_str());
  // Stopped by another folder, then by the window's end.
  for (bool by_closing : {false, true}) {
    SCOPED_TRACE(by_closing ? "closing the window" : "opening another folder");
    if (by_closing) window = std::make_unique<RenamerWindow>();
    const long before = faults().opens();
    w().start_loading_folder(dir.str());
    WAIT_FOR(rows().size() >= 2);
    long at_stop = 0;
    if (by_closing) {
      window.reset();
      at_stop = faults().opens();
    } else {
      w().start_loading_folder(other.str());
      at_stop = faults().opens();
      WAIT_FOR(load_finished());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The files being read as it stopped, one per worker at most.
    EXPECT_LE(faults().opens(), at_stop + static_cast<long>(loader_threads()));
    EXPECT_LT(faults().opens() - before, 300);
  }
  window = std::make_unique<RenamerWindow>();
}

TEST_F(LoaderFaults, AReloadAfterABatchReadsOnlyTheFilesThatChanged) {
  TempDir dir;
  for (const char* n : {"a.jpg", "b.jpg", "c.png", "d.jpg"})
    write_image(dir / n, {.width = 300, .height = 200, .exif_date = "2024:01:02 03:04:05"});
  p().sort_combo.set_active(1);
  load(dir.str());
  const std::vector<RowView> before = rows();
  const std::string counted = dir.str() + "/";
  faults().count_opens(counted.c_str());
  p().pattern_entry.set_text("trip_#");
  write_jpeg(dir / "d.jpg", {.width = 120, .height = 90});  // rewritten since it was shown
  const long opens = faults().opens();
  apply();
  WAIT_FOR(load_finished() && rows().size() == 4);
  // One file was read again: the one whose content changed. Changed since
  // it was shown, it kept its name rather than take a label made for the
  // file it was.
  EXPECT_EQ(faults().opens() - opens, 1);
  ASSERT_EQ(filenames(), (std::vector<std::string>{"d.jpg", "trip_1.jpg", "trip_2.jpg", "trip_3.png"}));
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(row(i + 1).info, before[i].info);
    EXPECT_EQ(row(i + 1).date_key, before[i].date_key);
    EXPECT_EQ(row(i + 1).thumb_width, 220);
  }
  EXPECT_NE(row(0).info.find(" (file) | 120x90"), std::string::npos) << row(0).info;
  // After a zoom, a reload takes only thumbnails of the new size.
  p().zoom_scale.set_value(100);
  WAIT_FOR(load_finished());
  drain_main_loop();
  undo();
  WAIT_FOR(load_finished() && rows().size() == 4);
  for (const RowView& r : rows()) EXPECT_EQ(std::max(r.thumb_width, r.thumb_height), 100) << r.filename;
}
