#pragma once

#include <string>
#include <vector>

#include "settings/naming_choice.h"

// What the window keeps from one launch to the next: how it names, sorts
// and shows, and where it was. Out-of-range values read back as defaults.
struct Remembered {
  NamingChoice naming;
  int sort = 0;    // the sort box's row
  int zoom = 220;
  int width = 1280, height = 850;
  bool maximized = false;
  std::string last_folder;
  std::vector<std::string> recent_patterns;  // newest first, at most recent_limit
  static constexpr std::size_t recent_limit = 10;
};

// Where they are kept: $XDG_CONFIG_HOME/quillmark/settings.ini.
std::string settings_file();

// The settings of file; the defaults, and a line for standard error in
// note, when it cannot be read or is garbled. A file not there yet is no
// fault: the first launch has none.
Remembered read_remembered(const std::string& file, std::string& note);
// Written whole through a temporary file, so that a crash leaves the last
// settings or the new ones, never half of them. Plain words on failure.
bool write_remembered(const std::string& file, const Remembered& settings, std::string& error);

// patterns with pattern first, once, at most Remembered::recent_limit.
void remember_pattern(std::vector<std::string>& patterns, const std::string& pattern);
