#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "names/name_parts.h"

// The files that belong to one image and travel with it: its RAW, and the
// sidecars editors keep their settings in.
struct Companions {
  std::vector<std::string> own;     // move, undo and go to the trash with the image
  std::vector<std::string> shared;  // would fit another image as well: left alone
};

bool is_raw_extension(const std::string& extension);      // "CR2", "nef"... without the dot
bool is_sidecar_extension(const std::string& extension);  // "xmp", "pp3"...
bool is_video_extension(const std::string& extension);    // "MOV", "mp4", "mts"...
// The movies a Live Photo keeps beside its still, and the stills that have them.
bool is_live_movie_extension(const std::string& extension);  // "MOV", "mp4"
bool is_live_still_extension(const std::string& extension);  // "HEIC", "heif", "JPG", "jpeg"

// For each of images (names), the regular files of the folder that belong to
// it: stem + RAW extension, stem + sidecar extension, and the image's or one
// of its RAWs' name + sidecar extension; for a clip, also the XML its camera
// writes beside it (C0001M01.XML of C0001.MP4). Names compare byte-exactly, the
// extensions in any letter case. Images without any are not in the map.
std::unordered_map<std::string, Companions> find_companions(const std::vector<std::string>& images,
                                                            const std::vector<std::string>& regular_files);

// The name companion gets when its image goes from old_image to new_image:
// "IMG_7.CR2" and "IMG_7.CR2.xmp" follow the stem, "IMG_7.JPG.xmp" the name.
// A still's movie takes the still's new stem whatever its own name was
// ("IMG_7_HEVC.MOV", "MOVIE_9.MOV"): a Live Photo is found again by its stem.
// What it keeps of its own name (its extensions) takes letter_case.
std::string companion_new_name(const std::string& old_image, const std::string& new_image,
                               const std::string& companion, ExtensionCase letter_case = ExtensionCase::Keep);
// The same into out, whose buffer a caller naming many may keep.
void companion_new_name(const std::string& old_image, const std::string& new_image, const std::string& companion,
                        std::string& out, ExtensionCase letter_case = ExtensionCase::Keep);

// The end of the information line: " | +CR2 +XMP", and what is left alone.
std::string companions_note(const std::string& image, const Companions& companions);
