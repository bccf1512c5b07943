// The desktop's shared thumbnail cache: what is read back, what is ignored,
// what is written, and how entries follow renamed files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>

#include <gdkmm/pixbufloader.h>

#include "loading/load_item.h"
#include "thumbnails/thumbnail_cache.h"
#include "thumbnails/thumbnail_mover.h"
#include "support/image_fixtures.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Whole seconds, the unit the cache functions are given here. The struct starts zeroed, so a file
// that cannot be read gives 0.
long long mtime_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mtim.tv_sec;
}

// The colour is read from the high byte down as red, green, blue, alpha, so 0xff0000ff is opaque
// red.
Glib::RefPtr<Gdk::Pixbuf> solid(int width, int height, guint32 rgba) {
  auto p = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, width, height);
  p->fill(rgba);
  return p;
}

// Packs the bytes in the order that solid takes them. Alpha is set to 0xff instead of read,
// because a pixbuf without an alpha channel has only three bytes to a pixel.
guint32 first_pixel(const Glib::RefPtr<Gdk::Pixbuf>& p) {
  const guint8* px = p->get_pixels();
  return (guint32(px[0]) << 24) | (guint32(px[1]) << 16) | (guint32(px[2]) << 8) | 0xff;
}

// Naming the format makes the loader refuse anything but PNG, whatever the file is called. The
// pixbuf is taken after close, which ends the decoding, and carries the PNG's text entries as
// options.
Glib::RefPtr<Gdk::Pixbuf> decode_png(const std::string& path) {
  auto loader = Gdk::PixbufLoader::create("png");
  const std::string bytes = read_file(path);
  loader->write(reinterpret_cast<const guint8*>(bytes.data()), bytes.size());
  loader->close();
  return loader->get_pixbuf();
}

}  // namespace

TEST(ThumbnailCache, WrittenAsTheStandardAsksAndReadBack) {
  TempDir dir;
  const std::string photo = dir / "IMG 1 #ä.jpg";
  write_jpeg(photo, {.width = 800, .height = 600});
  const long long mtime = mtime_of(photo);
  ASSERT_EQ(thumbnail_class_for(220), 256);
  ASSERT_TRUE(write_cached_thumbnail(photo, mtime, fs::file_size(photo), solid(256, 192, 0xff0000ff), 256));
  const std::string uri = thumbnail_uri(photo);
  EXPECT_EQ(uri.rfind("file:///var/tmp/", 0), 0u) << uri;
  // The space and the # are escaped, and so is the ä, as the two bytes it has in UTF-8.
  EXPECT_NE(uri.find("IMG%201%20%23%C3%A4.jpg"), std::string::npos) << uri;
  const std::string entry = cached_thumbnail_path(uri, 256);
  EXPECT_EQ(fs::path(entry).parent_path().filename(), "large");
  struct stat st {};
  ASSERT_EQ(::stat(entry.c_str(), &st), 0);
  // Thumbnails may show private photos, so the standard asks for files and folders that only their
  // owner can open.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ::stat(fs::path(entry).parent_path().c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The test needs XDG_CACHE_HOME in its environment, as a string cannot be built from the null
  // that getenv gives otherwise.
  EXPECT_EQ(entry.rfind(std::string(getenv("XDG_CACHE_HOME")) + "/thumbnails/large/", 0), 0u) << entry;
  // No temporary left: other tests' entries share the folder, but every name is an MD5's.
  for (const auto& e : fs::directory_iterator(fs::path(entry).parent_path())) {
    // An MD5 is 32 hex digits, and .png makes it 36 characters. The first character that is no
    // lowercase hex digit must be the dot at 32, so a temporary's name would stand out.
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name.size() == 36 && name.substr(32) == ".png" &&
                name.find_first_not_of("0123456789abcdef") == 32)
        << name;
  }
  Glib::RefPtr<Gdk::Pixbuf> png = decode_png(entry);
  EXPECT_EQ(png->get_option("tEXt::Thumb::URI"), uri);
  EXPECT_EQ(png->get_option("tEXt::Thumb::MTime"), std::to_string(mtime));
  EXPECT_EQ(png->get_option("tEXt::Thumb::Size"), std::to_string(fs::file_size(photo)));

  // The entry of 256 by 192 is scaled down to the box asked for: 192 * 220 / 256 = 165.
  Glib::RefPtr<Gdk::Pixbuf> hit = read_cached_thumbnail(photo, mtime, 220);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->get_width(), 220);
  EXPECT_EQ(hit->get_height(), 165);
  EXPECT_EQ(first_pixel(hit), 0xff0000ffu);
  // A load takes it instead of decoding the photo, which is not red.
  const std::atomic<bool> stop{false};
  LoadedItem item = load_item(photo, 220, false, nullptr, stop);
  ASSERT_FALSE(item.given_up);
  EXPECT_EQ(first_pixel(item.thumbnail), 0xff0000ffu);
  // The size reported is still the photo's own, not the 256 of the cached entry.
  EXPECT_EQ(item.width, 800);
  EXPECT_EQ(item.file_size, fs::file_size(photo));
}

TEST(ThumbnailCache, EntriesThatDoNotFitTheFileAreIgnored) {
  TempDir dir;
  const std::string photo = dir / "a.jpg", other = dir / "b.jpg";
  write_jpeg(photo);
  write_jpeg(other);
  const long long mtime = mtime_of(photo);
  const std::string entry = cached_thumbnail_path(thumbnail_uri(photo), 256);
  // Puts a good entry back and shows that it can be read, so a refusal after it comes from the
  // damage done in between. The byte size stored is 1, which is not the photo's, so the successful
  // read also shows that the size is not compared.
  const auto reset = [&] {
    ASSERT_TRUE(write_cached_thumbnail(photo, mtime, 1, solid(256, 192, 0x00ff00ff), 256));
    ASSERT_TRUE(read_cached_thumbnail(photo, mtime, 220));
  };
  reset();
  EXPECT_FALSE(read_cached_thumbnail(photo, mtime + 1, 220)) << "a stale modification time";
  EXPECT_FALSE(read_cached_thumbnail(photo, mtime, 300)) << "smaller than the box";
  // Another file's entry under this file's name.
  ASSERT_TRUE(write_cached_thumbnail(other, mtime, 1, solid(256, 192, 0x00ff00ff), 256));
  // The copied entry is whole and has the right time, so only the address inside it can give it
  // away.
  fs::copy_file(cached_thumbnail_path(thumbnail_uri(other), 256), entry, fs::copy_options::overwrite_existing);
  EXPECT_FALSE(read_cached_thumbnail(photo, mtime, 220)) << "a wrong Thumb::URI";
  // An entry that names the file but not its time could be of any version of it.
  solid(256, 192, 0x00ff00ff)->save(entry, "png", {"tEXt::Thumb::URI"}, {thumbnail_uri(photo)});
  EXPECT_FALSE(read_cached_thumbnail(photo, mtime, 220)) << "no Thumb::MTime";
  reset();
  const std::string good = read_file(entry);
  write_file(entry, good.substr(0, good.size() / 2));
  EXPECT_FALSE(read_cached_thumbnail(photo, mtime, 220)) << "a truncated PNG";
  std::string huge = good;
  // Bytes 16 to 23 of a PNG hold width and height, high byte first. 0x000186a0 is 100000, so the
  // header declares 100000 * 100000 pixels, while the data behind it is still that of the small
  // picture.
  huge[16] = 0x00, huge[17] = 0x01, huge[18] = 0x86, huge[19] = 0xa0;  // 100000 pixels wide
  huge[20] = 0x00, huge[21] = 0x01, huge[22] = 0x86, huge[23] = 0xa0;
  write_file(entry, huge);
  EXPECT_FALSE(read_cached_thumbnail(photo, mtime, 220)) << "a PNG declaring gigapixels";
  write_file(entry, "\xff\xd8\xff\xe0 a JPEG named .png");
  EXPECT_FALSE(read_cached_thumbnail(photo, mtime, 220)) << "not a PNG";
  fs::remove(entry);
  // The path exists in this case, so a check for existence alone would not be enough.
  fs::create_directory(entry);
  EXPECT_FALSE(read_cached_thumbnail(photo, mtime, 220)) << "a folder";
}

TEST(ThumbnailCache, EntriesFollowRenamedFiles) {
  TempDir dir;
  const std::string photo = dir / "a.jpg", renamed = dir / "trip_1.jpg";
  write_jpeg(photo);
  const long long mtime = mtime_of(photo);
  ASSERT_TRUE(write_cached_thumbnail(photo, mtime, 7, solid(256, 192, 0x0000ffff), 256));
  ASSERT_TRUE(write_cached_thumbnail(photo, mtime, 7, solid(128, 96, 0x0000ffff), 128));
  fs::rename(photo, renamed);
  // The photo has already been renamed, so the old entries must be found from the old path alone.
  // A rename keeps the modification time, which is why mtime still holds for the new name.
  move_cached_thumbnails({{photo, renamed}});
  for (int c : {128, 256}) {
    EXPECT_FALSE(fs::exists(cached_thumbnail_path(thumbnail_uri(photo), c))) << c;
    Glib::RefPtr<Gdk::Pixbuf> moved = decode_png(cached_thumbnail_path(thumbnail_uri(renamed), c));
    ASSERT_TRUE(moved) << c;
    EXPECT_EQ(moved->get_option("tEXt::Thumb::URI"), thumbnail_uri(renamed));
    EXPECT_EQ(moved->get_option("tEXt::Thumb::MTime"), std::to_string(mtime));
    // The photo's size is not 7, so this shows that the value was carried over from the old entry
    // and not measured again.
    EXPECT_EQ(moved->get_option("tEXt::Thumb::Size"), "7");
    EXPECT_EQ(moved->get_width(), c);
  }
  EXPECT_EQ(first_pixel(read_cached_thumbnail(renamed, mtime, 220)), 0x0000ffffu);
}

TEST(ThumbnailCache, FilesThatCannotBeDecodedAreRecordedOnce) {
  TempDir dir;
  const std::string broken = dir / "broken.jpg";
  write_jpeg(broken, {.width = 600, .height = 400});
  // A 12-bit frame: the header reads as any other, the decoder refuses it.
  std::string bytes = read_file(broken);
  const std::size_t sof = bytes.find("\xff\xc0");
  ASSERT_NE(sof, std::string::npos);
  // The marker FF C0 starts the frame header of a baseline JPEG. Two marker bytes and two length
  // bytes come before the sample precision, hence the offset of 4.
  bytes[sof + 4] = 12;
  write_file(broken, bytes);
  const std::atomic<bool> stop{false};
  // Taken after the rewrite, because the failure is recorded for the file as it is now.
  const long long mtime = mtime_of(broken);
  EXPECT_FALSE(thumbnail_failed_before(broken, mtime));
  LoadedItem first = load_item(broken, 220, false, nullptr, stop);
  ASSERT_TRUE(first.given_up);
  EXPECT_TRUE(thumbnail_failed_before(broken, mtime));
  // The record holds for one modification time, so a file that has changed since gets another try.
  EXPECT_FALSE(thumbnail_failed_before(broken, mtime + 1));
  EXPECT_TRUE(load_item(broken, 220, false, nullptr, stop).given_up);
}

TEST(ThumbnailCache, AClassFolderThatIsALinkHandsNoModeToItsTarget) {
  TempDir dir, elsewhere;
  const std::string photo = dir / "a.jpg";
  write_jpeg(photo, {.width = 2000, .height = 1500});
  const fs::path folder = fs::path(thumbnail_cache_root()) / "xx-large";
  std::error_code ec;
  // The cache folder is shared between tests, so an earlier one may have left this folder behind,
  // and the link could not be made over it.
  fs::remove_all(folder, ec);
  fs::create_directories(folder.parent_path());
  // chmod sets the mode whatever the umask is. It must differ from the 0700 of the cache's own
  // folders, or a mode passed on through the link would not be noticed.
  ASSERT_EQ(::chmod(elsewhere.str().c_str(), 0755), 0);
  fs::create_symlink(elsewhere.path(), folder);
  // The result is not looked at: whether the entry is written or not, only the mode of the link's
  // target counts.
  write_cached_thumbnail(photo, mtime_of(photo), fs::file_size(photo), solid(1024, 768, 0xff0000ff), 1024);
  struct stat st {};
  ASSERT_EQ(::stat(elsewhere.str().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // This removes the link and not its target. Left in place, it would point later entries of this
  // class at a folder that is deleted with the test.
  fs::remove(folder);
}

TEST(ThumbnailMoves, LaterBatchesJoinOrCancelTheMovesStillWaiting) {
  using Renames = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* what;
    std::vector<Renames> batches;
    Renames taken;
  };
  // The renames of one batch happen together, so in a swap both sides refer to the names before
  // it, and a swap must not cancel itself. The next batch starts from the names the one before
  // left, which lets a to b and b to c become a to c.
  const Case cases[] = {
      {"a rename, then its next", {{{"a", "b"}}, {{"b", "c"}}}, {{"a", "c"}}},
      {"forth and back", {{{"a", "b"}}, {{"b", "a"}}}, {}},
      {"a swap in one batch", {{{"a", "b"}, {"b", "a"}}}, {{"a", "b"}, {"b", "a"}}},
      {"a swap, then undone", {{{"a", "b"}, {"b", "a"}}, {{"b", "a"}, {"a", "b"}}}, {}},
      {"a batch, then its undo, then again", {{{"a", "x"}, {"b", "y"}}, {{"x", "a"}, {"y", "b"}}, {{"a", "x"}}},
       {{"a", "x"}}},
      {"unrelated renames keep their order", {{{"a", "b"}}, {{"c", "d"}}, {{"b", "e"}}}, {{"a", "e"}, {"c", "d"}}},
  };
  for (const Case& c : cases) {
    ThumbnailMoves moves;
    for (const Renames& batch : c.batches) moves.add(batch);
    Renames taken;
    while (auto next = moves.take()) taken.push_back(*next);
    // The order counts: in the last case b to e joins the waiting a to b, which keeps its place
    // ahead of c to d.
    EXPECT_EQ(taken, c.taken) << c.what;
    EXPECT_EQ(moves.size(), 0u) << c.what;
  }
  // A move already taken is not joined: the next one follows it.
  ThumbnailMoves moves;
  moves.add({{"a", "b"}});
  EXPECT_EQ(moves.take(), (std::pair<std::string, std::string>{"a", "b"}));
  // The first move may already have been carried out, so its reverse has to be carried out too.
  // Cancelling it would leave the entry under b.
  moves.add({{"b", "a"}});
  EXPECT_EQ(moves.take(), (std::pair<std::string, std::string>{"b", "a"}));
  EXPECT_FALSE(moves.take());
}
