#pragma once

#include <string>

// How the naming row is set: what the settings keep between launches and
// what a preset keeps under a name.
struct NamingChoice {
  int naming_mode = 0;  // the naming box's row: 0 sequential, 1 replace
  std::string pattern = "image_###";
  std::string find, replacement;
  bool find_regex = false, replace_all = false;
  int start_number = 1;
  bool number_per_day = false;
  bool companions = true;
  int extension_case = 0;  // the extension box's row
};
