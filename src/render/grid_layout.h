#pragma once

// What the icon view's own measures are: its margin round the items, the
// space between columns, and the padding inside each item.
struct GridMetrics {
  int margin = 6, column_spacing = 6, item_padding = 6;
  int thumbnail_padding = 10;  // free space each side of a thumbnail
};

struct GridLayout {
  int columns = 1;
  int item_width = 0;  // inside the item's padding, as the icon view counts it
};

// Below this an item's label cannot be read, whatever the zoom.
constexpr int min_item_width = 120;

// As many columns as the width allows for thumbnails of the zoom's size,
// widened so that the columns fill the width.
GridLayout grid_layout(int available_width, int zoom, const GridMetrics& metrics);
