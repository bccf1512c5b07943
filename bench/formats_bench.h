#pragma once

#include <string>

// The thumbnail of one 12-megapixel photo in each format phones and cameras
// write, against the same photo as a JPEG, in the same run.
void bench_formats(const std::string& work, int runs);
