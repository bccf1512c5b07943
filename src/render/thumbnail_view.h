#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/liststore.h>

#include "render/cell_renderer_frame.h"
#include "render/cell_renderer_label.h"
#include "render/grid_layout.h"
#include "render/markup_cache.h"
#include "render/thumbnail_grid.h"

// How the grid shows the store: the renderers that draw an item (its
// framed thumbnail, its check box, its two-line label parsed once), the
// items' size for a zoom, and what assistive technology reads of a row.
// The window reaches the grid's presentation only through this.
class ThumbnailView {
public:
  struct Columns {
    const Gtk::TreeModelColumn<Glib::RefPtr<Gdk::Pixbuf>>& thumbnail;
    const Gtk::TreeModelColumn<bool>& selected;
    const Gtk::TreeModelColumn<std::string>& markup;  // the label's Pango markup
    const Gtk::TreeModelColumn<std::string>& filename;  // the current name
  };

  ThumbnailView(ThumbnailGrid& grid, CellRendererFrame& thumbnail, Gtk::CellRendererToggle& check,
                CellRendererLabel& label, Columns columns);
  ThumbnailView(const ThumbnailView&) = delete;
  ThumbnailView& operator=(const ThumbnailView&) = delete;

  // Shows store with thumbnails of the zoom's size.
  void attach(const Glib::RefPtr<Gtk::ListStore>& store, int zoom);

  // Lays the items out for thumbnails of the zoom's size: as many columns
  // as the grid's width allows, filling it. Follows the grid's width.
  void set_zoom(int zoom);
  // The thumbnails' box in the screen's pixels: the zoom times its scale.
  int pixel_box() const;
  // The measures the grid lays its items out with.
  const GridMetrics& metrics() const { return measures; }

  // A row's tooltip: its current name and the new one, both in full, made
  // when asked for rather than kept for every row.
  std::string tooltip_for(const Gtk::TreeModel::const_iterator& row);
  // What assistive technology reads: the label's text, and the check box's
  // name, "Include" and the file's current name.
  std::string text_for(const Gtk::TreeModel::const_iterator& row);
  std::string check_name_for(const Gtk::TreeModel::const_iterator& row) const;

  // Called before a row's label or check box is read for anyone but
  // the painter: those off the screen may not be written yet. A label is
  // asked for with whether it must be planned if its row has none.
  using LabelFlusher = std::function<void(const Gtk::TreeModel::const_iterator&, bool plan)>;
  using CheckFlusher = std::function<void(const Gtk::TreeModel::const_iterator&)>;
  void set_flushers(LabelFlusher label, CheckFlusher check) {
    flush_label = std::move(label);
    flush_check = std::move(check);
  }

  // Draws a row's item in box: the renderers get its thumbnail, check box
  // and label as they draw it.
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, const Gtk::TreeModel::const_iterator& row, const Box& box,
             Gtk::CellRendererState flags);

  // Runs change, which rewrites labels in the store. Nothing moves, so the
  // grid redraws what it shows and tells assistive technology of the
  // labels it shows, with no work per row changed.
  void update_labels(const std::function<void()>& change);
  // The same for check boxes.
  void update_checks(const std::function<void()>& change);


  // The pause between two drains of loaded rows, after one that took cost.
  static std::chrono::milliseconds drain_interval(std::chrono::steady_clock::duration cost);

private:
  void fit();

  ThumbnailGrid& grid;
  CellRendererFrame& thumbnail;
  Gtk::CellRendererToggle& check;
  CellRendererLabel& label;
  Columns columns;
  GridMetrics measures;
  LabelFlusher flush_label;
  CheckFlusher flush_check;
  MarkupCache cache;
  std::string shown_markup;  // the label last handed to the renderer
  int zoom = 220;
  int check_width = 16, check_height = 16, label_height = 34;
};
