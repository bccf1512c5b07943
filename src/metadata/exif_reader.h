#pragma once

#include <cstddef>
#include <string>

// The EXIF values the program reads from one image, as written in the file;
// an absent tag is an empty string.
struct ExifFacts {
  std::string date_original, subsec_original;
  std::string date_digitized, subsec_digitized;
  std::string make, model;
};

// Reads them from an image held in memory, with one parse. A file without
// EXIF, or one Exiv2 cannot read, gives empty facts.
ExifFacts read_exif_facts(const unsigned char* data, std::size_t size);

// Once, on the UI thread, before any loader runs.
void init_metadata_library();
