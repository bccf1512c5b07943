#pragma once

#include <cstddef>
#include <cstdint>

#include "render/grid_layout.h"

// What the thumbnails of one folder may take in memory: beyond it, those
// far from the screen are let go and read again from the thumbnail cache
// when scrolled to.
constexpr std::uint64_t thumbnail_memory_budget = std::uint64_t{64} << 20;

// How many thumbnails of at most box pixels a side the budget holds.
std::size_t thumbnails_in_budget(int box, std::uint64_t budget);

// The rows whose thumbnails stay: those shown and, round them, as many as
// capacity allows in all, as many before as after where the ends allow.
ItemRange kept_rows(ItemRange shown, int rows, std::size_t capacity);
