// Clips as items: told by their bytes, dated by their container, a frame a
// tenth in with a film mark, and every broken clip loaded to the end.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>

#include "decode/video_file.h"
#include "loading/info_line.h"
#include "loading/load_item.h"
#include "support/image_fixtures.h"
#include "support/temp_dir.h"
#include "support/video_fixtures.h"
#include "thumbnails/thumbnail_cache.h"

namespace fs = std::filesystem;

namespace {

LoadedItem load(const std::string& path, int box = 128) {
  static const std::atomic<bool> stop{false};
  return load_item(path, box, false, nullptr, stop);
}

std::optional<VideoFile> read(const std::string& path, int box = 128) {
  const std::vector<unsigned char> head = file_bytes(path);
  const auto container = video_container(head.data(), head.size());
  if (!container) return std::nullopt;
  return read_video(path, *container, box, true);
}

// The mean of a pixbuf's channels over a column band, 0 to 255.
double mean(const Glib::RefPtr<Gdk::Pixbuf>& p, int x0, int x1) {
  double sum = 0;
  long n = 0;
  for (int y = 0; y < p->get_height(); ++y)
    for (int x = x0; x < x1; ++x, ++n) {
      const guint8* q = p->get_pixels() + y * p->get_rowstride() + x * p->get_n_channels();
      sum += (q[0] + q[1] + q[2]) / 3.0;
    }
  return n ? sum / n : 0;
}

// A zone for the duration of a test: the tests run in UTC otherwise.
struct Zone {
  explicit Zone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  ~Zone() {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

}  // namespace

TEST(Video, ContainersAreToldByTheirBytes) {
  TempDir dir;
  struct Case {
    const char* name;
    std::optional<VideoContainer> container;
  } cases[] = {
      {"a.mov", VideoContainer::QuickTime}, {"a.mp4", VideoContainer::QuickTime}, {"a.mkv", VideoContainer::Matroska},
      {"a.webm", VideoContainer::Matroska}, {"a.avi", VideoContainer::Avi},      {"a.mts", VideoContainer::MpegTs},
  };
  for (const Case& c : cases) {
    write_clip(dir / c.name, {.seconds = 1, .codec = std::string(c.name).ends_with("webm") ? "libvpx" : "mpeg4"});
    const auto bytes = file_bytes(dir / c.name);
    EXPECT_EQ(video_container(bytes.data(), bytes.size()), c.container) << c.name;
  }
  // A HEIC's boxes begin the same way; a JPEG named .MOV is no clip.
  const unsigned char heic[] = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0};
  const unsigned char jpeg[] = {0xff, 0xd8, 0xff, 0xe0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1};
  EXPECT_FALSE(video_container(heic, sizeof heic));
  EXPECT_FALSE(video_container(jpeg, sizeof jpeg));
  EXPECT_FALSE(video_container(jpeg, 3));
}

TEST(Video, DatedByTheContainerAndNamedByItsCamera) {
  const Zone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
  TempDir dir;
  struct Case {
    const char* what;
    ClipSpec clip;
    const char *date, *zone;
  } cases[] = {
      {"QuickTime's UTC, in the machine's zone", {.creation_time = "2024-07-04T08:00:00Z"}, "2024:07:04 10:00:00", ""},
      {"Apple's wall time as it states it, zone and all",
       {.creation_time = "2024-07-04T08:00:00Z", .apple_date = "2024-07-04T14:30:05-0400"},
       "2024:07:04 14:30:05",
       "-04:00"},
      {"no date: the file's time", {}, "", ""},
      {"a clock never set (1904 or 1970)", {.creation_time = "1970-01-01T00:00:00Z"}, "", ""},
  };
  for (const Case& c : cases) {
    const std::string path = dir / "clip.mov";
    write_clip(path, c.clip);
    const auto video = read(path);
    ASSERT_TRUE(video) << c.what;
    EXPECT_EQ(video->date, c.date) << c.what;
    EXPECT_EQ(video->zone, c.zone) << c.what;
  }
  write_clip(dir / "IMG_1.MOV", {.seconds = 3, .content_id = "A1-B2", .make = "Apple", .model = "iPhone 15 Pro"});
  const auto phone = read(dir / "IMG_1.MOV");
  ASSERT_TRUE(phone);
  EXPECT_EQ(phone->make, "Apple");
  EXPECT_EQ(phone->model, "iPhone 15 Pro");
  EXPECT_EQ(phone->content_identifier, "A1-B2");
  EXPECT_NEAR(phone->seconds, 3.0, 0.1);
  // The item: dated as the clock read, "Video | 0:03 | 320x240 | …KB", named by its camera.
  set_mtime(dir / "IMG_1.MOV", 1700000000);
  const LoadedItem item = load(dir / "IMG_1.MOV");
  ASSERT_FALSE(item.given_up);
  EXPECT_EQ(item.camera, "iPhone 15 Pro");
  EXPECT_EQ(item.date_text, "14 Nov 2023 23:13 (file)");
  EXPECT_EQ(info_line(item.date_text, item.width, item.height, item.file_size, false, item.video_seconds),
            "14 Nov 2023 23:13 (file) | Video | 0:03 | 320x240 | " + std::to_string(item.file_size / 1024) + "KB");
  EXPECT_EQ(info_line("d", 3840, 2160, 812ull << 20, false, 42.4), "d | Video | 0:42 | 3840x2160 | 812MB");
  EXPECT_EQ(duration_text(3723), "1:02:03");
}

TEST(Video, TheFrameIsATenthInUprightAndMarkedAsFilm) {
  TempDir dir;
  // Black for its first second of ten: a first frame would be black.
  write_clip(dir / "fade.mp4", {.seconds = 10, .black_first_second = true});
  const LoadedItem fade = load(dir / "fade.mp4");
  ASSERT_FALSE(fade.given_up);
  ASSERT_TRUE(fade.thumbnail);
  EXPECT_EQ(fade.thumbnail->get_width(), 128);
  EXPECT_EQ(fade.thumbnail->get_height(), 96);
  const int w = fade.thumbnail->get_width();
  EXPECT_GT(mean(fade.thumbnail, w / 3, w), 60) << "the picture is the black first frame";
  // The film strip down the left edge is darker than the picture beside it.
  EXPECT_LT(mean(fade.thumbnail, 0, 4), mean(fade.thumbnail, 20, 40));
  // A phone held upright: the clip is turned, and so is its size.
  write_clip(dir / "upright.mov", {.seconds = 1, .width = 320, .height = 180, .rotate = 90});
  const LoadedItem upright = load(dir / "upright.mov");
  ASSERT_TRUE(upright.thumbnail);
  EXPECT_EQ(upright.width, 180);
  EXPECT_EQ(upright.height, 320);
  EXPECT_GT(upright.thumbnail->get_height(), upright.thumbnail->get_width());
}

TEST(Video, BrokenTruncatedAndFlippedClipsLoadToTheEnd) {
  TempDir dir;
  std::mt19937 random(42);
  const char* kinds[] = {"mp4", "mov", "mkv", "mts", "avi"};
  std::vector<std::string> made;
  for (const char* kind : kinds) {
    const std::string good = dir / (std::string("good.") + kind);
    write_clip(good, {.seconds = 2, .codec = "mpeg4"});
    const std::vector<unsigned char> bytes = file_bytes(good);
    fs::remove(good);
    for (int i = 0; i < 10; ++i) {
      std::vector<unsigned char> broken = bytes;
      if (i < 4) {
        broken.resize(broken.size() * (i + 1) / 10);  // cut short
      } else {
        // Bytes flipped past the first sixteen, so the container is still told.
        const int flips = i < 7 ? 20 : 2000;
        for (int f = 0; f < flips; ++f) broken[16 + random() % (broken.size() - 16)] ^= static_cast<unsigned char>(1 + random() % 255);
      }
      made.push_back(dir / ("broken_" + std::to_string(i) + "." + kind));
      write_bytes(made.back(), broken);
    }
  }
  // Fifty, and each is an item: with a frame where one decoded, a film icon where none did.
  ASSERT_EQ(made.size(), 50u);
  for (const std::string& path : made) {
    const LoadedItem item = load(path);
    EXPECT_FALSE(item.given_up) << path;
    EXPECT_TRUE(item.thumbnail) << path;
  }
  // No clip at all, named as one: not shown.
  write_bytes(dir / "notes.mov", {'h', 'e', 'l', 'l', 'o'});
  EXPECT_TRUE(load(dir / "notes.mov").given_up);
}

TEST(Video, TheFrameGoesToTheSharedCacheAndComesBackFromIt) {
  TempDir dir;
  const std::string path = dir / "C0001.MP4";
  write_clip(path, {.seconds = 2});
  const LoadedItem first = load(path);
  ASSERT_TRUE(first.thumbnail);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  const auto cached = read_cached_thumbnail(path, st.st_mtim.tv_sec, 128);
  ASSERT_TRUE(cached) << "no thumbnail in the shared cache";
  // Cached as the frame alone: other programs read the cache too.
  ASSERT_EQ(cached->get_width(), first.thumbnail->get_width());
  EXPECT_GT(std::abs(mean(cached, 0, 4) - mean(first.thumbnail, 0, 4)), 10);
  EXPECT_NEAR(mean(cached, 40, 100), mean(first.thumbnail, 40, 100), 2);
  const LoadedItem again = load(path);
  ASSERT_TRUE(again.thumbnail);
  EXPECT_EQ(again.video_seconds, first.video_seconds);
}
