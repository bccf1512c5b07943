#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "model/row_order.h"
#include "thumbnails/decode_budget.h"
#include "loading/folder_scan.h"
#include "loading/frame_slot.h"
#include "names/image_names.h"
#include "loading/info_line.h"

TEST(InfoLine, RoundsDownToWholeKiB) {
  EXPECT_EQ(info_line("2023:05:17 14:22:05", 800, 600, 150 * 1024),
            "2023:05:17 14:22:05 | 800x600 | 150KB");
  EXPECT_EQ(info_line("File Date", 640, 480, 88 * 1024 - 1), "File Date | 640x480 | 87KB");
  EXPECT_EQ(info_line("File Date", 1, 1, 1023), "File Date | 1x1 | 0KB");
  EXPECT_EQ(info_line("File Date", 1, 1, 1024 * 1024), "File Date | 1x1 | 1024KB");
}

TEST(FolderScan, ExtensionTest) {
  struct Case { const char* name; bool taken; } cases[] = {
      {"photo.JPG", true}, {"photo.Jpeg", true}, {"photo.PNG", true}, {".hidden.jpg", true},
      {"a.jpe", false},    {"a.gif", false},     {"a.tif", true},     {"a.WebP", true},
      {"a.HEIC", true},    {"a.heif", true},     {"a.avif", true},    {"a.TIFF", true},
      {"a.CR2", true},     {"a.nef", true},      {"a.Dng", true},     {"a.xmp", false},
      {".jpg", false},     {"jpg", false},       {"a.jpg.txt", false}, {"x.jpeg", true},
      {".cr2", false},     {"a.cr2.xmp", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(has_image_extension(c.name), c.taken) << c.name;
    EXPECT_EQ(is_image_name(c.name), c.taken) << c.name;
  }
  EXPECT_TRUE(has_image_extension("/some/folder.d/a.JPG"));
  EXPECT_FALSE(has_image_extension("/some/folder.jpg/"));
}

TEST(DecodeBudget, DecodesNearTheBoundWaitForEachOther) {
  DecodeBudget budget(1000);
  std::atomic<bool> stop{false};
  ASSERT_TRUE(budget.acquire(700, stop));
  std::atomic<bool> second_in{false};
  std::thread second([&] {
    EXPECT_TRUE(budget.acquire(700, stop));
    second_in = true;
    budget.release(700);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(second_in.load()) << "two decodes of 700 held 1400 of 1000 at once";
  EXPECT_EQ(budget.held(), 700u);
  budget.release(700);
  second.join();
  EXPECT_TRUE(second_in.load());
  EXPECT_EQ(budget.held(), 0u);
  // Alone, a file as large as the bound goes; a stop ends a wait.
  ASSERT_TRUE(budget.acquire(1000, stop));
  stop = true;
  EXPECT_FALSE(budget.acquire(1, stop));
  budget.release(1000);
  EXPECT_GE(loader_threads(), 1u);
  EXPECT_LE(loader_threads(), 16u);
}

TEST(DecodeBudget, ALargeDecodeWaitingIsNotPassedBySmallOnes) {
  DecodeBudget budget(1000);
  std::atomic<bool> stop{false}, other_stop{false};
  ASSERT_TRUE(budget.acquire(300, stop));
  std::atomic<bool> large_in{false}, small_in{false}, given_up{false};
  std::thread large([&] {
    EXPECT_TRUE(budget.acquire(900, stop));
    large_in = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // A wait that a stop ends gives its turn up.
  std::thread stopped([&] { given_up = !budget.acquire(10, other_stop); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::thread small([&] {
    EXPECT_TRUE(budget.acquire(200, stop));
    small_in = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(large_in.load());
  EXPECT_FALSE(small_in.load()) << "a small decode that fits went before the large one waiting";
  other_stop = true;
  stopped.join();
  EXPECT_TRUE(given_up.load());
  budget.release(300);
  large.join();
  EXPECT_TRUE(large_in.load());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(small_in.load()) << "900 and 200 held together past 1000";
  budget.release(900);
  small.join();
  EXPECT_TRUE(small_in.load());
  EXPECT_EQ(budget.held(), 200u);
}

TEST(RowOrderRule, SortsStablyAndPlacesNewRowsAfterTheirEquals) {
  const auto key = [](const std::string& name, long long date) { return SortKey{name_sort_key(name), date}; };
  const std::vector<SortKey> keys = {key("c.jpg", 20), key("a.jpg", 10), key("b.jpg", 20), key("a.jpg", 30)};
  struct Case {
    RowOrder order;
    std::vector<int> new_order;
  } cases[] = {
      {RowOrder::Name, {1, 3, 2, 0}},    // the two a.jpg keep their order
      {RowOrder::Oldest, {1, 2, 0, 3}},  // the two of date 20 by name
      {RowOrder::Newest, {3, 0, 2, 1}},  // and backwards
      {RowOrder::Manual, {0, 1, 2, 3}},
  };
  std::vector<const SortKey*> held;
  for (const SortKey& k : keys) held.push_back(&k);
  for (const Case& c : cases) EXPECT_EQ(sorted_order(c.order, held), c.new_order) << static_cast<int>(c.order);
  const std::vector<SortKey> sorted = {key("a.jpg", 10), key("b.jpg", 20), key("b.jpg", 20), key("d.jpg", 40)};
  const auto at = [&](RowOrder order, const SortKey& k) {
    return insert_position(order, k, sorted.size(), [&](std::size_t i) -> const SortKey& { return sorted[i]; });
  };
  EXPECT_EQ(at(RowOrder::Name, key("b.jpg", 0)), 3u);  // after both b.jpg
  EXPECT_EQ(at(RowOrder::Name, key("0.jpg", 0)), 0u);
  EXPECT_EQ(at(RowOrder::Name, key("z.jpg", 0)), 4u);
  EXPECT_EQ(at(RowOrder::Oldest, key("x", 15)), 1u);
  EXPECT_EQ(at(RowOrder::Oldest, key("x", 20)), 3u);  // after the rows of its date
  EXPECT_EQ(at(RowOrder::Manual, key("0.jpg", 0)), 4u);  // the end
}

// A burst: frames of one second, ordered by subsec where the camera wrote
// it, else by its frame numbers, across the counter's wrap.
TEST(RowOrderRule, ABurstOfOneSecondSortsInTheOrderItWasShot) {
  const long long second = 1720000000000;
  const auto frame = [&](int number, int ms, std::uint32_t camera = 0) {
    char name[16];
    std::snprintf(name, sizeof name, "IMG_%04d.JPG", number);
    SortKey k{name_sort_key(name), second + ms, camera};
    set_frame_number(k, std::string(name + 4, 4));
    return k;
  };
  struct Case {
    const char* what;
    std::vector<SortKey> shot;  // in the order the camera shot them
  };
  std::vector<Case> cases;
  Case wrap{"without subsec, across the wrap", {}};
  for (int n : {9994, 9995, 9996, 9997, 9998, 9999, 1, 2, 3, 4, 5, 6}) wrap.shot.push_back(frame(n, 0));
  cases.push_back(wrap);
  Case timed{"with subsec, across the wrap", {}};
  int ms = 0;
  for (int n : {9994, 9995, 9996, 9997, 9998, 9999, 1, 2, 3, 4, 5, 6}) timed.shot.push_back(frame(n, ms += 80));
  cases.push_back(timed);
  Case plain{"without subsec, no wrap", {}};
  for (int n = 40; n < 52; ++n) plain.shot.push_back(frame(n, 0));
  cases.push_back(plain);
  for (const Case& c : cases) {
    // Listed as a folder lists them, by name: the wrap puts 0001 first.
    std::vector<SortKey> listed = c.shot;
    std::sort(listed.begin(), listed.end(), [](const SortKey& a, const SortKey& b) { return a.name_key < b.name_key; });
    std::vector<const SortKey*> held;
    for (const SortKey& k : listed) held.push_back(&k);
    std::vector<std::string> oldest, newest, expected;
    for (int i : sorted_order(RowOrder::Oldest, held)) oldest.push_back(listed[static_cast<std::size_t>(i)].name_key);
    for (int i : sorted_order(RowOrder::Newest, held)) newest.push_back(listed[static_cast<std::size_t>(i)].name_key);
    for (const SortKey& k : c.shot) expected.push_back(k.name_key);
    EXPECT_EQ(oldest, expected) << c.what;
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(newest, expected) << c.what;
    // A load puts each where the order wants it, one at a time.
    std::vector<SortKey> placed;
    for (const SortKey& k : listed)
      placed.insert(placed.begin() + static_cast<std::ptrdiff_t>(insert_position(
                                         RowOrder::Oldest, k, placed.size(),
                                         [&](std::size_t i) -> const SortKey& { return placed[i]; })),
                    k);
    for (std::size_t i = 0; i < placed.size(); ++i) EXPECT_EQ(placed[i].name_key, c.shot[i].name_key) << c.what << i;
  }
  // Two cameras in one second: their numbers say nothing of each other.
  const SortKey a = frame(9999, 0, 0), b = frame(1, 0, 1);
  EXPECT_TRUE(sorts_before(RowOrder::Oldest, b, a));  // by name: IMG_0001 before IMG_9999
}

TEST(RowOrderRule, ANameSortOrdersTheKeysAsTheirBytesDo) {
  // Keys that share a long prefix, end inside the first eight bytes after
  // it or go past them, repeat, hold bytes above 0x7f or a zero byte.
  const std::vector<std::string> table = {
      "IMG_0010.JPG",   "IMG_0009.JPG",   "IMG_0010.JPG",      "IMG_",           "IMG_00",
      "IMG_0010.JPG_2", "IMG_0010.JPGa",  "IMG_\xe9t\xe9.jpg", "IMG_\x7f",       "IMG_0010.JPG_10",
      std::string("IMG_0\0z", 7), std::string("IMG_0\0", 6), "IMG_0",   "IMG_00000000000001", "IMG_00000000000000",
  };
  // And a few thousand made at random, as long as camera files' keys.
  std::vector<std::string> made = table;
  unsigned seed = 7;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  for (int n = 0; n < 3000; ++n) {
    std::string key = "DSC_";
    const unsigned length = next() % 16;
    for (unsigned i = 0; i < length; ++i) key += "0129aZ\x80\xff"[next() % 8];
    made.push_back(key);
  }
  for (const std::vector<std::string>* names : std::vector<const std::vector<std::string>*>{&table, &made}) {
    std::vector<SortKey> keys;
    for (const std::string& name : *names) keys.push_back(SortKey{name, 0});
    std::vector<const SortKey*> held;
    for (const SortKey& k : keys) held.push_back(&k);
    std::vector<int> expected(keys.size());
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int>(i);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int a, int b) { return keys[static_cast<std::size_t>(a)].name_key < keys[static_cast<std::size_t>(b)].name_key; });
    EXPECT_EQ(sorted_order(RowOrder::Name, held), expected) << names->size() << " keys";
  }
}

TEST(FrameSlot, WorkEndsBeforeTheNextFrameOrWaitsForIt) {
  // Frames 16,667 µs apart; the last one's time is 100,000 and it was done
  // by 105,000. Work of at most 10 ms, not started in less than 3 ms.
  using us = std::chrono::microseconds;
  const FrameTimes frames{100000, 105000, 16667};
  struct Case {
    std::int64_t now;
    FrameTimes frames;
    long long wait, room;
  };
  const std::vector<Case> cases = {
      {105000, frames, 0, 10000},            // right after the frame: all it asks for
      {110000, frames, 0, 5667},             // ends a millisecond before the next
      {113000, frames, 4667, 10000},         // too little room: just after the frame, all of it
      {117000, frames, 1000, 10000},         // the frame is late: it comes first
      {200000, frames, 0, 10000},            // no frame for long: nothing to wait for
      {120000, {100000, 118000, 16667}, 1000, 10000},  // a long frame, just done: the next is due at once
      {105000, {}, 0, 10000},                // no frame yet
      {105000, {100000, 105000, 0}, 0, 10000},  // no interval known
  };
  for (const Case& c : cases) {
    const FrameSlot slot = frame_slot(c.now, c.frames, us(10000), us(3000));
    EXPECT_EQ(slot.wait.count(), c.wait) << "at " << c.now;
    EXPECT_EQ(slot.room.count(), c.room) << "at " << c.now;
  }
  // Work that needs more than half the frames' spacing starts after a frame.
  EXPECT_EQ(frame_slot(105000, frames, us(12000), us(12000)).wait.count(), 0);
  EXPECT_EQ(frame_slot(105000, frames, us(12000), us(12000)).room.count(), 10667);
  EXPECT_GT(frame_slot(109000, frames, us(12000), us(12000)).wait.count(), 0);
}
