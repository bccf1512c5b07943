#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A file name's sort key: names compare as a person reads them, in the
// locale's collation with runs of digits taken as numbers (IMG_2 before
// IMG_10), as a file manager lists them.
std::string name_sort_key(const std::string& filename);

// Puts paths in their file names' order; equal keys keep their order.
void sort_by_name(std::vector<std::filesystem::path>& paths);
