#pragma once

#include <string>

// Makes folder private to the user (mode 0700) through a descriptor that
// refuses a symbolic link: a link put where the folder should be must not
// hand its target's mode to us (a link to /dev/full made it 0700 for all).
// False when folder is a link or not a folder.
bool make_folder_private(const std::string& folder);
