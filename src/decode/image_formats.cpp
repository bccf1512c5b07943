/*
 * Recognises image formats by their leading bytes and parses TIFF directories just far enough to
 * learn a size or find one embedded JPEG; no pixels are decoded. other_image_header is the
 * dispatcher: it tests for RAW, TIFF, WebP and HEIF in that order and hands the bytes to the
 * matching header reader. tiff_header and tiff_jpeg_strip both read through TiffReader, whose
 * number reads are unchecked, so ranges are tested with tiff_magic or fits first.
 */
#include "decode/image_formats.h"

#include <cstring>
#include <string_view>

namespace {

bool starts_with(const std::vector<unsigned char>& b, std::size_t at, std::string_view text) {
  return b.size() >= at + text.size() && std::memcmp(b.data() + at, text.data(), text.size()) == 0;
}

// A TIFF's numbers in the file's byte order.
struct TiffReader {
  const std::vector<unsigned char>& b;
  bool big_endian;
  // Subtracts instead of adding, so no pair of numbers from the file can wrap around and pass. u16
  // and u32 check nothing themselves.
  bool fits(std::uint64_t at, std::uint64_t n) const { return at <= b.size() && n <= b.size() - at; }
  std::uint32_t u16(std::size_t at) const {
    return big_endian ? (b[at] << 8) | b[at + 1] : b[at] | (b[at + 1] << 8);
  }
  std::uint32_t u32(std::size_t at) const {
    // The high bytes are widened first: a byte of 0x80 or more shifted left by 24 as a plain int
    // would run into the sign bit.
    return big_endian ? (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (b[at + 2] << 8) | b[at + 3]
                      : b[at] | (b[at + 1] << 8) | (std::uint32_t{b[at + 2]} << 16) | (std::uint32_t{b[at + 3]} << 24);
  }
};

constexpr int tiff_short = 3, tiff_long = 4;
constexpr std::uint32_t tag_width = 256, tag_height = 257, tag_samples = 277, tag_strip_offsets = 273,
                        tag_tile_offsets = 324;

bool tiff_magic(const std::vector<unsigned char>& b) {
  // Eight bytes are required, not four, so that callers can read the first directory's offset at
  // byte 4 unchecked.
  return b.size() >= 8 && ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0) ||
                           (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42));
}

// The first image's size, strips or tiles and samples, after a walk of the
// whole chain of directories: a TIFF of thousands of pages, strips or tags
// is not shown.
std::optional<ImageHeader> tiff_header(const std::vector<unsigned char>& b) {
  const TiffReader r{b, b[0] == 'M'};
  std::uint64_t at = r.u32(4);
  ImageHeader header;
  header.kind = ImageKind::Tiff;
  header.channels = 0;
  std::uint64_t blocks = 0;
  // An offset of 0 ends the chain. A chain that loops back on itself runs into the page limit and
  // the file is refused.
  for (int page = 0; at != 0; ++page) {
    if (page >= max_tiff_pages) return std::nullopt;
    // A broken link past the first image leaves the first one to show.
    const bool readable = at >= 8 && r.fits(at, 2);
    const std::uint32_t entries = readable ? r.u16(at) : 0;
    // Two bytes of count, 12 per entry and 4 for the next link: 10 entries need 126 bytes from at.
    if (entries == 0 || entries > max_tiff_entries || !r.fits(at + 2, std::uint64_t{entries} * 12 + 4)) {
      if (page == 0) return std::nullopt;
      break;
    }
    if (page == 0) {
      for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t e = at + 2 + std::size_t{i} * 12;
        const std::uint32_t tag = r.u16(e), type = r.u16(e + 2), count = r.u32(e + 4);
        // A short sits in the first two bytes of the value field, which matters in big-endian
        // files. Other types give 0, which the size check below refuses.
        const std::uint32_t value = type == tiff_short ? r.u16(e + 8) : type == tiff_long ? r.u32(e + 8) : 0;
        if (tag == tag_width) header.width = static_cast<int>(std::min<std::uint32_t>(value, 0x7fffffff));
        if (tag == tag_height) header.height = static_cast<int>(std::min<std::uint32_t>(value, 0x7fffffff));
        if (tag == tag_samples) header.channels = static_cast<int>(std::min<std::uint32_t>(value, 16));
        // The tag's count is the number of strips or tiles, since it holds one offset for each.
        if (tag == tag_strip_offsets || tag == tag_tile_offsets) blocks += count;
      }
    }
    at = r.u32(at + 2 + std::size_t{entries} * 12);
  }
  if (header.width <= 0 || header.height <= 0 || blocks == 0 || blocks > max_tiff_blocks) return std::nullopt;
  if (header.channels == 0) header.channels = 1;
  return header;
}

// Formats that only cameras write, known by their first bytes whatever the name.
bool raw_magic(const std::vector<unsigned char>& b) {
  return starts_with(b, 0, "IIRO") || starts_with(b, 0, "IIRS") || starts_with(b, 0, "MMOR") ||  // Olympus
         starts_with(b, 0, std::string_view("IIU\0", 4)) ||                                     // Panasonic
         starts_with(b, 4, "ftypcrx ") ||                                                       // Canon CR3
         starts_with(b, 0, "FUJIFILMCCD-RAW") ||                                                // Fujifilm
         starts_with(b, 0, std::string_view("II\x1a\0\0\0HEAPCCDR", 14)) ||                     // Canon CRW
         starts_with(b, 0, std::string_view("\0MRM", 4)) ||                                     // Minolta
         starts_with(b, 0, "FOVb");                                                             // Sigma
}

}  // namespace

std::vector<unsigned char> tiff_jpeg_strip(const std::vector<unsigned char>& b) {
  if (!tiff_magic(b)) return {};
  const TiffReader r{b, b[0] == 'M'};
  const std::uint64_t at = r.u32(4);
  if (at < 8 || !r.fits(at, 2)) return {};
  const std::uint32_t entries = r.u16(at);
  if (entries > max_tiff_entries || !r.fits(at + 2, std::uint64_t{entries} * 12)) return {};
  std::uint32_t compression = 0, offset = 0, length = 0, offsets = 0, lengths = 0;
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::size_t e = at + 2 + std::size_t{i} * 12;
    const std::uint32_t tag = r.u16(e), type = r.u16(e + 2), count = r.u32(e + 4);
    const std::uint32_t value = type == tiff_short ? r.u16(e + 8) : type == tiff_long ? r.u32(e + 8) : 0;
    if (tag == 259) compression = value;
    if (tag == tag_strip_offsets) offset = value, offsets = count;
    if (tag == 279) length = value, lengths = count;
  }
  constexpr std::uint32_t old_jpeg = 6, jpeg = 7;
  // With a count of 1 the value field is the offset or length itself, not the position of a list.
  // The tests run in this order so that b[offset] is read only once the range is known to fit and
  // to hold 4 bytes.
  if ((compression != old_jpeg && compression != jpeg) || offsets != 1 || lengths != 1 || !r.fits(offset, length) ||
      length < 4 || b[offset] != 0xff || b[offset + 1] != 0xd8)
    return {};
  return {b.begin() + offset, b.begin() + offset + length};
}

std::optional<ImageHeader> other_image_header(const std::vector<unsigned char>& bytes, bool raw_name) {
  // RAW goes first: a CR3 also has ftyp at byte 4 and would otherwise reach heif_header.
  if (raw_magic(bytes) || (raw_name && tiff_magic(bytes))) {
    ImageHeader header;
    header.kind = ImageKind::Raw;
    return header;
  }
  if (tiff_magic(bytes)) return tiff_header(bytes);
  if (starts_with(bytes, 0, "RIFF") && starts_with(bytes, 8, "WEBP")) return webp_header(bytes);
  if (starts_with(bytes, 4, "ftyp")) return heif_header(bytes);
  return std::nullopt;
}
