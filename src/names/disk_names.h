#pragma once

#include <string>
#include <string_view>

// Whether the disk that holds folder refuses the names Windows refuses:
// FAT and exFAT cards, NTFS and network shares. Asked of the disk itself
// (its file system type, and a FUSE mount's name), so it may block as
// long as the disk does: not on the window's thread for a folder not yet
// listed.
bool disk_refuses_windows_names(const std::string& folder);

// Whether name is one such a disk cannot hold: one of : ? * < > | " \ or
// a control character, or a trailing dot or blank.
bool windows_refuses_name(std::string_view name);
