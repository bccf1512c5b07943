#pragma once

#include <string>
#include <vector>

// The window tests run in a home of their own, set up before GIO first looks
// at it: a trash, a registered image viewer and a stand-in gnome-terminal,
// each recording what it was started with.
void set_up_desktop_env();

std::string test_root();
std::string trash_files_dir();
std::string trash_info_dir();

// What the stand-in programs were last started with, one entry per argument.
std::vector<std::string> recorded_args(const std::string& program);  // "viewer" or "terminal"
void clear_recorded(const std::string& program);
