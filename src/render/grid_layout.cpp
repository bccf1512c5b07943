#include "render/grid_layout.h"

#include <algorithm>

GridLayout grid_layout(int available_width, int zoom, const GridMetrics& m) {
  const int narrowest = std::max(zoom + 2 * m.thumbnail_padding, min_item_width);
  const int room = available_width - 2 * m.margin + m.column_spacing;
  const int around = 2 * m.item_padding + m.column_spacing;  // what each column adds to its item
  GridLayout layout;
  layout.columns = std::max(1, room / (narrowest + around));
  layout.item_width = std::max(narrowest, room / layout.columns - around);
  return layout;
}
