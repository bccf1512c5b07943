#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "renaming/file_identity.h"

// No decode whose pixels would need more than this is ever started: a few
// bytes of header may declare gigapixels, and the kernel would end us.
constexpr std::uint64_t decode_memory_limit = std::uint64_t{1} << 30;

// Real files have fewer than twenty; a few thousand make the metadata
// reader or the decoder spin for minutes.
constexpr int max_jpeg_segments = 256;
constexpr int max_jpeg_scans = 256;

enum class ImageKind { Jpeg, Png };

struct ImageHeader {
  ImageKind kind = ImageKind::Jpeg;
  int width = 0;
  int height = 0;
  int channels = 3;
  bool progressive = false;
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

// JPEG or PNG by their first bytes, with the pixel size from the header.
// Empty for anything else, for a damaged header, and for a JPEG whose
// segments or scans are more than any camera writes.
std::optional<ImageHeader> read_image_header(const std::vector<unsigned char>& bytes);
