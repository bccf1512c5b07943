#pragma once

// The grid's own measures: its margin round the items, the space between
// columns and rows, the padding inside each item, and the space between a
// thumbnail, its check box and its label.
struct GridMetrics {
  int margin = 6, column_spacing = 6, item_padding = 6;
  int thumbnail_padding = 10;  // free space each side of a thumbnail
  int row_spacing = 6, cell_spacing = 20;
};

struct GridLayout {
  int columns = 1;
  int item_width = 0;  // inside the item's padding
};

// Below this an item's label cannot be read, whatever the zoom.
constexpr int min_item_width = 120;

// As many columns as the width allows for thumbnails of the zoom's size,
// widened so that the columns fill the width.
GridLayout grid_layout(int available_width, int zoom, const GridMetrics& metrics);

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
  bool operator==(const Box& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

// Every item has one size: a square box for the thumbnail (portraits fit it
// too), the check box under it and the two-line label under that. So an
// item's place is arithmetic, and nothing needs measuring per item.
struct GridGeometry {
  int columns = 1;
  int item_width = 0, item_height = 0;  // padding included
  int margin = 0, column_spacing = 0, row_spacing = 0;
  // Inside an item, from its corner.
  Box thumbnail, check, label;
};

// check_width and check_height are the check box's own size, label_height
// the label's two lines.
GridGeometry grid_geometry(int available_width, int zoom, const GridMetrics& metrics, int check_width,
                           int check_height, int label_height);

// In the grid's coordinates, from the top of its content.
Box item_box(const GridGeometry& g, int index);
int content_height(const GridGeometry& g, int count);
// The item at a point, or -1 between items and past the last.
int item_at(const GridGeometry& g, int x, int y, int count);

// The items any part of which shows in rows top to top + height: first to
// last, last excluded.
struct ItemRange {
  int first = 0, last = 0;
  bool operator==(const ItemRange& o) const { return first == o.first && last == o.last; }
};
ItemRange visible_items(const GridGeometry& g, int top, int height, int count);

// Where a dragged item lands when dropped at a point: the index it goes
// before, count for after the last.
int drop_index(const GridGeometry& g, int x, int y, int count);

// The keyboard's moves of the cursor.
enum class Step { Left, Right, Up, Down, PageUp, PageDown, Home, End };
// The cursor after a step; page_height is what a page of the view shows.
int step_cursor(const GridGeometry& g, int cursor, Step step, int count, int page_height);

// The scroll position that brings an item wholly into view, changing top
// as little as possible.
int scroll_to_show(const GridGeometry& g, int index, int top, int height);
