#pragma once

#include <optional>
#include <string>
#include <vector>

#include "settings/naming_choice.h"

// A named way of naming a shoot ("Wedding: {date}_Wedding_###, per day"),
// kept in the program's presets and shared as a small file.
struct Preset {
  std::string name;
  NamingChoice naming;
  // Offered when a folder's photos are mostly of this camera model or
  // carry this name prefix ("ILCE-7M3", "DJI_"); never applied unasked.
  std::string camera, prefix;
};

// The version this program writes and the only one it reads: a preset of
// a newer program may mean something this one cannot do.
constexpr int preset_version = 1;

// One preset as a file's text, and back. A file that is not whole, of
// another version, or whose texts are not plain text is refused with a
// reason in plain words.
std::string preset_file_text(const Preset& preset);
std::optional<Preset> preset_from_file_text(const std::string& text, std::string& why);

// The program's presets: $XDG_CONFIG_HOME/quillmark/presets.ini beside
// the settings. A missing file is none; a garbled one is none and a note.
std::vector<Preset> read_presets(const std::string& file, std::string& note);
bool write_presets(const std::string& file, const std::vector<Preset>& presets, std::string& error);

// The first preset offered for a folder of these photos: more than half
// of them of its camera, or named with its prefix. nullptr for none.
struct ShotBy {
  const std::string* camera;
  const std::string* filename;
};
const Preset* preset_offered(const std::vector<Preset>& presets, const std::vector<ShotBy>& photos);
