/*
 * Reads, writes and renames entries of the shared thumbnail cache. A photo's path becomes a URI,
 * and the MD5 of that URI names the PNG in a folder per size class, or in the failure folder.
 * Lookups read a bounded number of bytes, check the PNG's structure, decode it, and accept it only
 * if the URI and modification time stored inside match. Writes encode those same two texts and go
 * through a temporary file and a rename. After a photo is renamed, its entries are rewritten with
 * the new URI without decoding the pixels.
 */
#include "thumbnails/thumbnail_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <gdkmm/pixbufloader.h>
#include <glib.h>

#include "names/private_folder.h"

namespace fs = std::filesystem;

namespace {

// Must stay in ascending order: the lookups take the first class that is large enough.
constexpr std::array<int, 4> classes{128, 256, 512, 1024};
// A 1024-pixel RGBA thumbnail is 4 MiB before compression: anything much
// larger is not a thumbnail.
constexpr std::size_t max_cache_file = 8u << 20;

// Any value other than the first three lands in xx-large, so callers pass a member of classes.
const char* class_folder(int thumbnail_class) {
  switch (thumbnail_class) {
    case 128: return "normal";
    case 256: return "large";
    case 512: return "x-large";
    default: return "xx-large";
  }
}

// The whole file, or nothing when it is not a regular file, is over the bound or comes up short.
std::optional<std::string> read_bounded(const std::string& path) {
  // O_NONBLOCK keeps the open from hanging on a FIFO with no writer, and O_NOFOLLOW refuses a
  // symbolic link as the last component. The checks that follow use the open descriptor, so they
  // concern the very file that is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> out;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= max_cache_file) {
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      // Zero here means the file shrank after fstat; got then stays below the expected size and
      // nothing is returned.
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got == bytes.size()) out = std::move(bytes);
  }
  ::close(fd);
  return out;
}

// Big-endian, as PNG stores its numbers: 00 00 01 00 gives 256. The casts to unsigned char stop
// bytes from 0x80 up from being sign-extended. The caller makes sure that four bytes exist at this
// offset.
std::uint32_t be32(const std::string& b, std::size_t at) {
  return (std::uint32_t(static_cast<unsigned char>(b[at])) << 24) |
         (std::uint32_t(static_cast<unsigned char>(b[at + 1])) << 16) |
         (std::uint32_t(static_cast<unsigned char>(b[at + 2])) << 8) | static_cast<unsigned char>(b[at + 3]);
}

void put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
}

const char png_signature[] = "\x89PNG\r\n\x1a\n";

// The pixel size a PNG declares, before anything decodes it.
bool png_size(const std::string& b, std::uint32_t& width, std::uint32_t& height) {
  // 33 bytes are the signature (8) and a whole IHDR chunk: length (4), type (4), data (13) and CRC
  // (4). Width and height open the data, at offsets 16 and 20.
  if (b.size() < 33 || b.compare(0, 8, png_signature, 8) != 0 || b.compare(12, 4, "IHDR") != 0) return false;
  width = be32(b, 16);
  height = be32(b, 20);
  return width > 0 && height > 0;
}

// Chunk after chunk to an IEND that ends the bytes: a cut file's text
// chunks may all be there, its pixels are not.
bool complete_png(const std::string& b) {
  // Starts past the signature, which png_size has already checked for the caller.
  std::size_t at = 8;
  while (at + 12 <= b.size()) {
    const std::uint32_t length = be32(b, at);
    // The loop condition keeps this subtraction from going below zero. Comparing this way round
    // also avoids adding an untested length to at.
    if (length > b.size() - at - 12) return false;
    const bool end = b.compare(at + 4, 4, "IEND") == 0;
    at += length + 12;
    if (end) return at == b.size();
  }
  return false;
}

// Writes bytes to path through a temporary name of the same folder.
bool write_atomically(const fs::path& path, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  make_folder_private(path.parent_path().string());
  // The process id separates programs running side by side and the counter separates threads, so
  // two writers of one entry never share a temporary file.
  static std::atomic<unsigned long> counter{0};
  const std::string temp = path.string() + ".quillmark-" + std::to_string(::getpid()) + "-" +
                           std::to_string(counter.fetch_add(1)) + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  std::size_t put = 0;
  while (put < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    put += static_cast<std::size_t>(n);
  }
  // The order matters: close runs whatever happened before, as it can report a late write error,
  // and the rename happens only once the full length is written. A reader thus finds the old entry
  // or the new one.
  const bool ok = ::close(fd) == 0 && put == bytes.size() && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

std::optional<std::string> png_bytes(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf, const std::string& uri,
                                     long long mtime, const std::string& size) {
  // The fastest deflate: at the default level, compressing a thumbnail
  // costs half as much as decoding the photo it comes from.
  std::vector<Glib::ustring> keys{"tEXt::Thumb::URI", "tEXt::Thumb::MTime", "tEXt::Software", "compression"};
  std::vector<Glib::ustring> values{uri, std::to_string(mtime), "Quillmark", "1"};
  // Failure records pass an empty size and go without this key.
  if (!size.empty()) {
    keys.emplace_back("tEXt::Thumb::Size");
    values.emplace_back(size);
  }
  try {
    gchar* buffer = nullptr;
    gsize length = 0;
    pixbuf->save_to_buffer(buffer, length, "png", keys, values);
    std::string out(buffer, length);
    g_free(buffer);
    return out;
  } catch (const Glib::Error&) {
    return std::nullopt;
  }
}

std::string fail_path(const std::string& uri) {
  gchar* md5 = g_compute_checksum_for_string(G_CHECKSUM_MD5, uri.c_str(), -1);
  std::string path = thumbnail_cache_root() + "/fail/quillmark/" + md5 + ".png";
  g_free(md5);
  return path;
}

// A cache file of the file at uri and mtime, decoded, or empty.
Glib::RefPtr<Gdk::Pixbuf> valid_entry(const std::string& file, const std::string& uri, long long mtime,
                                      std::uint32_t max_side) {
  const std::optional<std::string> bytes = read_bounded(file);
  std::uint32_t width = 0, height = 0;
  // The declared size is tested before decoding, so a small file cannot make the loader allocate a
  // huge image. For the 256 class, a header that says 257 is enough to reject it.
  if (!bytes || !png_size(*bytes, width, height) || width > max_side || height > max_side || !complete_png(*bytes))
    return {};
  try {
    auto loader = Gdk::PixbufLoader::create("png");
    loader->write(reinterpret_cast<const guint8*>(bytes->data()), bytes->size());
    loader->close();
    Glib::RefPtr<Gdk::Pixbuf> pixbuf = loader->get_pixbuf();
    // Matching the URI guards against a wrong file under this name; matching the time drops
    // entries made before the photo was last modified. Both are compared as text, the time in
    // decimal seconds.
    if (!pixbuf || pixbuf->get_option("tEXt::Thumb::URI") != uri ||
        pixbuf->get_option("tEXt::Thumb::MTime") != std::to_string(mtime))
      return {};
    return pixbuf;
  } catch (const Glib::Error&) {
    return {};
  }
}

// The same PNG with its Thumb::URI text replaced; the pixels stay as they are.
std::optional<std::string> with_uri(const std::string& png, const std::string& old_uri, const std::string& uri) {
  if (png.size() < 8 || png.compare(0, 8, png_signature, 8) != 0) return std::nullopt;
  std::string out(png, 0, 8);
  bool replaced = false;
  for (std::size_t at = 8; at < png.size();) {
    if (at + 12 > png.size()) return std::nullopt;
    const std::uint32_t length = be32(png, at);
    if (length > png.size() - at - 12) return std::nullopt;
    const std::string type = png.substr(at + 4, 4);
    const std::string data = png.substr(at + 8, length);
    // A tEXt chunk is a keyword, a zero byte and the text. The zero is added by length because a
    // plain literal would end there.
    if (type == "tEXt" && data == "Thumb::URI" + std::string(1, '\0') + old_uri) {
      const std::string text = "Thumb::URI" + std::string(1, '\0') + uri;
      // The length counts only the data, while the CRC covers the type and the data, which is why
      // body is built separately.
      put32(out, static_cast<std::uint32_t>(text.size()));
      const std::string body = "tEXt" + text;
      out += body;
      put32(out, static_cast<std::uint32_t>(
                     crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
      replaced = true;
    } else {
      // Copied with its length, type and CRC, 12 bytes besides the data, so the old checksum still
      // holds.
      out.append(png, at, length + 12);
    }
    at += length + 12;
    if (type == "IEND") break;
  }
  // Without the old URI the entry is not the one expected, and the caller leaves it in place.
  if (!replaced) return std::nullopt;
  return out;
}

}  // namespace

std::string thumbnail_cache_root() { return std::string(g_get_user_cache_dir()) + "/thumbnails"; }

// A box of 200 gives 256, one of 1024 gives 1024, and 1025 gives 0, which write_cached_thumbnail
// refuses.
int thumbnail_class_for(int box) {
  for (int c : classes)
    if (c >= box) return c;
  return 0;
}

std::string thumbnail_uri(const std::string& path) {
  // The URI is hashed into the file name, so one file must give one spelling: /a/../b/x.jpg
  // becomes /b/x.jpg. This works on the text alone and does not resolve symbolic links.
  const std::string absolute = fs::absolute(path).lexically_normal().string();
  gchar* uri = g_filename_to_uri(absolute.c_str(), nullptr, nullptr);
  std::string out = uri ? uri : "";
  g_free(uri);
  return out;
}

std::string cached_thumbnail_path(const std::string& uri, int thumbnail_class) {
  gchar* md5 = g_compute_checksum_for_string(G_CHECKSUM_MD5, uri.c_str(), -1);
  std::string path = thumbnail_cache_root() + "/" + class_folder(thumbnail_class) + "/" + md5 + ".png";
  g_free(md5);
  return path;
}

Glib::RefPtr<Gdk::Pixbuf> read_cached_thumbnail(const std::string& path, long long mtime, int box) {
  const std::string uri = thumbnail_uri(path);
  if (uri.empty() || box <= 0) return {};
  for (int c : classes) {
    if (c < box) continue;
    Glib::RefPtr<Gdk::Pixbuf> pixbuf = valid_entry(cached_thumbnail_path(uri, c), uri, mtime, static_cast<std::uint32_t>(c));
    // A missing or stale entry is no end to the search: a larger class may still hold a valid one.
    if (!pixbuf) continue;
    const int w = pixbuf->get_width(), h = pixbuf->get_height();
    // A thumbnail smaller than its class is of a small image: ours is larger.
    if (std::max(w, h) < box) continue;
    if (std::max(w, h) == box) return pixbuf;
    // The longer side becomes box and the other follows in proportion: 512 by 384 at box 300 gives
    // 300 by 225. The floor of 1 keeps a very narrow image from rounding to zero, and the product
    // is taken in long long so that it cannot overflow int.
    const int tw = w >= h ? box : std::max(1, static_cast<int>(static_cast<long long>(w) * box / h));
    const int th = w >= h ? std::max(1, static_cast<int>(static_cast<long long>(h) * box / w)) : box;
    return pixbuf->scale_simple(tw, th, Gdk::INTERP_BILINEAR);
  }
  return {};
}

bool write_cached_thumbnail(const std::string& path, long long mtime, unsigned long long size,
                            const Glib::RefPtr<Gdk::Pixbuf>& thumbnail, int thumbnail_class) {
  const std::string uri = thumbnail_uri(path);
  if (uri.empty() || !thumbnail || thumbnail_class <= 0 ||
      std::max(thumbnail->get_width(), thumbnail->get_height()) > thumbnail_class)
    return false;
  // Thumbnails of the cache's own files would be thumbnails of thumbnails.
  if (path.rfind(thumbnail_cache_root() + "/", 0) == 0) return false;
  const std::optional<std::string> bytes = png_bytes(thumbnail, uri, mtime, std::to_string(size));
  return bytes && write_atomically(cached_thumbnail_path(uri, thumbnail_class), *bytes);
}

void record_thumbnail_failure(const std::string& path, long long mtime) {
  const std::string uri = thumbnail_uri(path);
  if (uri.empty()) return;
  // Only the texts matter in a failure record, so one transparent pixel carries them. It needs the
  // fill because a new pixbuf's memory is not cleared.
  auto empty = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 1, 1);
  empty->fill(0);
  if (const std::optional<std::string> bytes = png_bytes(empty, uri, mtime, {})) write_atomically(fail_path(uri), *bytes);
}

bool thumbnail_failed_before(const std::string& path, long long mtime) {
  const std::string uri = thumbnail_uri(path);
  // The record holds the modification time, so a photo changed since the failure is tried again.
  // The side limit of 1 matches the pixel that record_thumbnail_failure writes.
  return !uri.empty() && valid_entry(fail_path(uri), uri, mtime, 1);
}

void move_cached_thumbnails(const std::vector<std::pair<std::string, std::string>>& renames) {
  for (const auto& [from, to] : renames) {
    const std::string old_uri = thumbnail_uri(from), uri = thumbnail_uri(to);
    if (old_uri.empty() || uri.empty() || old_uri == uri) continue;
    // Goes through the size classes only; failure records stay under the old name.
    for (int c : classes) {
      const std::string old_file = cached_thumbnail_path(old_uri, c);
      const std::optional<std::string> png = read_bounded(old_file);
      if (!png) continue;
      // The stored modification time is carried over unchanged, and renaming a file does not alter
      // its own, so the moved entry still matches. The old file goes only after the new one is in
      // place.
      if (const std::optional<std::string> moved = with_uri(*png, old_uri, uri))
        if (write_atomically(cached_thumbnail_path(uri, c), *moved)) ::unlink(old_file.c_str());
    }
  }
}
