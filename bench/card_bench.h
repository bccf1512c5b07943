#pragma once

#include <string>

// A batch and its undo of photos on a FAT card image through FUSE (the
// file system without a no-replace rename or links), side by side with a
// shell loop of `mv -n` over the same names on the same disk.
void bench_card(const std::string& work, int photos, int runs);
