#include <gtest/gtest.h>

#include "render/grid_layout.h"

namespace {

// 1000 wide at zoom 220 with a 16×16 check box and a label of 30: three
// items of 325×338 a row, 331 and 344 apart.
GridGeometry sample() { return grid_geometry(1000, 220, GridMetrics{}, 16, 16, 30); }

}  // namespace

TEST(GridLayout, AnItemsPartsAndPlaceAreArithmetic) {
  const GridGeometry g = sample();
  EXPECT_EQ(g.columns, 3);
  EXPECT_EQ(g.item_width, 325);
  EXPECT_EQ(g.item_height, 338);
  // The thumbnail's box is square round the zoom, whatever the photo's shape.
  EXPECT_EQ(g.thumbnail, (Box{6, 6, 313, 240}));
  EXPECT_EQ(g.check, (Box{154, 266, 16, 16}));
  EXPECT_EQ(g.label, (Box{6, 302, 313, 30}));
  EXPECT_EQ(item_box(g, 0), (Box{6, 6, 325, 338}));
  EXPECT_EQ(item_box(g, 4), (Box{337, 350, 325, 338}));
  EXPECT_EQ(content_height(g, 7), 12 + 3 * 338 + 2 * 6);
  EXPECT_EQ(content_height(g, 0), 12);
  // At the smallest zoom an item keeps the width a label can be read at.
  EXPECT_EQ(grid_geometry(0, 60, GridMetrics{}, 16, 16, 30).item_width, min_item_width + 12);
  EXPECT_EQ(grid_geometry(0, 600, GridMetrics{}, 16, 16, 30).columns, 1);
}

TEST(GridLayout, TheItemUnderAPoint) {
  const GridGeometry g = sample();
  struct Case {
    int x, y, count, item;
  } cases[] = {
      {6, 6, 7, 0},        {5, 6, 7, -1},        // the margin
      {347, 360, 7, 4},    {333, 50, 7, -1},     // between two columns
      {50, 346, 7, -1},    {347, 360, 4, -1},    // between two rows; past the last item
      {999, 50, 7, -1},    {668 + 300, 700 + 20, 9, 8},
  };
  for (const Case& c : cases) EXPECT_EQ(item_at(g, c.x, c.y, c.count), c.item) << c.x << "," << c.y;
}

TEST(GridLayout, TheItemsAScrollPositionShows) {
  const GridGeometry g = sample();
  struct Case {
    int top, height, count;
    ItemRange range;
  } cases[] = {
      {0, 344, 100, {0, 3}},    // the next row starts at 350
      {0, 350, 100, {0, 3}},    // a view that ends where it starts shows none of it
      {0, 351, 100, {0, 6}},    {344, 100, 100, {3, 6}},  // the first row ends at 344
      {343, 10, 100, {0, 6}},   {0, 2000, 5, {0, 5}},     {0, 500, 0, {0, 0}},
      {3440, 400, 100, {30, 36}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(visible_items(g, c.top, c.height, c.count), c.range) << c.top << "+" << c.height;
}

TEST(GridLayout, WhereADraggedItemLands) {
  const GridGeometry g = sample();
  struct Case {
    int x, y, count, index;
  } cases[] = {
      {50, 50, 7, 0},   {300, 50, 7, 1},    // the left and the right half of the first item
      {968, 50, 7, 3},  {300, 744, 7, 7},   // past the end of a row; past the last item
      {300, 5000, 7, 7}, {50, 50, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(drop_index(g, c.x, c.y, c.count), c.index) << c.x << "," << c.y;
}

TEST(GridLayout, TheKeyboardMovesTheCursor) {
  const GridGeometry g = sample();
  struct Case {
    int cursor;
    Step step;
    int after;
  } cases[] = {
      {2, Step::Right, 3},    {0, Step::Left, 0},     {1, Step::Down, 4},   {8, Step::Down, 8},
      {1, Step::Up, 1},       {4, Step::Up, 1},       {1, Step::PageDown, 7}, {5, Step::PageDown, 9},
      {7, Step::PageUp, 1},   {4, Step::PageUp, 1},   {5, Step::Home, 0},   {5, Step::End, 9},
      {-1, Step::Down, 0},
  };
  // Ten items, pages of two rows.
  for (const Case& c : cases) EXPECT_EQ(step_cursor(g, c.cursor, c.step, 10, 700), c.after) << c.cursor;
  EXPECT_EQ(step_cursor(g, -1, Step::End, 0, 700), -1);
}

TEST(GridLayout, ScrollingShowsAnItemWhole) {
  const GridGeometry g = sample();
  EXPECT_EQ(scroll_to_show(g, 0, 0, 500), 0);
  EXPECT_EQ(scroll_to_show(g, 3, 0, 500), 694 - 500);  // down to its bottom and the margin
  EXPECT_EQ(scroll_to_show(g, 0, 200, 500), 0);
  EXPECT_EQ(scroll_to_show(g, 3, 300, 500), 300);  // already whole
}
