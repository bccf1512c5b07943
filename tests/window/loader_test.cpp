#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <thread>

#include "thumbnails/thumbnail_keep.h"
#include "metadata/capture_time.h"
#include "window/window_fixture.h"

namespace fs = std::filesystem;

namespace {

// Duplicates collapse here, so tests that fear a doubled image compare the size of this set with
// the number of rows as well.
std::set<std::string> name_set(const std::vector<RowView>& rows) {
  std::set<std::string> s;
  for (const auto& r : rows) s.insert(r.filename);
  return s;
}

// Patches the SOF0 size fields of a baseline JPEG in place.
void declare_jpeg_size(const std::string& path, int width, int height) {
  std::string b = read_file(path);
  // Starts after the two bytes that open a JPEG. The bound keeps the highest index used, i + 8,
  // inside the string.
  for (std::size_t i = 2; i + 9 < b.size(); ++i)
    if (static_cast<unsigned char>(b[i]) == 0xff && static_cast<unsigned char>(b[i + 1]) == 0xc0) {
      // Behind the marker come two length bytes and one precision byte, then height and width,
      // high byte first. 65500 is 0xffdc and is stored as ff dc.
      b[i + 5] = static_cast<char>(height >> 8);
      b[i + 6] = static_cast<char>(height & 0xff);
      b[i + 7] = static_cast<char>(width >> 8);
      b[i + 8] = static_cast<char>(width & 0xff);
      write_file(path, b);
      return;
    }
  // FAIL returns from this helper only; the calling test is marked failed but runs on.
  FAIL() << "no SOF0 in " << path;
}

}  // namespace

using LoaderTest = WindowTest;

TEST_F(LoaderTest, RowsInNameOrderWithInfoAndDates) {
  TempDir dir;
  write_jpeg(dir / "exif.jpg", {.width = 800, .height = 600, .exif_date = "2023:05:17 14:22:05"});
  write_png(dir / "plain.PNG", {.width = 100, .height = 50, .mtime = 1700000000});
  write_jpeg(dir / "zeros.jpeg", {.width = 30, .height = 30, .exif_date = "0000:00:00 00:00:00"});
  write_jpeg(dir / "blank.jpg", {.width = 30, .height = 30, .exif_date = "    :  :     :  :  ", .mtime = 1600000000});
  write_jpeg(dir / "long.jpg", {.width = 30, .height = 30, .exif_date = "99999999999999999999999", .mtime = 1500000000});
  write_file(dir / "notes.txt", "x");
  load(dir.str());
  EXPECT_EQ(filenames(), (std::vector<std::string>{"blank.jpg", "exif.jpg", "long.jpg", "plain.PNG", "zeros.jpeg"}));
  for (const auto& r : rows()) {
    EXPECT_TRUE(r.selected);
    EXPECT_EQ(r.path, dir / r.filename);
    EXPECT_FALSE(r.markup.empty());
    const auto size = fs::file_size(r.path);
    if (r.filename == "exif.jpg") {
      EXPECT_EQ(r.info, "17 May 2023 14:22 | 800x600 | " + std::to_string(size / 1024) + "KB");
      EXPECT_EQ(r.date_key, capture_key(*parse_exif_time("2023:05:17 14:22:05")));
      EXPECT_EQ(r.thumb_width, 220);
      EXPECT_EQ(r.thumb_height, 165);
    } else if (r.filename == "plain.PNG") {
      EXPECT_EQ(r.info, "14 Nov 2023 22:13 (file) | 100x50 | " + std::to_string(size / 1024) + "KB");
      EXPECT_EQ(r.date_key, capture_key(*parse_exif_time("2023:11:14 22:13:20")));  // TZ=UTC
      EXPECT_EQ(r.thumb_width, 220);  // enlarged
      EXPECT_EQ(r.thumb_height, 110);
    } else if (r.filename == "zeros.jpeg") {
      EXPECT_NE(r.info.find(" (file) | 30x30"), std::string::npos) << r.info;
    } else if (r.filename == "blank.jpg") {
      EXPECT_NE(r.info.find(" (file) | "), std::string::npos) << r.info;
      EXPECT_EQ(r.date_key, capture_key(local_civil_time({1600000000, 0})));
    } else if (r.filename == "long.jpg") {
      EXPECT_NE(r.info.find(" (file) | "), std::string::npos) << r.info;
      EXPECT_EQ(r.date_key, capture_key(local_civil_time({1500000000, 0})));
    }
  }
  EXPECT_FALSE(p().progress_bar.get_visible());
  EXPECT_EQ(p().items_done, 0);
}

TEST_F(LoaderTest, RowsKeepTheNameOrderWhileWorkersFinishOutOfIt) {
  TempDir dir;
  // Large files among small ones: workers finish them long after the
  // small files listed behind them.
  for (int i = 0; i < 24; ++i) {
    const int side = i % 6 == 0 ? 3000 : 40;
    write_jpeg(dir / ("f" + std::to_string(i) + ".jpg"), {.width = side, .height = side * 3 / 4});
  }
  load(dir.str());
  std::vector<std::string> in_order;  // f2 before f10
  for (int i = 0; i < 24; ++i) in_order.push_back("f" + std::to_string(i) + ".jpg");
  EXPECT_EQ(filenames(), in_order);
  for (const auto& r : rows()) EXPECT_EQ(r.thumb_width, 220) << r.filename;
}

TEST_F(LoaderTest, VeryWideImageBecomesARowWithoutThumbnail) {
  TempDir dir;
  write_jpeg(dir / "wide.jpg", {.width = 3000, .height = 10});
  ::testing::internal::CaptureStderr();
  load(dir.str());
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(row(0).thumb_width, -1);
  EXPECT_NE(row(0).info.find(" (file) | 3000x10 | "), std::string::npos);
  EXPECT_EQ(err.find("CRITICAL"), std::string::npos) << err;
}

TEST_F(LoaderTest, FilesGivenUpOnStillEndTheLoad) {
  TempDir dir;
  write_jpeg(dir / "good.jpg");
  write_file(dir / "broken.jpg", "this is not an image");
  write_file(dir / "empty.png", "");
  write_jpeg(dir / "truncated.jpg", {.width = 300, .height = 300});
  {
    std::string b = read_file(dir / "truncated.jpg");
    write_file(dir / "truncated.jpg", b.substr(0, 200));
  }
  write_file(dir / "vector.jpg",
             "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10'/></svg>");
  ASSERT_EQ(mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);
  fs::create_directory(dir / "folder.jpg");
  write_jpeg(dir / "huge.jpg", {.width = 64, .height = 64});
  declare_jpeg_size(dir / "huge.jpg", 65500, 65500);
  write_jpeg(dir / "misnamed.png", {.width = 40, .height = 20});
  ::testing::internal::CaptureStderr();
  load(dir.str());
  const std::string err = ::testing::internal::GetCapturedStderr();
  auto names = name_set(rows());
  EXPECT_TRUE(names.count("good.jpg"));
  EXPECT_TRUE(names.count("misnamed.png"));  // a JPEG by its bytes is decoded as one
  for (const char* gone : {"broken.jpg", "empty.png", "vector.jpg", "pipe.jpg", "folder.jpg"})
    EXPECT_FALSE(names.count(gone)) << gone;
  for (const auto& r : rows())
    if (r.filename == "huge.jpg") {
      EXPECT_NE(r.info.find(" (file) | 65500x65500"), std::string::npos) << r.info;
    }
  EXPECT_FALSE(p().progress_bar.get_visible());
  EXPECT_EQ(p().items_total, 0);
  EXPECT_EQ(err.find("CRITICAL"), std::string::npos) << err;
  EXPECT_EQ(err.find("Warning"), std::string::npos) << err;
}

TEST_F(LoaderTest, UnlistableFolderIsReportedAndTheWindowGoesOn) {
  load("/nonexistent/quillmark-folder");
  EXPECT_NE(status_text().find("Cannot open the folder"), std::string::npos) << status_text();
  EXPECT_TRUE(rows().empty());
  // A failed load must not leave the controls disabled as if it were still running.
  EXPECT_TRUE(p().apply_button.get_sensitive());
  // An empty path has to be answered with some message as well; its wording is not fixed here.
  w().start_loading_folder("");
  EXPECT_FALSE(status_text().empty());
  TempDir dir;
  write_jpeg(dir / "a.jpg");
  load(dir.str());
  EXPECT_EQ(rows().size(), 1u);
}

TEST_F(LoaderTest, AReplacedLoadLeavesNothingBehind) {
  TempDir first, second;
  write_large_copies(first.str(), "f", 200);
  for (int i = 0; i < 5; ++i) write_png(second / ("s" + std::to_string(i) + ".png"));
  w().start_loading_folder(first.str());
  // Two rows on the screen prove that the first load is under way and still has most of its 200
  // files to go.
  WAIT_FOR(rows().size() >= 2);
  // Without running the main loop, wait until the first loader has queued
  // an item that nobody has drained: it must not reach the second load.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Reads the loader's queue directly. Running the main loop to wait would drain the very item the
  // test needs left over.
  auto queued = [&] { return !p().loader.queue_empty(); };
  while (!queued() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(queued()) << "the first loader queued nothing";
  load(second.str());
  // The leftover item carries the first load's run number, so the drain must drop it. Neither a
  // row nor a count may come of it.
  EXPECT_EQ(name_set(rows()), (std::set<std::string>{"s0.png", "s1.png", "s2.png", "s3.png", "s4.png"}));
  EXPECT_EQ(p().items_done, 0);
  EXPECT_FALSE(p().progress_bar.get_visible());
}

TEST_F(LoaderTest, AnEmptyFolderAfterAnInterruptedLoadHidesTheProgressBar) {
  TempDir full, empty;
  for (int i = 0; i < 30; ++i) write_jpeg(full / ("f" + std::to_string(i) + ".jpg"), {.width = 400, .height = 300});
  w().start_loading_folder(full.str());
  WAIT_FOR(p().progress_bar.get_visible());
  // An empty folder brings no items whose drain could complete the count, so the bar shown for the
  // first load has to be hidden some other way.
  load(empty.str());
  EXPECT_TRUE(rows().empty());
  EXPECT_FALSE(p().progress_bar.get_visible());
}

TEST_F(LoaderTest, SortOrders) {
  TempDir dir;
  write_png(dir / "b_recent.png", {.mtime = 1760000000});
  write_png(dir / "c_older.png", {.mtime = 1700000000});
  write_jpeg(dir / "a_exif_old.jpg", {.exif_date = "2010:01:01 00:00:00"});
  write_jpeg(dir / "d_exif_new.jpg", {.exif_date = "2020:06:01 12:00:00"});
  write_jpeg(dir / "e_zero.jpg", {.exif_date = "0000:00:00 00:00:00", .mtime = 1780000000});
  p().sort_combo.set_active(1);
  load(dir.str());  // fills in name order
  EXPECT_EQ(filenames(), (std::vector<std::string>{"a_exif_old.jpg", "b_recent.png", "c_older.png",
                                                   "d_exif_new.jpg", "e_zero.jpg"}));
  EXPECT_NE(row(0).markup.find("image_001.jpg"), std::string::npos);
  // EXIF dates and file times are one capture order.
  p().sort_combo.set_active(2);
  EXPECT_EQ(filenames(), (std::vector<std::string>{"a_exif_old.jpg", "d_exif_new.jpg", "c_older.png",
                                                   "b_recent.png", "e_zero.jpg"}));
  EXPECT_NE(row(2).markup.find("image_003.png"), std::string::npos);  // numbering follows
  p().sort_combo.set_active(3);
  EXPECT_EQ(filenames(), (std::vector<std::string>{"e_zero.jpg", "b_recent.png", "c_older.png",
                                                   "d_exif_new.jpg", "a_exif_old.jpg"}));
  p().sort_combo.set_active(0);  // manual keeps what is on screen
  EXPECT_EQ(filenames()[0], "e_zero.jpg");
}

TEST_F(LoaderTest, ZoomRefreshesThumbnailsAndKeepsEverythingElse) {
  EXPECT_EQ(grid_item_width(), item_width_for(220));
  // The grid stays as it is, but the value is kept and applies to the folder opened next.
  p().zoom_scale.set_value(300);  // no folder yet: nothing changes
  EXPECT_EQ(grid_item_width(), item_width_for(220));
  TempDir dir;
  for (int i = 0; i < 6; ++i) write_jpeg(dir / ("z" + std::to_string(i) + ".jpg"), {.width = 200, .height = 100});
  load(dir.str());
  // The first folder after the slider moved gets items as wide as its thumbnails.
  EXPECT_EQ(grid_item_width(), item_width_for(300));
  for (const auto& r : rows()) EXPECT_EQ(r.thumb_width, 300);
  // Unticks the third row, so that a refresh which reset the ticks would be noticed. The snapshot
  // below is taken after this and the sort, and so holds both.
  w().on_cell_toggled("2");
  p().sort_combo.set_active(3);
  const auto before = rows();
  p().zoom_scale.set_value(600);
  EXPECT_EQ(grid_item_width(), item_width_for(600));
  WAIT_FOR(load_finished());
  drain_main_loop();
  const auto after = rows();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].filename, before[i].filename);
    EXPECT_EQ(after[i].selected, before[i].selected);
    EXPECT_EQ(after[i].markup, before[i].markup);
    EXPECT_EQ(after[i].thumb_width, 600);
    // 200x100 at a width of 600 gives a height of 300.
    EXPECT_EQ(after[i].thumb_height, 300);
  }
}

TEST_F(LoaderTest, ZoomChangesDuringALoadLoseNoImage) {
  TempDir dir;
  const int n = 60;
  for (int i = 0; i < n; ++i)
    write_jpeg(dir / ("img" + std::to_string(i) + ".jpg"), {.width = 640, .height = 480});
  w().start_loading_folder(dir.str());
  WAIT_FOR(rows().size() >= 3);
  for (int v : {100, 140, 180}) {
    p().zoom_scale.set_value(v);
    // The condition is never true, so this just runs the main loop for 20 ms: long enough for some
    // rows to land between two zooms, and short against the whole load.
    run_until([&] { return false; }, std::chrono::milliseconds(20));
  }
  WAIT_FOR(load_finished() && rows().size() == static_cast<std::size_t>(n));
  drain_main_loop();
  EXPECT_EQ(rows().size(), static_cast<std::size_t>(n));
  // The row count rules out lost images; as many distinct names rule out one loaded twice standing
  // in for another.
  EXPECT_EQ(name_set(rows()).size(), static_cast<std::size_t>(n));
  for (const auto& r : rows()) {
    EXPECT_EQ(r.thumb_width, 180) << r.filename;
    // 480 * 180 / 640 is 135, so no thumbnail of a passed zoom value, such as 140, may remain.
    EXPECT_EQ(r.thumb_height, 135) << r.filename;
  }
  EXPECT_FALSE(p().progress_bar.get_visible());
}

TEST_F(LoaderTest, RefreshedThumbnailsStayWithTheirImagesWhenRowsMove) {
  TempDir dir;
  // Images of distinct widths tell their thumbnails apart.
  for (int i = 0; i < 30; ++i)
    write_jpeg(dir / ("w" + std::to_string(100 + 3 * i) + ".jpg"), {.width = 100 + 3 * i, .height = 100});
  load(dir.str());
  p().zoom_scale.set_value(200);
  // Reorder while the refresh runs, then move rows again.
  p().sort_combo.set_active(1);
  run_until([] { return false; }, std::chrono::milliseconds(10));
  p().sort_combo.set_active(0);
  p().photos.remove({0});
  WAIT_FOR(load_finished());
  drain_main_loop();
  for (const auto& r : rows()) {
    const int width = std::stoi(r.filename.substr(1));
    EXPECT_EQ(r.thumb_width, 200) << r.filename;
    EXPECT_EQ(r.thumb_height, 100 * 200 / width) << r.filename;
  }
}

TEST_F(LoaderTest, ClosingDuringALoadWaitsOnlyForTheCurrentFile) {
  TempDir dir;
  for (int i = 0; i < 200; ++i) write_jpeg(dir / ("c" + std::to_string(i) + ".jpg"), {.width = 400, .height = 300});
  w().start_loading_folder(dir.str());
  WAIT_FOR(rows().size() >= 1);
  const auto start = std::chrono::steady_clock::now();
  // Runs the window's destructor, and so times whatever it waits for. Reading the rest of the 200
  // files first could take it past the limit.
  window.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(LoaderTest, QuickSuccessionOfOpensAndZoomsEndsWithEveryImageOnce) {
  TempDir a, b;
  // Every seventh file, from a0 on, is a .PNG, and the widths run from 160 to 164, so formats and
  // sizes mix within one load.
  for (int i = 0; i < 120; ++i)
    write_image(a / ("a" + std::to_string(i) + (i % 7 ? ".jpg" : ".PNG")), {.width = 160 + i % 5, .height = 120});
  for (int i = 0; i < 40; ++i) write_jpeg(b / ("b" + std::to_string(i) + ".jpeg"), {.width = 300, .height = 200});
  write_file(a / "broken.jpg", "not an image");
  ASSERT_EQ(mkfifo((a / "pipe.png").c_str(), 0600), 0);
  fs::create_directory(a / "dir.jpg");
  const auto pause = [] { run_until([] { return false; }, std::chrono::milliseconds(15)); };
  w().start_loading_folder(a.str());
  pause();
  p().zoom_scale.set_value(100);
  pause();
  w().start_loading_folder(b.str());
  // Follows the opening of b with no main loop in between, so b's load is replaced before it can
  // show a row.
  w().start_loading_folder(a.str());
  pause();
  p().zoom_scale.set_value(140);
  p().sort_combo.set_active(1);
  pause();
  p().zoom_scale.set_value(120);
  // Folder a has 123 entries; the broken file, the pipe and the directory make no rows, which
  // leaves 120.
  WAIT_FOR(load_finished() && rows().size() == 120);
  drain_main_loop();
  EXPECT_EQ(name_set(rows()).size(), 120u);
  for (const auto& r : rows()) EXPECT_EQ(r.thumb_width, 120) << r.filename;
  EXPECT_FALSE(p().progress_bar.get_visible());
  EXPECT_EQ(grid_item_width(), item_width_for(120));
}

TEST_F(LoaderTest, HandOffTakesOnlyTheCurrentRunsItems) {
  // Builds an item as a worker would, with a path that does not exist, since nothing here needs
  // the file.
  auto item = [&](const std::string& name, unsigned run, bool given_up = false) {
    LoadedItem i;
    i.file_path = "/nonexistent/" + name;
    i.filename = name;
    i.date_text = "File Date";
    i.date_key = 1;
    i.width = 10;
    i.height = 5;
    i.file_size = 2048;
    i.run = run;
    i.given_up = given_up;
    return i;
  };
  const unsigned run = p().loader.run();
  // A total of three matches the current run's items: a.jpg, broken.jpg and, later, b.jpg. The one
  // from another run must not count.
  p().items_total = 3;
  p().loader.push(item("old.jpg", run + 7));
  p().loader.push(item("a.jpg", run));
  p().loader.push(item("broken.jpg", run, true));
  // Called directly, so the drain happens here and not whenever the main loop gets to it.
  w().on_worker_notification();
  EXPECT_EQ(filenames(), (std::vector<std::string>{"a.jpg"}));
  EXPECT_EQ(row(0).info, "File Date | 10x5 | 2KB");
  // a.jpg and broken.jpg: an item given up on makes no row but still counts as done.
  EXPECT_EQ(p().items_done, 2);
  EXPECT_TRUE(p().progress_bar.get_visible());
  p().loader.push(item("b.jpg", run));
  w().on_worker_notification();  // each call drains what is queued, at once
  EXPECT_EQ(filenames(), (std::vector<std::string>{"a.jpg", "b.jpg"}));
  // b.jpg was the third of three, so this drain ends the load: the bar goes and both counters
  // return to zero.
  EXPECT_FALSE(p().progress_bar.get_visible());
  EXPECT_EQ(p().items_total, 0);
  EXPECT_EQ(p().items_done, 0);
}

TEST_F(LoaderTest, RowsPastTheScreenWaitALittleForTheirPreviewAndTheLastDrainsDoNot) {
  // "_1" becomes "_2": each pair of rows makes a clash, which the status
  // bar counts as the last preview saw it.
  const auto clashes = [](int n) { return std::to_string(n) + " names clash; they get _1, _2 suffixes"; };
  // Within a frame's wait or two: well before the spaced preview's 250 ms.
  const auto soon = [&](int n) {
    return run_until([&] { return status_text() == clashes(n); }, std::chrono::milliseconds(150));
  };
  w().set_default_size(900, 700);
  w().show();
  WAIT_FOR(w().get_mapped());
  p().mode_combo.set_active(1);
  p().find_entry.set_text("_1");
  p().replace_entry.set_text("_2");
  p().items_total = 85;
  for (int n = 0; n < 79; ++n) p().loader.push(loaded_item("p" + std::to_string(n / 2) + (n % 2 ? "_2.jpg" : "_1.jpg")));
  p().loader.push(loaded_item("zz.jpg"));
  w().on_worker_notification();
  drain_main_loop();
  ASSERT_LT(p().grid.visible_range().last, 80);
  EXPECT_TRUE(soon(39));
  // The progress bar the drain showed takes its room first: a grid that
  // shrinks or grows on the screen has its labels worked out at once.
  WAIT_FOR(p().progress_bar.get_allocated_height() > 1);
  drain_main_loop();
  p().loader.push(loaded_item("p39_2.jpg"));
  w().on_worker_notification();
  drain_main_loop();
  p().preview.wait();  // any plan made for it is in
  drain_main_loop();
  WAIT_FOR(status_text() == clashes(40));
  // Rows that land on the screen show their labels soon, however recent
  // the last preview (the sort's).
  p().sort_combo.set_active(1);
  p().loader.push(loaded_item("a_1.jpg"));
  p().loader.push(loaded_item("a_2.jpg"));
  w().on_worker_notification();
  ASSERT_EQ(row(0).filename, "a_1.jpg");
  EXPECT_TRUE(soon(41));
  p().loader.push(loaded_item("y_1.jpg"));
  p().loader.push(loaded_item("y_2.jpg"));
  w().on_worker_notification();  // the load's last
  EXPECT_TRUE(soon(42));
}

TEST_F(LoaderTest, AFolderOpenedSaysWhatItShowsAndWhatItLeavesOut) {
  EXPECT_TRUE(p().placeholder_label.get_visible());
  EXPECT_EQ(p().placeholder_label.get_text(), "Open a folder of photos to begin");
  TempDir dir;
  write_image(dir / "a.jpg");
  write_image(dir / "b.png");
  write_file(dir / "notes.txt", "x");
  write_file(dir / "IMG_1.CR2", "raw");
  write_file(dir / "a.jpg.xmp", "x");  // shown with its photo
  // A photo that cannot be shown leaves its sidecar unshown too.
  write_file(dir / "c.jpg", "not an image");
  write_file(dir / "c.xmp", "x");
  std::filesystem::create_directory(dir / "sub");  // a folder is no file
  load(dir.str());
  EXPECT_FALSE(p().placeholder_label.get_visible());
  EXPECT_EQ(status_text(), "2 photos (1 companion file with them); 4 other files not shown");
  apply();
  WAIT_FOR(load_finished());
  drain_main_loop();
  EXPECT_EQ(status_text(), "Rename Finished.");  // a reload keeps the batch's message
  TempDir empty;
  load(empty.str());
  EXPECT_EQ(status_text(), "No photos");
}

// Beyond what the budget holds, thumbnails far from the screen are let go
// and come back when scrolled to.
TEST_F(LoaderTest, ThumbnailsFarFromTheScreenAreLetGoAndComeBack) {
  TempDir dir;
  for (int i = 0; i < 200; ++i) write_image(dir / ("m" + std::to_string(1000 + i) + ".jpg"));
  p().sort_combo.set_active(1);
  p().zoom_scale.set_value(600);
  w().set_default_size(900, 700);
  w().show();
  load(dir.str());
  const std::size_t capacity = thumbnails_in_budget(p().thumbnails.pixel_box(), thumbnail_memory_budget);
  ASSERT_LT(capacity, 200u);
  const auto with_thumbnails = [&] {
    std::vector<int> out;
    int i = 0;
    for (const auto& r : rows()) {
      if (r.thumb_width > 0) out.push_back(i);
      ++i;
    }
    return out;
  };
  WAIT_FOR(with_thumbnails().size() <= capacity);
  EXPECT_EQ(with_thumbnails().front(), 0);  // the rows shown keep theirs
  p().grid.scroll_to(199);
  WAIT_FOR(!with_thumbnails().empty() && with_thumbnails().back() == 199 && with_thumbnails().front() > 0);
  EXPECT_LE(with_thumbnails().size(), capacity);
  EXPECT_EQ(row(199).thumb_width, 600);
  // A reload keeps what it knew of every file, thumbnails or not.
  w().on_selection_change(false);
  w().on_cell_toggled("199");
  apply();
  WAIT_FOR(load_finished() && rows().size() == 200u && row(0).filename == "image_001.jpg");
  WAIT_FOR(row(0).thumb_width == 600);  // the row shown, after the batch, under Name
  EXPECT_LE(with_thumbnails().size(), capacity);
  // A zoom makes the rows near the screen anew; the others let go of what
  // they had of the old size.
  p().zoom_scale.set_value(560);
  const auto old_sizes = [&] {
    int n = 0;
    for (const auto& r : rows()) n += r.thumb_width > 0 && r.thumb_width != 560 ? 1 : 0;
    return n;
  };
  WAIT_FOR(load_finished() && old_sizes() == 0);
  EXPECT_EQ(row(0).thumb_width, 560);
  EXPECT_LE(with_thumbnails().size(), thumbnails_in_budget(p().thumbnails.pixel_box(), thumbnail_memory_budget));
}

// A sort, or rows going, brings rows from far away onto the screen without
// a scroll: their thumbnails, let go while they were far, come back.
TEST_F(LoaderTest, RowsASortOrARemovalBringsOntoTheScreenGetTheirThumbnails) {
  TempDir dir;
  for (int i = 0; i < 200; ++i) write_image(dir / ("m" + std::to_string(1000 + i) + ".jpg"));
  p().sort_combo.set_active(1);
  p().zoom_scale.set_value(600);
  w().set_default_size(900, 700);
  w().show();
  load(dir.str());
  const std::size_t capacity = thumbnails_in_budget(p().thumbnails.pixel_box(), thumbnail_memory_budget);
  ASSERT_LT(capacity, 200u);
  const auto with_thumbnails = [&] {
    std::size_t n = 0;
    for (const auto& r : rows()) n += r.thumb_width > 0;
    return n;
  };
  WAIT_FOR(with_thumbnails() <= capacity && row(0).thumb_width == 600);
  ASSERT_LE(row(199).thumb_width, 0) << "far from the screen, let go";
  p().sort_combo.set_active(3);  // Newest: the last files written come first
  WAIT_FOR(row(0).filename == "m1199.jpg");
  WAIT_FOR(row(0).thumb_width == 600 && row(1).thumb_width == 600);
  // The rows on the screen go (to the trash): rows from far below take
  // their places, with no scroll.
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < 150; ++i) shown.push_back(i);
  p().photos.remove(shown);
  ASSERT_LE(row(0).thumb_width, 0) << "far from the screen before";
  WAIT_FOR(row(0).thumb_width == 600 && row(1).thumb_width == 600);
}

TEST_F(LoaderTest, ThumbnailsAreReadBackForTheScreenNotForRowsAShiftBringsIntoTheKeptRange) {
  TempDir dir;
  for (int i = 0; i < 100; ++i) write_image(dir / ("m" + std::to_string(1000 + i) + ".jpg"));
  p().zoom_scale.set_value(600);
  w().set_default_size(900, 700);
  w().show();
  load(dir.str());
  const std::size_t capacity = thumbnails_in_budget(p().thumbnails.pixel_box(), thumbnail_memory_budget);
  ASSERT_LT(capacity, 100u);
  p().keep_thumbnails_near_view();
  WAIT_FOR(!p().fetching_thumbnails() || load_finished());
  const auto lacking = [&](std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from; i < to; ++i) n += row(i).thumb_width > 0 ? 0 : 1;
    return n;
  };
  ASSERT_EQ(lacking(0, capacity), 0);
  ASSERT_GT(lacking(capacity, 100), 0);
  // The first row goes: one without a thumbnail moves into the kept range,
  // far below the screen, and is not asked for.
  p().photos.remove({0});
  p().keep_thumbnails_near_view();
  EXPECT_FALSE(p().fetching_thumbnails());
  EXPECT_EQ(lacking(capacity - 1, capacity), 1);
  // A row on the screen without one is.
  p().photos.set_thumbnail(0, {});
  p().keep_thumbnails_near_view();
  EXPECT_TRUE(p().fetching_thumbnails());
  WAIT_FOR(row(0).thumb_width == 600);
}

TEST(LoaderQueue, ADrainTakesAtMostWhatItAsksForInTheOrderQueued) {
  // The notification callback does nothing, so items stay queued until take() is called. No window
  // or main loop is involved.
  Loader loader{[] {}};
  for (int i = 0; i < 5; ++i) {
    LoadedItem item;
    item.file_path = std::to_string(i);
    item.run = loader.run() + (i == 1 ? 1 : 0);  // one of another run, dropped
    loader.push(std::move(item));
  }
  const std::deque<LoadedItem> first = loader.take(3);
  // Three items leave the queue, 0, 1 and 2, but 1 belongs to another run and is dropped. The
  // limit counts what is taken off the queue, not what is returned.
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].file_path, "0");
  EXPECT_EQ(first[1].file_path, "2");
  EXPECT_FALSE(loader.queue_empty());
  const std::deque<LoadedItem> rest = loader.take();
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[0].file_path, "3");
  EXPECT_EQ(rest[1].file_path, "4");
  EXPECT_TRUE(loader.queue_empty());
}

namespace {

// Where a thumbnail was finalised.
struct Finalised {
  // A weak reference does not keep the pixbuf alive. Its callback runs on whichever thread drops
  // the last reference and writes through this pointer, so a Finalised must stay in place at least
  // until its pixbuf is gone.
  explicit Finalised(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf) {
    g_object_weak_ref(
        G_OBJECT(pixbuf->gobj()),
        +[](gpointer data, GObject*) {
          auto* f = static_cast<Finalised*>(data);
          std::lock_guard<std::mutex> lock(f->mutex);
          f->where = std::this_thread::get_id();
          f->gone = true;
        },
        this);
  }
  // False while the pixbuf still lives, so a thumbnail that was never released fails the check as
  // well.
  bool elsewhere() {
    std::lock_guard<std::mutex> lock(mutex);
    return gone && where != std::this_thread::get_id();
  }
  bool finalised() {
    std::lock_guard<std::mutex> lock(mutex);
    return gone;
  }
  // Guards the two fields below, which the releasing thread writes while the test's thread may be
  // polling them.
  std::mutex mutex;
  std::thread::id where;
  bool gone = false;
};

// An item whose thumbnail has no holder but the item itself, so that moving the item away leaves
// the caller without a reference.
LoadedItem item_with_thumbnail(unsigned run) {
  LoadedItem item;
  item.run = run;
  item.file_path = "/nonexistent/t.jpg";
  item.filename = "t.jpg";
  item.thumbnail = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 64, 48);
  return item;
}

}  // namespace

TEST(LoaderQueue, WhatTheWindowTookIsLetGoOnAnotherThread) {
  // The workers' memory, freed on the window's thread, waited for their
  // heaps' locks: a thumbnail taken and used is finalised elsewhere.
  std::unique_ptr<Finalised> seen;
  {
    Loader loader{[] {}};
    LoadedItem item = item_with_thumbnail(loader.run());
    // Set up before the item is moved into the queue. It is declared outside the block because it
    // has to outlive the loader, whose end may be when the callback runs.
    seen = std::make_unique<Finalised>(item.thumbnail);
    loader.push(std::move(item));
    std::deque<LoadedItem> taken = loader.take();
    ASSERT_EQ(taken.size(), 1u);
    // Hands over the whole batch by move, so this thread keeps no reference and cannot be the one
    // to release the pixbuf.
    loader.dispose(std::move(taken));
  }  // the loader ends after its disposer has let go of everything
  EXPECT_TRUE(seen->elsewhere());
}

TEST_F(LoaderTest, ADrainLetsGoOfWhatItTookOnAnotherThread) {
  // One item of another run, which the drain drops, and one given up on,
  // which makes no row: nothing but the drain holds either.
  LoadedItem old_run = item_with_thumbnail(p().loader.run() + 7);
  LoadedItem given_up = item_with_thumbnail(p().loader.run());
  given_up.given_up = true;
  // The watchers take no reference of their own, and both items are moved away below, so nothing
  // in the test keeps the pixbufs alive.
  Finalised dropped(old_run.thumbnail), used(given_up.thumbnail);
  // One, not two: the item of the other run does not count towards this load.
  p().items_total = 1;
  p().loader.push(std::move(old_run));
  p().loader.push(std::move(given_up));
  w().on_worker_notification();
  WAIT_FOR(dropped.finalised() && used.finalised());
  EXPECT_TRUE(dropped.elsewhere());
  EXPECT_TRUE(used.elsewhere());
}

TEST_F(LoaderTest, ANewLoadLetsTheOldRowsGo) {
  TempDir first, second;
  write_jpeg(first / "a.jpg", {.width = 40, .height = 30});
  write_jpeg(first / "b.jpg", {.width = 40, .height = 30});
  write_jpeg(second / "c.jpg", {.width = 40, .height = 30});
  load(first.str());
  ASSERT_EQ(filenames().size(), 2u);
  // A thumbnail of the first folder: nothing holds it once its row is gone.
  GdkPixbuf* old_thumbnail = p().photos[0].thumbnail->gobj();
  ASSERT_NE(old_thumbnail, nullptr);
  gpointer held = old_thumbnail;
  g_object_add_weak_pointer(G_OBJECT(old_thumbnail), &held);
  load(second.str());
  WAIT_FOR(held == nullptr);
  EXPECT_EQ(filenames(), std::vector<std::string>{"c.jpg"});
  EXPECT_EQ(p().grid.count(), 1);
  w().on_selection_change(false);
  EXPECT_FALSE(rows().at(0).selected);
}

TEST_F(LoaderTest, AReloadOfTheSameFolderTakesWhatItKnewInsteadOfReadingAgain) {
  TempDir dir, other;
  write_jpeg(dir / "a.jpg", {.width = 40, .height = 30});
  write_jpeg(other / "b.jpg", {.width = 40, .height = 30});
  load(dir.str());
  ASSERT_EQ(filenames(), std::vector<std::string>{"a.jpg"});
  const RowView before = rows().at(0);
  // The same file to a stat, but nothing a decoder could read.
  struct stat st {};
  ASSERT_EQ(::stat((dir / "a.jpg").c_str(), &st), 0);
  // The same number of bytes, all "x", so the size still matches while the content cannot be
  // decoded.
  write_file(dir / "a.jpg", std::string(static_cast<std::size_t>(st.st_size), 'x'));
  // Writing changed the modification time; both times are put back to the nanosecond so that they
  // match what the first load saw.
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "a.jpg").c_str(), times, 0), 0);
  load(dir.str());
  // A row can now come only from what the window remembered, as reading the file again would give
  // it up.
  ASSERT_EQ(filenames(), std::vector<std::string>{"a.jpg"}) << "the reload read the file again";
  EXPECT_EQ(rows().at(0).info, before.info);
  EXPECT_EQ(rows().at(0).thumb_width, before.thumb_width);
  // Another folder in between, and the file is read as it now is.
  load(other.str());
  load(dir.str());
  // Opening the other folder ended what was remembered of this one, so the file is read, fails to
  // decode and makes no row.
  EXPECT_TRUE(filenames().empty());
}

TEST_F(LoaderTest, LabelsOffTheScreenAreWrittenOnceTheLoadIsOverWithoutAReader) {
  TempDir dir;
  for (int i = 0; i < 40; ++i) write_jpeg(dir / ("p" + std::to_string(100 + i) + ".jpg"), {.width = 40, .height = 30});
  load(dir.str());
  const std::vector<std::string> labels = markups();
  ASSERT_EQ(labels.size(), 40u);
  EXPECT_NE(labels.back().find("image_040.jpg"), std::string::npos) << labels.back();
}
