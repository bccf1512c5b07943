#pragma once

#include <ctime>
#include <optional>
#include <string>

// The ASCII digits of an EXIF date read as one decimal number; none when
// there are no digits or too many for 64 bits.
std::optional<long long> date_key_from_text(const std::string& date_text);

// A modification time as the file clock counts it (nanoseconds from its
// epoch), the key of an image dated by its file.
long long file_time_key(const struct timespec& mtime);

// The "Exif.Photo.DateTimeDigitized" text of an image held in memory.
std::optional<std::string> exif_date_digitized(const unsigned char* data, std::size_t size);

// Once, on the UI thread, before any loader runs.
void init_metadata_library();
