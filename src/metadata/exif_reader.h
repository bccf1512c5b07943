#pragma once

#include <cstddef>
#include <string>

// The EXIF values the program reads from one image, as written in the file;
// an absent tag is an empty string.
struct ExifFacts {
  std::string date_original, subsec_original;
  std::string date_digitized, subsec_digitized;
  std::string make, model;
  std::string serial;       // the body's serial number, from EXIF or the maker's own tags
  std::string offset_time;  // OffsetTimeOriginal: the zone of the capture time, "+02:00"
  std::string lens, focal_length, iso, f_number, exposure_time;  // LensModel, FocalLength, ...
  std::string content_identifier;  // Apple's, which a Live Photo's still and movie share
  int orientation = 0;                 // 1 to 8; 0 when absent
  int pixel_width = 0, pixel_height = 0;  // of the full image, as the format's metadata says
};

// Reads them from an image held in memory, with one parse. A file without
// EXIF, or one Exiv2 cannot read, gives empty facts.
ExifFacts read_exif_facts(const unsigned char* data, std::size_t size);

// The same from a bare EXIF block, from its TIFF header on (as HEIF holds it).
ExifFacts read_exif_block_facts(const unsigned char* data, std::size_t size);

// The ContentIdentifier of an Apple maker note, held in memory; empty when
// the bytes are no Apple note or do not hold one.
std::string apple_content_identifier(const unsigned char* note, std::size_t size);

// Once, on the UI thread, before any loader runs.
void init_metadata_library();
