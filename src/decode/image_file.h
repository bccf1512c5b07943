#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "names/file_identity.h"

// No decode whose pixels would need more than this is ever started: a few
// bytes of header may declare gigapixels, and the kernel would end us.
constexpr std::uint64_t decode_memory_limit = std::uint64_t{1} << 30;

// Real files have fewer than twenty; a few thousand make the metadata
// reader or the decoder spin for minutes.
constexpr int max_jpeg_segments = 256;
constexpr int max_jpeg_scans = 256;

// Bounds on what a header may declare, each far above what any camera or
// phone writes: past them the file is not shown.
constexpr int max_heif_items = 1024;     // images, tiles, thumbnails, metadata of one HEIF
constexpr int max_tiff_pages = 256;      // images in one TIFF's chain
constexpr int max_tiff_blocks = 65536;   // strips or tiles of its first image
constexpr int max_tiff_entries = 4096;   // tags of one of its directories

enum class ImageKind { Jpeg, Png, Heif, Webp, Tiff, Raw };

struct ImageHeader {
  ImageKind kind = ImageKind::Jpeg;
  int width = 0;  // 0 for a RAW: its size comes with its metadata
  int height = 0;
  int channels = 3;
  bool progressive = false;
  // A HEIF's largest embedded thumbnail, decoded instead of the image when
  // it is at least the size wanted.
  int preview_width = 0, preview_height = 0;
};

// One file, opened once without blocking and read whole: the decoder and the
// metadata reader both get these bytes, never the path.
struct ImageFile {
  std::vector<unsigned char> bytes;
  std::uintmax_t size = 0;
  struct timespec mtime {};
  FileIdentity id;  // of the file that was read
};

// Empty unless the path names a regular file (or a link to one) that could
// be read; FIFOs, sockets, devices and folders are never opened for reading.
// With a limit, only the first limit bytes are read (size stays the file's).
std::optional<ImageFile> read_image_file(const std::string& path, std::size_t limit = SIZE_MAX);

// A PNG's chunks without its pixels: its signature and every chunk but
// IDAT, as the header and metadata readers need them, with size the file's.
// Empty when the file is no PNG, its chunks run past its end, or what is
// kept passes the bounds.
std::optional<ImageFile> read_png_without_pixels(const std::string& path);

// Gives the bytes of a file done with back to this thread's next read: a
// buffer taken anew for every photo leaves the allocator's arenas holding
// many, and mapping each apart costs more than its decode.
void recycle_image_bytes(std::vector<unsigned char>&& bytes);

// The format by the first bytes, with the pixel size from the header: JPEG,
// PNG, HEIF or AVIF, WebP, TIFF, and the RAW formats. A TIFF is taken for a
// RAW when its name says so (raw_name): many RAWs are TIFFs inside. Empty
// for anything else, for a damaged header, and for a header that declares
// more than the bounds above.
std::optional<ImageHeader> read_image_header(const std::vector<unsigned char>& bytes, bool raw_name = false);
