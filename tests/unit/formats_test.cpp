// The formats phones and cameras write: listed, decoded by content, dated
// from their EXIF, and given up on quickly when they lie.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <tuple>

#include "loading/folder_scan.h"
#include "decode/image_formats.h"
#include "loading/info_line.h"
#include "loading/load_item.h"
#include "decode/thumbnail.h"
#include "metadata/exif_reader.h"
#include "names/image_names.h"
#include "support/format_fixtures.h"
#include "support/temp_dir.h"

namespace {

std::vector<unsigned char> bytes_of(const std::string& path) {
  const std::string s = read_file(path);
  return {s.begin(), s.end()};
}

void put_bytes(const std::string& path, const std::vector<unsigned char>& b) {
  write_file(path, std::string(b.begin(), b.end()));
}

// Loads as the program does, with a stop flag that is not raised during the call. The box is the
// longest side the thumbnail may have.
LoadedItem load(const std::string& path, int box = 220) {
  const std::atomic<bool> stop{false};
  return load_item(path, box, false, nullptr, stop);
}

const ImageSpec dated{.width = 400,
                      .height = 300,
                      .exif_original = "2021:03:04 05:06:07",
                      .camera = "Test Camera",
                      .make = "Test Make"};

}  // namespace

TEST(Formats, EachIsListedDecodedToSizeAndDatedFromItsExif) {
  TempDir dir;
  struct Case {
    const char* name;
    std::function<void(const std::string&)> write;
    int width, height;  // of the full image, as the information line shows it
    bool raw;
  } cases[] = {
      {"phone.HEIC", [](const std::string& p) { write_heif(p, dated); }, 400, 300, false},
      {"phone_thumb.heic", [](const std::string& p) { write_heif(p, dated, false, 240); }, 400, 300, false},
      {"export.avif", [](const std::string& p) { write_heif(p, dated, true); }, 400, 300, false},
      {"export.WebP", [](const std::string& p) { write_webp(p, dated); }, 400, 300, false},
      {"scan.Tif", [](const std::string& p) { write_tiff(p, dated); }, 400, 300, false},
      {"scan.tiff", [](const std::string& p) { write_tiff(p, dated); }, 400, 300, false},
      // The sensor's size, not the preview's.
      {"shot.DNG", [](const std::string& p) { write_dng(p, {.width = 4000, .height = 3000, .exif_original = dated.exif_original, .make = "Test Make"}, {.preview_width = 400, .preview_height = 300}); }, 4000, 3000, true},
      // A preview of plain RGB, which Exiv2 hands over as a TIFF.
      {"rgb.CR2", [](const std::string& p) { write_dng(p, {.width = 5472, .height = 3648, .exif_original = dated.exif_original, .make = "Test Make"}, {.preview_width = 592, .preview_height = 444, .rgb_preview = true}); }, 5472, 3648, true},
  };
  // All are written before the scan, so one listing has to recognise each extension, in whatever
  // letter case.
  for (const auto& c : cases) c.write(dir / c.name);
  const FolderScan scan = scan_folder(dir.str());
  EXPECT_EQ(scan.paths.size(), std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LoadedItem item = load(dir / c.name);
    ASSERT_FALSE(item.given_up);
    ASSERT_TRUE(item.thumbnail);
    EXPECT_EQ(item.thumbnail->get_width(), 220);
    // The shape comes from the picture that is decoded. For rgb.CR2 that is the 592x444 preview,
    // and 220 * 444 / 592 is 165; the sensor's 5472x3648 would give about 147.
    EXPECT_EQ(item.thumbnail->get_height(), 165);
    // The size reported is the full image's even where a small preview was decoded.
    EXPECT_EQ(item.width, c.width);
    EXPECT_EQ(item.height, c.height);
    EXPECT_EQ(item.date_text, "4 Mar 2021 05:06");
    EXPECT_EQ(item.make, "Test Make");
    EXPECT_EQ(item.raw_preview, c.raw);
  }
}

TEST(Formats, AHeifIsDatedByExiv2AndByTheBlockLibheifFinds) {
  init_metadata_library();
  TempDir dir;
  write_heif(dir / "phone.heic", dated);
  const std::vector<unsigned char> bytes = bytes_of(dir / "phone.heic");
  // Two ways to one date: Exiv2 reads the file as a whole here, and below it is given the EXIF
  // block that libheif picked out.
  EXPECT_EQ(read_exif_facts(bytes.data(), bytes.size()).date_original, "2021:03:04 05:06:07");
  const std::vector<unsigned char> block = heif_exif_block(bytes);
  // Stops here if no block was found, so that a failure below means the block was not understood.
  ASSERT_FALSE(block.empty());
  EXPECT_EQ(read_exif_block_facts(block.data(), block.size()).date_original, "2021:03:04 05:06:07");
}

TEST(Formats, RawPreviewAndWebPTurnedUprightByTheirExif) {
  TempDir dir;
  // The preview lies at 400x200 and is turned by a quarter, so it fits the box as 110x220. Without
  // the turn it would be 220x110.
  write_dng(dir / "turned.nef", {.width = 4000, .height = 3000, .orientation = 6}, {.preview_width = 400, .preview_height = 200});
  write_webp(dir / "turned.webp", {.width = 400, .height = 200, .orientation = 8});
  for (const char* name : {"turned.nef", "turned.webp"}) {
    SCOPED_TRACE(name);
    const LoadedItem item = load(dir / name);
    ASSERT_TRUE(item.thumbnail);
    EXPECT_EQ(item.thumbnail->get_width(), 110);
    EXPECT_EQ(item.thumbnail->get_height(), 220);
  }
  // Clockwise, the bottom left corner (no red, full green) comes first;
  // anticlockwise the top right one (full red, no green).
  const LoadedItem nef_item = load(dir / "turned.nef"), webp_item = load(dir / "turned.webp");
  // Points into the item's thumbnail, which is why both items are kept in variables while their
  // pixels are read.
  const guint8* nef = nef_item.thumbnail->get_pixels();
  // Bounds instead of exact values leave room for scaling and lossy compression.
  EXPECT_LT(nef[0], 60);
  EXPECT_GT(nef[1], 190);
  const guint8* webp = webp_item.thumbnail->get_pixels();
  EXPECT_GT(webp[0], 190);
  EXPECT_LT(webp[1], 60);
}

TEST(Formats, ARawWhoseThumbnailIsCachedKeepsItsDateAndSize) {
  // The writer puts the directories after the sensor's data: the start of
  // the file does not hold them, so the cached load must read it whole.
  TempDir dir;
  const ImageSpec sensor{.width = 6000, .height = 4000, .exif_original = "2022:02:02 02:02:02"};
  // Puts 3 MiB of sensor data before the directories.
  write_dng(dir / "late.nef", sensor, {.preview_width = 400, .preview_height = 300, .sensor_bytes = 3u << 20});
  // Loaded in this order: the first load fills the cache and the second finds the thumbnail there.
  // Both are then held to the same expectations.
  const LoadedItem cold = load(dir / "late.nef"), warm = load(dir / "late.nef");
  for (const LoadedItem* item : {&cold, &warm}) {
    ASSERT_TRUE(item->thumbnail);
    EXPECT_EQ(item->width, 6000);
    EXPECT_EQ(item->height, 4000);
    EXPECT_EQ(item->date_text, "2 Feb 2022 02:02");
    EXPECT_TRUE(item->raw_preview);
  }
}

TEST(Formats, ARawIsARowOnlyWithoutAPictureOfItsStem) {
  TempDir dir;
  // The content is just the file's name, so the rows below follow from names alone; nothing here
  // could be decoded.
  for (const char* name : {"IMG_1.CR2", "IMG_2.CR2", "IMG_2.JPG", "IMG_3.nef", "IMG_3.HEIC", "IMG_4.dng",
                           "IMG_4.xmp", "IMG_4.dng.xmp", "IMG_5.ARW", "IMG_5.tif", "IMG_6.cr3", "IMG_6.NEF",
                           "IMG_7.JPG", "img_7.cr2", "img_7.xmp"})
    write_file(dir / name, name);
  const FolderScan scan = scan_folder(dir.str());
  std::set<std::string> rows;
  // IMG_6 has two RAWs and no picture, so neither gives way to the other and both are rows.
  for (const auto& p : scan.paths) rows.insert(p.filename().string());
  // Stems compare byte-exactly: img_7.cr2 is no RAW of IMG_7.JPG but a
  // photo of its own, and its sidecar is its own too.
  EXPECT_EQ(rows, (std::set<std::string>{"IMG_1.CR2", "IMG_2.JPG", "IMG_3.HEIC", "IMG_4.dng", "IMG_5.tif",
                                          "IMG_6.cr3", "IMG_6.NEF", "IMG_7.JPG", "img_7.cr2"}));
  // An image without companions has no entry at all, not an empty one.
  EXPECT_EQ(scan.companions.count("IMG_7.JPG"), 0u);
  EXPECT_EQ(scan.companions.at("IMG_2.JPG").own, std::vector<std::string>{"IMG_2.CR2"});
  EXPECT_EQ(scan.companions.at("IMG_3.HEIC").own, std::vector<std::string>{"IMG_3.nef"});
  EXPECT_EQ(scan.companions.at("IMG_4.dng").own, (std::vector<std::string>{"IMG_4.dng.xmp", "IMG_4.xmp"}));
  EXPECT_EQ(scan.companions.count("IMG_1.CR2"), 0u);
  EXPECT_EQ(scan.companions.at("img_7.cr2").own, std::vector<std::string>{"img_7.xmp"});
  // The three sidecars and the three RAWs that go with a picture are shown with it.
  EXPECT_EQ(scan.companion_files, 6);
  // The 15 files are accounted for: nine rows and six companions leave nothing over.
  EXPECT_EQ(scan.other_files, 0);
}

TEST(Formats, TheContentPicksTheDecoderNotTheName) {
  TempDir dir;
  write_webp(dir / "really_webp.tif", {.width = 400, .height = 300});
  write_tiff(dir / "really_tiff.heic", {.width = 400, .height = 300});
  write_heif(dir / "really_heif.jpg", {.width = 400, .height = 300});
  const struct { const char* name; ImageKind kind; } cases[] = {
      {"really_webp.tif", ImageKind::Webp}, {"really_tiff.heic", ImageKind::Tiff}, {"really_heif.jpg", ImageKind::Heif}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The kind is read from the bytes, with no name passed in. The load after it has the
    // misleading name to deal with and must still come to a thumbnail.
    const auto header = read_image_header(bytes_of(dir / c.name));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->kind, c.kind);
    const LoadedItem item = load(dir / c.name);
    ASSERT_TRUE(item.thumbnail);
    EXPECT_EQ(item.thumbnail->get_width(), 220);
  }
  // A TIFF is a RAW only by its name: many RAWs are TIFFs inside.
  EXPECT_EQ(read_image_header(bytes_of(dir / "really_tiff.heic"), true)->kind, ImageKind::Raw);
}

TEST(Formats, TheInformationLineSaysWhenItShowsARawPreview) {
  // The size is given in bytes and shown in units of 1024: 25 * 1024 * 1024 bytes are 25600KB.
  EXPECT_EQ(info_line("File Date", 6000, 4000, 25 * 1024 * 1024, true), "File Date | 6000x4000 | 25600KB | RAW preview");
  EXPECT_EQ(info_line("File Date", 6000, 4000, 1024, false), "File Date | 6000x4000 | 1KB");
}

namespace {

// Throws when the text is missing, so a changed fixture fails the test at once and no wrong place
// gets patched.
std::size_t find(const std::vector<unsigned char>& b, const std::string& text) {
  const auto it = std::search(b.begin(), b.end(), text.begin(), text.end());
  if (it == b.end()) throw std::runtime_error("not found: " + text);
  return static_cast<std::size_t>(it - b.begin());
}

// Overwrites four bytes, highest first, and needs them to exist: 60000 is 0xEA60 and becomes 00 00
// EA 60.
void put_be32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// The length in front counts itself and the type as well as the body: a body of 6 bytes gives 14.
std::vector<unsigned char> box(const std::string& type, const std::vector<unsigned char>& body) {
  std::vector<unsigned char> b(4);
  put_be32(b, 0, static_cast<std::uint32_t>(body.size() + 8));
  b.insert(b.end(), type.begin(), type.end());
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// A HEIF whose primary image is a grid of n tiles, each an item of its own.
std::vector<unsigned char> heif_of_tiles(int n) {
  // The number of items is stored in 16 bits, so n must stay below 65536; 5000 becomes 0x13 0x88.
  std::vector<unsigned char> entries = {0, 0, 0, 0, static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
  for (int i = 1; i <= n; ++i) {
    std::vector<unsigned char> body = {2, 0, 0, 0, static_cast<unsigned char>(i >> 8), static_cast<unsigned char>(i), 0, 0};
    // Item 1 is the grid, the one pitm names as primary, and the others are its tiles. The grid is
    // counted in n, so 5000 means 4999 tiles.
    const std::string type = i == 1 ? "grid" : "hvc1";
    body.insert(body.end(), type.begin(), type.end());
    body.push_back(0);
    const std::vector<unsigned char> infe = box("infe", body);
    entries.insert(entries.end(), infe.begin(), infe.end());
  }
  std::vector<unsigned char> meta = {0, 0, 0, 0};
  for (const auto& child : {box("hdlr", {0, 0, 0, 0, 0, 0, 0, 0, 'p', 'i', 'c', 't', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
                            box("pitm", {0, 0, 0, 0, 0, 1}), box("iinf", entries)})
    meta.insert(meta.end(), child.begin(), child.end());
  // The file type box must come first for the file to be recognised as HEIF. No image data follows
  // the boxes: the file only claims its tiles.
  std::vector<unsigned char> file = box("ftyp", {'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'});
  const auto m = box("meta", meta);
  file.insert(file.end(), m.begin(), m.end());
  return file;
}

// A little-endian TIFF of pages directories, the first declaring strips strips.
std::vector<unsigned char> tiff_of(int pages, std::uint32_t strips, std::uint32_t width = 64) {
  // The header of a little-endian TIFF; its last four bytes say that the first directory starts at
  // offset 8, right behind it.
  std::vector<unsigned char> b = {'I', 'I', 42, 0, 8, 0, 0, 0};
  // Appends the lowest n bytes of v, lowest first.
  const auto le = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  for (int page = 0; page < pages; ++page) {
    le(3, 2);
    // Width, height and strip offsets. Each page declares the number of strips, but no offset
    // table is written for them, so a million strips cost no more bytes than one.
    for (const auto& [tag, count, value] : {std::tuple{256u, 1u, width}, {257u, 1u, width * 3 / 4}, {273u, strips, 8u}}) {
      le(tag, 2);
      le(4, 2);
      le(count, 4);
      le(value, 4);
    }
    // The link to the next directory, which starts right after these four bytes; 0 ends the chain.
    // On the first page 46 bytes are written by now, so the link says 50.
    le(page + 1 < pages ? static_cast<std::uint32_t>(b.size() + 4) : 0, 4);
  }
  return b;
}

// Works on a copy and keeps the given fraction from the start, so one sound file can serve for
// several cases.
std::vector<unsigned char> cut(std::vector<unsigned char> b, double part) {
  b.resize(static_cast<std::size_t>(double(b.size()) * part));
  return b;
}

}  // namespace

TEST(Formats, HostileFilesAreGivenUpOnAndTheProgramLives) {
  TempDir dir;
  const ImageSpec photo{.width = 400, .height = 300};
  write_heif(dir / "sound.heic", photo);
  write_heif(dir / "sound.avif", photo, true);
  write_webp(dir / "sound.webp", photo);
  write_tiff(dir / "sound.tif", photo);
  const std::vector<unsigned char> heic = bytes_of(dir / "sound.heic"), avif = bytes_of(dir / "sound.avif"),
                                   webp = bytes_of(dir / "sound.webp"), tiff = bytes_of(dir / "sound.tif");
  std::vector<unsigned char> huge_heic = heic;
  // Skips the type and the four bytes of version and flags, to reach the width with the height
  // behind it. At 60000 each they declare 3.6 gigapixels over an unchanged small image.
  const std::size_t ispe = find(huge_heic, "ispe") + 8;
  put_be32(huge_heic, ispe, 60000);
  put_be32(huge_heic, ispe + 4, 60000);
  std::vector<unsigned char> huge_webp = webp;
  const std::size_t frame = find(huge_webp, "VP8 ") + 8 + 6;  // the frame tag and start code first
  // Writes 0x3fff, low byte first, into the width and then the height: 16383, the most that VP8's
  // 14 bits can hold.
  for (std::size_t i : {frame, frame + 2}) huge_webp[i] = 0xff, huge_webp[i + 1] = 0x3f;
  const struct {
    const char* name;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"gigapixels.heic", huge_heic},
      {"truncated.heic", cut(heic, 0.5)},
      {"tiles.heic", heif_of_tiles(5000)},
      {"truncated.avif", cut(avif, 0.6)},
      {"gigapixels.webp", huge_webp},
      {"truncated.webp", cut(webp, 0.5)},
      {"gigapixels.tif", tiff_of(1, 1, 200000)},
      {"pages.tif", tiff_of(5000, 1)},
      {"strips.tif", tiff_of(1, 1000000)},
      {"truncated.tif", cut(tiff, 0.3)},
      {"garbage.heic", std::vector<unsigned char>(5000, 0x5a)},
      {"garbage.cr2", std::vector<unsigned char>(5000, 0x5a)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put_bytes(dir / c.name, c.bytes);
    // Each load also has to return: a decoder that crashed would take the test program with it.
    EXPECT_TRUE(load(dir / c.name).given_up);
  }
  // A RAW whose picture cannot be had is still a photo, with a stand-in
  // and what its metadata says.
  const ImageSpec dated{.width = 4000, .height = 3000, .exif_original = "2024:05:06 07:08:09"};
  // These differ from the cases above in being RAWs by name. The file tiff_named_raw.dng holds the
  // same bytes as sound.tif.
  const std::pair<const char*, std::vector<unsigned char>> stand_ins[] = {
      {"preview_outside.dng", dng_bytes(dated, {.preview_offset_shift = 1 << 20})},
      {"truncated.cr2", cut(dng_bytes(dated), 0.1)},
      {"tiff_named_raw.dng", tiff},  // a TIFF without a camera's preview
      {"sigma.x3f", [] {
         std::vector<unsigned char> x3f{'F', 'O', 'V', 'b', 0, 0, 2, 0};
         x3f.resize(4096, 0x11);
         return x3f;
       }()},
  };
  for (const auto& [name, bytes] : stand_ins) {
    SCOPED_TRACE(name);
    put_bytes(dir / name, bytes);
    const LoadedItem item = load(dir / name);
    EXPECT_FALSE(item.given_up);
    EXPECT_TRUE(item.no_preview);
    ASSERT_TRUE(item.thumbnail);
  }
  // The date survives because the directories are intact and only the preview's place is wrong.
  EXPECT_EQ(load(dir / "preview_outside.dng").date_text, "6 May 2024 07:08");
  EXPECT_TRUE(load(dir / "sigma.x3f").no_preview) << "the second load, after the failure was recorded";
  // A large preview cut short, a small one whole: the small one shows.
  const DngSpec two{.large_preview_width = 1024, .large_preview_height = 768, .large_preview_kept = 0.3};
  put_bytes(dir / "two_previews.dng", dng_bytes(dated, two));
  // The box of 256 is well below the large preview's 1024x768, which is there to be tried but is
  // cut to 0.3 of its data.
  const LoadedItem small = load(dir / "two_previews.dng", 256);
  EXPECT_FALSE(small.no_preview) << "the cut large preview was the last one tried";
  EXPECT_TRUE(small.thumbnail);
  // The items can be counted, and the header is refused all the same: the count is what turns the
  // file away, before any decoder sees it.
  EXPECT_EQ(heif_item_count(heif_of_tiles(5000)), 5000);
  EXPECT_FALSE(read_image_header(heif_of_tiles(5000)));
  // The limits are inclusive: a file with exactly the most pages is accepted, one page or one
  // strip beyond its limit is refused.
  EXPECT_TRUE(read_image_header(tiff_of(max_tiff_pages, 1)));
  EXPECT_FALSE(read_image_header(tiff_of(max_tiff_pages + 1, 1)));
  EXPECT_FALSE(read_image_header(tiff_of(1, max_tiff_blocks + 1)));
  // Sizes the decode bound refuses before any decode starts.
  for (const auto& bytes : {huge_heic, tiff_of(1, 1, 200000)}) {
    const auto header = read_image_header(bytes);
    // These headers are sound and readable, so it is the memory estimate, not the parser, that has
    // to stop them.
    ASSERT_TRUE(header);
    EXPECT_GT(decode_peak_bytes(*header, 220), decode_memory_limit);
  }
}
