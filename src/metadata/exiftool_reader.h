#pragma once

#include <string>

#include "metadata/exif_reader.h"

// The date and camera of a photo Exiv2 cannot open (Sigma's X3F, Kyocera's
// RAW), read by ExifTool: empty facts when it is not installed, cannot read
// the file, or takes more than two seconds over it.
//
// ExifTool is a Perl program that takes a fifth of a second to start, so a
// few of them are kept running (`-stay_open`) and asked one file at a time.
// Safe to call from any thread.
ExifFacts read_with_exiftool(const std::string& path);

// How a file name is written on one line of ExifTool's argument stream: as
// a C string, so that no newline, leading blank or '#' in it changes what
// ExifTool reads. Empty for a name that is not absolute, which ExifTool
// could take for an option.
std::string exiftool_path_argument(const std::string& path);
