/*
 * Follows an image from its folder listing to its thumbnail, with each stage tested on files made
 * in a temporary directory. The folder scan picks paths by name, the file reader turns a path into
 * bytes, the header reader takes kind and size from those bytes, and the thumbnail maker needs
 * both bytes and header. Many cases feed in damaged, mislabelled or oversized data, made by
 * patching bytes or building them by hand, and expect an empty result instead of a crash or a huge
 * allocation.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>

#include "loading/folder_scan.h"
#include "names/image_names.h"
#include "decode/image_file.h"
#include "decode/thumbnail.h"
#include "metadata/exif_reader.h"
#include "support/image_fixtures.h"
#include "support/temp_dir.h"

namespace {

// Reads through the test support's read_file, so the header and thumbnail tests do not depend on
// the image file reader.
std::vector<unsigned char> bytes_of(const std::string& path) {
  const std::string s = read_file(path);
  return {s.begin(), s.end()};
}

// Finds the SOF0 segment of a baseline JPEG and declares another size.
void patch_jpeg_size(std::vector<unsigned char>& b, int width, int height) {
  // The search begins after the two-byte start marker, and the bound on i keeps the last write, at
  // i + 8, inside the buffer.
  for (std::size_t i = 2; i + 9 < b.size(); ++i)
    if (b[i] == 0xff && b[i + 1] == 0xc0) {
      // After the marker come two bytes of length and one of precision, then height and width with
      // the high byte first. A side of 65500 is stored as ff dc.
      b[i + 5] = height >> 8;
      b[i + 6] = height & 0xff;
      b[i + 7] = width >> 8;
      b[i + 8] = width & 0xff;
      return;
    }
  // FAIL() returns from this helper only; the calling test goes on.
  FAIL() << "no SOF0 segment";
}

}  // namespace

TEST(FolderScan, ListsImagesByExtensionOnlyInNameOrderWithNumbersAsNumbers) {
  TempDir dir;
  // Made in an order neither the disk's listing nor the names' follow.
  for (const char* name : {"img_10.jpg", "b.png", "img_2.jpg", "a.jpg", "c.jpeg", "d.gif", "e.jpe", "img_1.jpg"})
    write_file(dir / name, "x");
  // The file inside sub must stay out of the list, as the scan does not descend. The directory
  // named folder.jpg is listed, since the extension alone decides here; read_image_file is what
  // turns directories away.
  std::filesystem::create_directory(dir / "sub");
  write_file(dir / "sub/inner.jpg", "x");
  std::filesystem::create_directory(dir / "folder.jpg");
  FolderScan scan = scan_folder(dir.str());
  EXPECT_TRUE(scan.error.empty());
  std::vector<std::string> names;
  for (const auto& p : scan.paths) names.push_back(p.filename().string());
  EXPECT_EQ(names,
            (std::vector<std::string>{"a.jpg", "b.png", "c.jpeg", "folder.jpg", "img_1.jpg", "img_2.jpg", "img_10.jpg"}));
  // A hidden image is listed; a bare extension is no image's name.
  write_file(dir / ".hidden.jpg", "x");
  write_file(dir / ".jpg", "x");
  // Two files were added but the count grows by one, for .hidden.jpg.
  EXPECT_EQ(scan_folder(dir.str()).paths.size(), names.size() + 1);
}

TEST(FolderScan, UnlistableFolderGivesReason) {
  EXPECT_FALSE(scan_folder("").error.empty());
  FolderScan gone = scan_folder("/nonexistent/quillmark");
  EXPECT_TRUE(gone.paths.empty());
  EXPECT_NE(gone.error.find("No such file or directory"), std::string::npos) << gone.error;
}

TEST(ImageFile, ReadsRegularFilesAndRefusesSpecialOnes) {
  TempDir dir;
  write_jpeg(dir / "a.jpg");
  ASSERT_TRUE(read_image_file(dir / "a.jpg").has_value());
  // A link is followed, so what counts is the kind of file it leads to.
  std::filesystem::create_symlink(dir / "a.jpg", dir / "link.jpg");
  EXPECT_TRUE(read_image_file(dir / "link.jpg").has_value());
  ASSERT_EQ(mkfifo((dir / "fifo.jpg").c_str(), 0600), 0);
  EXPECT_FALSE(read_image_file(dir / "fifo.jpg").has_value());  // would block forever if opened plainly
  std::filesystem::create_directory(dir / "dir.jpg");
  EXPECT_FALSE(read_image_file(dir / "dir.jpg").has_value());
  EXPECT_FALSE(read_image_file("/dev/null").has_value());
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock = dir / "sock.png";
  // snprintf cuts the path to the size of sun_path and always ends it with a zero.
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock.c_str());
  // Binding creates the socket's entry in the directory. The assertion makes sure that the refusal
  // below is not just that of a missing file.
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_FALSE(read_image_file(sock).has_value());
  close(s);
  EXPECT_FALSE(read_image_file(dir / "missing.jpg").has_value());
}

TEST(ImageFile, ABufferGivenBackHoldsTheNextFileAndNothingOfTheLast) {
  TempDir dir;
  write_file(dir / "big", std::string(100000, 'x'));
  write_file(dir / "small", "abc");
  std::optional<ImageFile> big = read_image_file(dir / "big");
  ASSERT_TRUE(big);
  // The move hands the buffer over, so big->bytes must not be used after this line.
  recycle_image_bytes(std::move(big->bytes));
  const std::optional<ImageFile> small = read_image_file(dir / "small");
  ASSERT_TRUE(small);
  // Exactly three bytes may come back, although the reused buffer held 100000 before.
  EXPECT_EQ(std::string(small->bytes.begin(), small->bytes.end()), "abc");
  EXPECT_GE(small->bytes.capacity(), 100000u);  // the same buffer, read into again
  // The second argument limits how much is read, while size still reports the whole file: 10 bytes
  // of 100000.
  const std::optional<ImageFile> start = read_image_file(dir / "big", 10);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->bytes.size(), 10u);
  EXPECT_EQ(start->size, 100000u);
}

TEST(ImageFile, APngsMetadataIsReadWithoutItsPixels) {
  TempDir dir;
  write_png(dir / "p.png", {.width = 600, .height = 400, .exif_date = "2023:04:05 06:07:08"});
  const std::optional<ImageFile> whole = read_image_file(dir / "p.png");
  const std::optional<ImageFile> kept = read_png_without_pixels(dir / "p.png");
  ASSERT_TRUE(whole && kept);
  // Dropping the pixels must leave under a quarter of the bytes, yet size stays that of the file
  // on disk.
  EXPECT_LT(kept->bytes.size(), whole->bytes.size() / 4);
  EXPECT_EQ(kept->size, whole->size);
  // What was kept must still parse as a PNG, for both the header reader and the EXIF reader.
  const std::optional<ImageHeader> header = read_image_header(kept->bytes);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->kind, ImageKind::Png);
  EXPECT_EQ(header->width, 600);
  EXPECT_EQ(read_exif_facts(kept->bytes.data(), kept->bytes.size()).date_digitized, "2023:04:05 06:07:08");
  // Cut short, or no PNG: nothing.
  std::filesystem::resize_file(dir / "p.png", whole->bytes.size() - 100);
  // The missing 100 bytes are at the end of the file, so the reader has to notice the cut even
  // though it leaves the pixels out.
  EXPECT_FALSE(read_png_without_pixels(dir / "p.png"));
  write_jpeg(dir / "j.png");
  EXPECT_FALSE(read_png_without_pixels(dir / "j.png"));
}

TEST(ImageHeader, TellsJpegAndPngByContent) {
  TempDir dir;
  write_jpeg(dir / "a.png", {.width = 30, .height = 20});  // misnamed on purpose
  write_png(dir / "b.jpg", {.width = 7, .height = 9});
  auto jpeg = read_image_header(bytes_of(dir / "a.png"));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->kind, ImageKind::Jpeg);
  EXPECT_EQ(jpeg->width, 30);
  EXPECT_EQ(jpeg->height, 20);
  EXPECT_FALSE(jpeg->progressive);
  auto png = read_image_header(bytes_of(dir / "b.jpg"));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->kind, ImageKind::Png);
  EXPECT_EQ(png->width, 7);
  EXPECT_EQ(png->height, 9);

  // Only JPEG and PNG have a kind, so a valid image of another format gives no header, just as
  // empty data does.
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>";
  EXPECT_FALSE(read_image_header({svg.begin(), svg.end()}));
  EXPECT_FALSE(read_image_header({}));
  auto truncated = bytes_of(dir / "a.png");
  // The JPEG signature survives the cut, but the answer must be no header instead of a partly
  // filled one.
  truncated.resize(40);
  EXPECT_FALSE(read_image_header(truncated));
}

TEST(ImageHeader, RefusesJpegsWithMoreSegmentsOrScansThanCamerasWrite) {
  TempDir dir;
  write_jpeg(dir / "a.jpg");
  auto b = bytes_of(dir / "a.jpg");
  // Insert many small APP2 segments right after SOI, as a hostile ICC list would.
  std::vector<unsigned char> many(b.begin(), b.begin() + 2);
  // Each segment is six bytes: the marker, a length of 4 that counts itself, and two bytes of
  // data. Adding five more than max_jpeg_segments passes the limit whatever the file itself
  // contains.
  for (int i = 0; i < max_jpeg_segments + 5; ++i)
    many.insert(many.end(), {0xff, 0xe2, 0x00, 0x04, 0x00, 0x00});
  many.insert(many.end(), b.begin() + 2, b.end());
  EXPECT_FALSE(read_image_header(many));

  std::vector<unsigned char> some(b.begin(), b.begin() + 2);
  // Twenty extra segments stay under the limit, so a photo with a moderate number of them is still
  // read.
  for (int i = 0; i < 20; ++i) some.insert(some.end(), {0xff, 0xe2, 0x00, 0x04, 0x00, 0x00});
  some.insert(some.end(), b.begin() + 2, b.end());
  EXPECT_TRUE(read_image_header(some));
}

TEST(Thumbnail, TheLongerSideFillsTheBoxAndTheOtherIsTruncated) {
  TempDir dir;
  // The longer side becomes 220 and the other is cut to a whole number: 333x101 gives 101 * 220 /
  // 333 = 66.7, so 66. For 3000x10 the height comes to 0.7, so 0.
  struct Case { int w, h, thumb_w, thumb_h; } cases[] = {
      {100, 50, 220, 110}, {640, 480, 220, 165}, {333, 101, 220, 66}, {3000, 10, 220, 0},
      {480, 640, 165, 220}, {90, 90, 220, 220}};
  for (const auto& c : cases) {
    for (const char* ext : {".jpg", ".png"}) {
      const std::string path = dir / ("i" + std::to_string(c.w) + ext);
      write_image(path, {.width = c.w, .height = c.h});
      const auto b = bytes_of(path);
      auto header = read_image_header(b);
      ASSERT_TRUE(header) << path;
      auto thumb = make_thumbnail(b, *header, 220);
      ASSERT_TRUE(thumb) << path;
      // A side of zero cannot be a picture. The result then exists but holds no pixbuf, which
      // differs from the empty result given for data that cannot be decoded.
      if (c.thumb_h == 0) {
        EXPECT_FALSE(thumb->pixbuf) << path;
        continue;
      }
      ASSERT_TRUE(thumb->pixbuf) << path;
      EXPECT_EQ(thumb->pixbuf->get_width(), c.thumb_w) << path;  // a portrait fits the box too
      EXPECT_EQ(thumb->pixbuf->get_height(), c.thumb_h) << path;
    }
  }
}

TEST(Thumbnail, HugeDeclaredSizesStayWithinTheMemoryBound) {
  TempDir dir;
  write_jpeg(dir / "a.jpg", {.width = 64, .height = 64});
  auto b = bytes_of(dir / "a.jpg");
  patch_jpeg_size(b, 65500, 65500);
  auto header = read_image_header(b);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->width, 65500);
  // A baseline JPEG decodes at an eighth of its size: within the bound.
  EXPECT_LE(decode_peak_bytes(*header, 220), decode_memory_limit);
  // Here 20000 x 20000 pixels of 4 bytes make 1.6 GB; a PNG has no reduced-size decoding to bring
  // that down.
  ImageHeader png{ImageKind::Png, 20000, 20000, 4, false};
  EXPECT_GT(decode_peak_bytes(png, 220), decode_memory_limit);
  EXPECT_FALSE(make_thumbnail(b, png, 220));
  // A progressive JPEG gains less from scaling, since libjpeg holds the coefficients of the whole
  // picture in memory until the scans are read.
  ImageHeader progressive{ImageKind::Jpeg, 30000, 30000, 3, true};
  EXPECT_GT(decode_peak_bytes(progressive, 220), decode_memory_limit);
}

TEST(Thumbnail, BrokenAndMislabelledDataGiveNone) {
  TempDir dir;
  write_jpeg(dir / "a.jpg", {.width = 64, .height = 64});
  auto b = bytes_of(dir / "a.jpg");
  auto header = read_image_header(b);
  ASSERT_TRUE(header);
  // PNG header handed to the JPEG loader: the loader is never picked by content.
  ImageHeader wrong = *header;
  wrong.kind = ImageKind::Png;
  EXPECT_FALSE(make_thumbnail(b, wrong, 100));
  // A third of the real file followed by 2000 filler bytes. Whether the header survives depends on
  // where the cut falls, so the checks below accept either outcome, but a thumbnail that is
  // returned must have a picture.
  std::vector<unsigned char> garbage(b.begin(), b.begin() + b.size() / 3);
  garbage.insert(garbage.end(), 2000, 0x42);
  if (auto h = read_image_header(garbage)) {
    auto t = make_thumbnail(garbage, *h, 100);
    if (t) {
      EXPECT_TRUE(t->pixbuf);  // a decoder may salvage part of it, never crash
    }
  }
}

TEST(ImageHeader, RefusesProgressiveJpegsWithThousandsOfScans) {
  auto jpeg_with_scans = [](int scans) {
    std::vector<unsigned char> b{0xff, 0xd8,
                                 // progressive frame: 8 bits, 16x16, one component
                                 0xff, 0xc2, 0x00, 0x0b, 0x08, 0x00, 0x10, 0x00, 0x10, 0x01, 0x01, 0x11, 0x00};
    // Each scan takes only twelve bytes, a ten-byte header and two of data, so 10000 of them fit
    // in about 120 KB. A decoder may go over the picture again for each one, which is why their
    // number is limited and not just the file's size.
    for (int i = 0; i < scans; ++i)
      b.insert(b.end(), {0xff, 0xda, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3f, 0x00, 0x12, 0x34});
    b.insert(b.end(), {0xff, 0xd9});
    return b;
  };
  auto few = read_image_header(jpeg_with_scans(10));
  ASSERT_TRUE(few);
  EXPECT_TRUE(few->progressive);
  EXPECT_EQ(few->width, 16);
  EXPECT_FALSE(read_image_header(jpeg_with_scans(10000)));
}

TEST(Thumbnail, PngOverTheBoundIsNeverDecoded) {
  TempDir dir;
  write_png(dir / "a.png", {.width = 16, .height = 16});
  auto b = bytes_of(dir / "a.png");
  // IHDR declares 20000 x 20000: 1.6 GB of pixels from a file of a few bytes.
  for (int at : {16, 20}) {
    // Width starts at byte 16, after the 8-byte signature and the chunk's length and type, and
    // height follows at byte 20. Both are four bytes with the high byte first, and 0x4e20 is
    // 20000.
    b[at] = 0x00;
    b[at + 1] = 0x00;
    b[at + 2] = 0x4e;
    b[at + 3] = 0x20;
  }
  auto header = read_image_header(b);
  ASSERT_TRUE(header);
  // The patch leaves the chunk's checksum stale, so this holds only while the header reader does
  // not verify it.
  EXPECT_EQ(header->width, 20000);
  EXPECT_FALSE(make_thumbnail(b, *header, 220));
}

TEST(Thumbnail, TurnedUprightByTheExifOrientation) {
  // The stored picture is red to the right and green downwards: each corner
  // has its own colour, so the first pixel tells which corner came first.
  TempDir dir;
  // Red stands for the column and green for the row, so 0, 255 is the bottom left corner. A turned
  // picture swaps its sides: 400x200 becomes 200x400 and its thumbnail 110x220.
  struct Case { int orientation; bool turned; int red, green; } cases[] = {
      {1, false, 0, 0},    // as stored: the top left corner
      {6, true, 0, 255},   // turned clockwise: the bottom left corner comes first
      {8, true, 255, 0},   // turned anticlockwise: the top right corner
      {3, false, 255, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    const std::string path = dir / ("o" + std::to_string(c.orientation) + ".jpg");
    write_jpeg(path, {.width = 400, .height = 200, .orientation = c.orientation});
    const auto b = bytes_of(path);
    auto header = read_image_header(b);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 400);  // the stored size, as the information line shows it
    auto thumb = make_thumbnail(b, *header, 220);
    ASSERT_TRUE(thumb && thumb->pixbuf);
    EXPECT_EQ(thumb->pixbuf->get_width(), c.turned ? 110 : 220);
    EXPECT_EQ(thumb->pixbuf->get_height(), c.turned ? 220 : 110);
    const guint8* first = thumb->pixbuf->get_pixels();
    // JPEG loss and the scaling shift the corner's colour a little, hence the tolerance; the
    // corners themselves lie 255 apart in a channel.
    EXPECT_NEAR(first[0], c.red, 40);
    EXPECT_NEAR(first[1], c.green, 40);
  }
}
