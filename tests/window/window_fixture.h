#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/image_fixtures.h"
#include "support/main_loop.h"
#include "support/temp_dir.h"
#include "support/window_probe.h"
#include "window/renamer_window.h"

struct RowView {
  std::string path, filename, markup, info;
  bool selected = false;
  long long date_key = 0;
  int thumb_width = -1, thumb_height = -1;  // -1: no thumbnail
};

// Delivers a key press to a realized widget as the display would.
bool send_key(Gtk::Widget& target, unsigned keyval, unsigned state = 0);

class WindowTest : public ::testing::Test {
protected:
  void SetUp() override { window = std::make_unique<RenamerWindow>(); }
  void TearDown() override {
    window.reset();
    drain_main_loop();
  }

  RenamerWindow& w() { return *window; }
  // The window's parts, for the tests to drive and read.
  WindowProbe p() { return WindowProbe(*window); }
  std::vector<RowView> rows();
  // Row i, or a failure of the test (not of the whole binary) when there is
  // no such row.
  RowView row(std::size_t i);
  std::vector<std::string> filenames();
  std::vector<std::string> markups();

  // Appends a row as a load would, without touching the disk.
  void add_row(const std::string& filename, bool selected = true,
               const std::string& info = "File Date | 1x1 | 0KB", long long date_key = 0);

  // An item of the current run as a worker makes it, of a file not on disk.
  LoadedItem loaded_item(const std::string& filename);

  // Loads a folder and runs the main loop until the load is over and every
  // row labelled.
  void load(const std::string& folder);
  bool load_finished();

  // What a click on Apply, Undo, Restore Camera Names or (after its
  // question) Move to Trash leads to: the handler, then the main loop
  // until the work it started on its worker has ended.
  void apply();
  void undo();
  void restore_names();
  void trash();
  void wait_for_work();

  std::string status_text();
  // The new name a label's markup shows (its bold first line), without
  // markup or a "CONFLICT: " or "TAKEN: " mark.
  static std::string label_name(const std::string& markup);

  // Shows the window at width x height and expects every control of its
  // bars, in either naming mode, drawn inside it, each with a name for a
  // screen reader and a label of its own.
  void expect_every_control_inside(int width, int height);

  // The narrowest item for thumbnails of this zoom: the thumbnail, its free
  // space and the item's padding (a window not shown has no width to fill).
  int item_width_for(int zoom);
  // The grid's item width inside the item's padding.
  int grid_item_width();
  // Draws row i as the grid draws an item, onto a surface of its own: the
  // renderers are left with what that item showed.
  void paint_row(int i, Gtk::CellRendererState flags = Gtk::CellRendererState(0));
  // Draws the whole grid, as a frame would.
  void draw_grid();

  std::unique_ptr<RenamerWindow> window;
};
