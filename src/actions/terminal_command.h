#pragma once

#include <string>

// The command line that starts gnome-terminal in folder. The folder comes
// from outside, so it is shell-quoted into exactly one argument, and its
// percent signs are doubled, since the launcher reads them as field codes.
std::string terminal_command_line(const std::string& folder);
