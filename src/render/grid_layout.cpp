/*
 * Works out the grid by arithmetic alone, with no state kept. grid_layout picks the columns,
 * grid_geometry turns them into sizes and inner boxes, and the functions after it map between item
 * indexes, points and scroll positions using that one GridGeometry. Several divide by its column
 * count or row height, so it should come from grid_geometry, which gives at least one column.
 */
#include "render/grid_layout.h"

#include <algorithm>

GridLayout grid_layout(int available_width, int zoom, const GridMetrics& m) {
  const int narrowest = std::max(zoom + 2 * m.thumbnail_padding, min_item_width);
  // One spacing is added because the last column has none after it. With the default metrics, zoom
  // 160 and width 900, room is 894 and each column needs 180 + 18 = 198, so 4 fit, and each item
  // widens to 894 / 4 - 18 = 205.
  const int room = available_width - 2 * m.margin + m.column_spacing;
  const int around = 2 * m.item_padding + m.column_spacing;  // what each column adds to its item
  GridLayout layout;
  layout.columns = std::max(1, room / (narrowest + around));
  layout.item_width = std::max(narrowest, room / layout.columns - around);
  return layout;
}

GridGeometry grid_geometry(int available_width, int zoom, const GridMetrics& m, int check_width, int check_height,
                           int label_height) {
  const GridLayout layout = grid_layout(available_width, zoom, m);
  GridGeometry g;
  g.columns = layout.columns;
  g.margin = m.margin;
  g.column_spacing = m.column_spacing;
  g.row_spacing = m.row_spacing;
  g.item_width = layout.item_width + 2 * m.item_padding;
  const int inner = layout.item_width;
  g.thumbnail = {m.item_padding, m.item_padding, inner, zoom + 2 * m.thumbnail_padding};
  const int check_y = g.thumbnail.y + g.thumbnail.height + m.cell_spacing;
  g.check = {m.item_padding + (inner - check_width) / 2, check_y, check_width, check_height};
  g.label = {m.item_padding, check_y + check_height + m.cell_spacing, inner, label_height};
  g.item_height = g.label.y + g.label.height + m.item_padding;
  return g;
}

Box item_box(const GridGeometry& g, int index) {
  const int row = index / g.columns, column = index % g.columns;
  return {g.margin + column * (g.item_width + g.column_spacing), g.margin + row * (g.item_height + g.row_spacing),
          g.item_width, g.item_height};
}

int content_height(const GridGeometry& g, int count) {
  const int rows = (count + g.columns - 1) / g.columns;
  return 2 * g.margin + rows * g.item_height + std::max(0, rows - 1) * g.row_spacing;
}

int item_at(const GridGeometry& g, int x, int y, int count) {
  if (x < g.margin || y < g.margin) return -1;
  const int column = (x - g.margin) / (g.item_width + g.column_spacing);
  const int row = (y - g.margin) / (g.item_height + g.row_spacing);
  if (column >= g.columns) return -1;
  const int index = row * g.columns + column;
  // The division counts the spacing after an item as part of its cell, so the item's own box has
  // the last word.
  if (index >= count || !item_box(g, index).contains(x, y)) return -1;
  return index;
}

ItemRange visible_items(const GridGeometry& g, int top, int height, int count) {
  if (count <= 0 || height <= 0) return {};
  // With items 292 high, spacing 6 and margin 6, row 0 covers 6 to 297: a top of 297 gives -1 /
  // 298 + 0 = row 0, and a top of 298 gives 0 / 298 + 1 = row 1.
  const int pitch = g.item_height + g.row_spacing;
  // A row shows from its top to its bottom; the spacing after it does not count.
  const int first_row = std::max(0, (top - g.margin - g.item_height) / pitch + ((top - g.margin - g.item_height) >= 0));
  const int last_row = std::max(0, (top + height - 1 - g.margin) / pitch);
  const int first = std::min(count, first_row * g.columns);
  const int last = std::min(count, (last_row + 1) * g.columns);
  return {first, std::max(first, last)};
}

int drop_index(const GridGeometry& g, int x, int y, int count) {
  if (count <= 0) return 0;
  const int pitch_x = g.item_width + g.column_spacing, pitch_y = g.item_height + g.row_spacing;
  const int row = std::max(0, (y - g.margin) / pitch_y);
  // The gap nearest the pointer: before the item whose middle is past it.
  const int column = std::clamp((x - g.margin + pitch_x / 2) / pitch_x, 0, g.columns);
  // column may equal the column count: that is the gap after a row's last item, the same index as
  // the start of the next row.
  return std::clamp(row * g.columns + column, 0, count);
}

int step_cursor(const GridGeometry& g, int cursor, Step step, int count, int page_height) {
  if (count <= 0) return -1;
  if (cursor < 0) return 0;
  const int page_rows = std::max(1, page_height / (g.item_height + g.row_spacing));
  int next = cursor;
  switch (step) {
    case Step::Left: next = cursor - 1; break;
    case Step::Right: next = cursor + 1; break;
    case Step::Up: next = cursor >= g.columns ? cursor - g.columns : cursor; break;
    // Stays put when nothing lies straight below: with 10 items in 4 columns, Down from 6 would
    // reach 10, so the cursor keeps 6.
    case Step::Down: next = cursor + g.columns < count ? cursor + g.columns : cursor; break;
    case Step::PageUp: next = cursor - page_rows * g.columns; break;
    case Step::PageDown: next = cursor + page_rows * g.columns; break;
    case Step::Home: next = 0; break;
    case Step::End: next = count - 1; break;
  }
  if (step == Step::PageUp && next < 0) next = cursor % g.columns;
  if (step == Step::PageDown && next >= count) {
    // The last row, in the cursor's column where it reaches that far.
    const int last_row_start = (count - 1) / g.columns * g.columns;
    // With 10 items in 4 columns, column 3 of the last row would be 8 + 3 = 11, so the cursor
    // stops at 9.
    next = std::min(count - 1, last_row_start + cursor % g.columns);
  }
  return std::clamp(next, 0, count - 1);
}

int scroll_to_show(const GridGeometry& g, int index, int top, int height) {
  const Box box = item_box(g, index);
  // The margin is brought into view with the item, so the first row scrolls right back to 0.
  if (box.y - g.margin < top) return std::max(0, box.y - g.margin);
  if (box.y + box.height + g.margin > top + height) return std::max(0, box.y + box.height + g.margin - height);
  return top;
}
