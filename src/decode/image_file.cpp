/*
 * Loads image files into memory and, for PNG and JPEG, finds the picture's size from the bytes
 * without decoding pixels. read_image_file reads a regular file up to a limit, into a buffer that
 * recycle_image_bytes may have kept from an earlier read on the same thread.
 * read_png_without_pixels uses it for the signature, then collects the chunks other than IDAT from
 * a second descriptor. read_image_header works on bytes already loaded and picks a parser by how
 * they begin.
 */
#include "decode/image_file.h"

#include "decode/image_formats.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Files larger than this get buffers of their own, given back when done.
constexpr std::size_t recycled_bytes = std::size_t{16} << 20;
// One buffer per thread, so no lock is needed; a buffer given back on another thread serves that
// thread.
thread_local std::vector<unsigned char> spare_bytes;

}  // namespace

// Keeps the buffer only if it is larger than the spare one and within recycled_bytes; either way
// the caller's vector ends up empty.
void recycle_image_bytes(std::vector<unsigned char>&& bytes) {
  if (bytes.capacity() > spare_bytes.capacity() && bytes.capacity() <= recycled_bytes) spare_bytes = std::move(bytes);
  bytes = {};
}

std::optional<ImageFile> read_image_file(const std::string& path, std::size_t limit) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // O_NONBLOCK keeps the open from waiting if the path has become a FIFO, and O_NOCTTY keeps a
  // terminal from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<ImageFile> file;
  // The entry may have been swapped between the stat and the open.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<std::uint64_t>(st.st_size) <= decode_memory_limit) {
    ImageFile f;
    // Takes the spare buffer for its capacity; the thread has none until one is recycled.
    f.bytes = std::move(spare_bytes);
    spare_bytes = {};
    f.bytes.clear();
    // The size of the whole file, even when limit makes bytes shorter.
    f.size = static_cast<std::uintmax_t>(st.st_size);
    f.mtime = st.st_mtim;
    f.id = identity_from(st);
    f.bytes.resize(std::min<std::uintmax_t>(f.size, limit));
    std::size_t got = 0;
    bool ok = true;
    while (got < f.bytes.size()) {
      const ssize_t n = ::read(fd, f.bytes.data() + got, f.bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      // Zero means that the file ended before its stated size: what was read is kept, and bytes is
      // cut to it. A read error drops the file.
      if (n <= 0) {
        ok = n == 0;
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    f.bytes.resize(got);
    if (ok) file = std::move(f);
    else recycle_image_bytes(std::move(f.bytes));
  }
  ::close(fd);
  return file;
}

std::optional<ImageFile> read_png_without_pixels(const std::string& path) {
  // Far more than any PNG's text and EXIF; and more chunks than a writer
  // of sane IDAT sizes ever makes.
  constexpr std::uint64_t max_kept = std::uint64_t{16} << 20;
  constexpr int max_chunks = 1 << 20;
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::optional<ImageFile> start = read_image_file(path, sizeof signature);
  if (!start || start->bytes.size() != sizeof signature || !std::equal(signature, signature + 8, start->bytes.begin()))
    return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  ImageFile f = std::move(*start);
  // The path is opened a second time, so the identity must match that of the file whose signature
  // was read.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && identity_from(st) == f.id;
  // Reads exactly n bytes at an absolute position, or fails; the chunk walk can then pass over
  // IDAT data by adding to at alone.
  const auto read_at = [fd](unsigned char* into, std::size_t n, std::uint64_t at) {
    std::size_t got = 0;
    while (got < n) {
      const ssize_t r = ::pread(fd, into + got, n - got, static_cast<off_t>(at + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      got += static_cast<std::size_t>(r);
    }
    return true;
  };
  std::uint64_t at = sizeof signature;
  for (int chunks = 0; ok && chunks < max_chunks; ++chunks) {
    unsigned char head[8];
    if (!read_at(head, sizeof head, at)) {
      ok = false;
      break;
    }
    const std::uint64_t length = (std::uint64_t{head[0]} << 24) | (head[1] << 16) | (head[2] << 8) | head[3];
    const std::uint64_t whole = length + 12;  // length, type, data, CRC
    // The length is the file's own claim, so it is checked before anything is sized by it. An IHDR
    // with 13 bytes of data takes 25 in all.
    if (at + whole > f.size) {
      ok = false;
      break;
    }
    const bool pixels = std::equal(head + 4, head + 8, reinterpret_cast<const unsigned char*>("IDAT"));
    if (!pixels) {
      // Tested before the resize, so the kept chunks, signature included, never grow past
      // max_kept.
      if (f.bytes.size() + whole > max_kept) {
        ok = false;
        break;
      }
      const std::size_t from = f.bytes.size();
      f.bytes.resize(from + whole);
      if (!read_at(f.bytes.data() + from, whole, at)) {
        ok = false;
        break;
      }
      if (std::equal(head + 4, head + 8, reinterpret_cast<const unsigned char*>("IEND"))) break;
    }
    at += whole;
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return f;
}

namespace {

// Neither this nor be32 checks bounds; the callers test the size first.
int be16(const std::vector<unsigned char>& b, std::size_t at) { return (b[at] << 8) | b[at + 1]; }

std::uint32_t be32(const std::vector<unsigned char>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

std::optional<ImageHeader> png_header(const std::vector<unsigned char>& b) {
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The signature takes 8 bytes and the IHDR chunk 25, so the fixed positions read below all lie
  // within 33 bytes.
  if (b.size() < 33) return std::nullopt;
  for (int i = 0; i < 8; ++i)
    if (b[i] != signature[i]) return std::nullopt;
  if (b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R') return std::nullopt;
  const std::uint32_t w = be32(b, 16), h = be32(b, 20);
  // The upper bound also keeps both casts to int in range.
  if (w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff) return std::nullopt;
  ImageHeader header;
  header.kind = ImageKind::Png;
  header.width = static_cast<int>(w);
  header.height = static_cast<int>(h);
  // The colour type is not read: four channels are reported for any PNG.
  header.channels = 4;
  return header;
}

// JPEG markers, the byte after 0xFF.
constexpr int marker_prefix = 0xff;
constexpr int start_of_image = 0xd8;
constexpr int end_of_image = 0xd9;
constexpr int start_of_scan = 0xda;
constexpr int temporary = 0x01;      // TEM: no length follows
constexpr int restart_first = 0xd0;  // RST0..RST7: no length follows
constexpr int restart_last = 0xd7;
constexpr int start_of_frame_first = 0xc0;  // SOF0..SOF15, but for the three below
constexpr int start_of_frame_last = 0xcf;
constexpr int huffman_tables = 0xc4;        // DHT
constexpr int jpeg_extension = 0xc8;        // JPG
constexpr int arithmetic_conditioning = 0xcc;  // DAC

bool is_restart(int marker) { return marker >= restart_first && marker <= restart_last; }

bool is_sof(int marker) {
  return marker >= start_of_frame_first && marker <= start_of_frame_last && marker != huffman_tables &&
         marker != jpeg_extension && marker != arithmetic_conditioning;
}

// SOF2, SOF6, SOF10, SOF14: the progressive frames.
bool is_progressive(int marker) { return marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce; }

// Walks the markers through to the end rather than stopping at the frame header, so that segments
// and scans are counted against their limits.
std::optional<ImageHeader> jpeg_header(const std::vector<unsigned char>& b) {
  if (b.size() < 4 || b[0] != marker_prefix || b[1] != start_of_image || b[2] != marker_prefix)
    return std::nullopt;
  std::optional<ImageHeader> header;
  int segments = 0, scans = 0;
  std::size_t at = 2;
  while (at + 1 < b.size()) {
    // Stray bytes where a marker should be are accepted once a scan has been seen, and refuse the
    // file before that.
    if (b[at] != marker_prefix) return header && scans > 0 ? header : std::nullopt;
    while (at < b.size() && b[at] == marker_prefix) ++at;
    if (at >= b.size()) break;
    const int marker = b[at++];
    if (marker == end_of_image) break;
    if (marker == temporary || is_restart(marker)) continue;
    if (at + 2 > b.size()) break;
    // The length counts its own two bytes, so adding it to at lands just after the segment.
    const int length = be16(b, at);
    if (length < 2 || at + length > b.size()) break;
    if (++segments > max_jpeg_segments) return std::nullopt;
    if (is_sof(marker)) {
      // Eight bytes are needed to reach the component count at at + 7. A second frame header is
      // refused, so the size cannot change after it is first read.
      if (length < 8 || header) return std::nullopt;
      ImageHeader h;
      h.height = be16(b, at + 3);
      h.width = be16(b, at + 5);
      h.channels = b[at + 7];
      h.progressive = is_progressive(marker);
      if (h.width == 0 || h.height == 0 || h.channels == 0) return std::nullopt;
      header = h;
    }
    at += length;
    if (marker == start_of_scan) {
      // A scan before any frame header has no size to go with it.
      if (!header || ++scans > max_jpeg_scans) return std::nullopt;
      // Entropy-coded data runs to the next marker that is neither a stuffed
      // zero nor a restart marker.
      while (at + 1 < b.size() &&
             !(b[at] == marker_prefix && b[at + 1] != 0x00 && !is_restart(b[at + 1]))) {
        // Most of a photo's bytes are entropy-coded data: jump from 0xFF to 0xFF.
        const void* next = std::memchr(b.data() + at + 1, marker_prefix, b.size() - at - 1);
        // For 12 FF 00 34 FF D9, at jumps from 12 to the stuffed FF 00, then to FF D9, where the
        // loop stops. With no 0xFF left, at goes to the end and both loops finish.
        at = next ? static_cast<std::size_t>(static_cast<const unsigned char*>(next) - b.data()) : b.size();
      }
    }
  }
  // A truncated file still goes to the decoder, which decides; a file that
  // never reached its first scan has no picture to show.
  if (!header || scans == 0) return std::nullopt;
  return header;
}

}  // namespace

std::optional<ImageHeader> read_image_header(const std::vector<unsigned char>& bytes, bool raw_name) {
  if (auto png = png_header(bytes)) return png;
  // Bytes that start as a JPEG are judged by jpeg_header alone; if it refuses them,
  // other_image_header is not tried.
  if (bytes.size() >= 2 && bytes[0] == marker_prefix && bytes[1] == start_of_image) return jpeg_header(bytes);
  return other_image_header(bytes, raw_name);
}
