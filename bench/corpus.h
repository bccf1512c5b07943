#pragma once

#include <string>
#include <vector>

// Photo-like test images: smooth light, texture and noise, so that they
// compress like camera files (a 12-megapixel JPEG comes to a few MB).
void write_photo_jpeg(const std::string& path, int width, int height, unsigned seed,
                      const std::string& exif_date);
void write_photo_png(const std::string& path, int width, int height, unsigned seed);

// Bumped whenever the images change, so that folders made before are not
// taken for the new corpus.
constexpr const char* corpus_version = "camera-2";

// A folder of n image names, hard links to a few distinct files so that large
// folders cost little disk; returns the folder.
std::string make_folder(const std::string& parent, const std::string& name, int n, int width,
                        int height, int distinct);
