#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include <gtkmm/cellrenderertoggle.h>

#include "render/cell_renderer_frame.h"
#include "render/cell_renderer_label.h"
#include "render/grid_layout.h"
#include "render/markup_cache.h"
#include "render/thumbnail_grid.h"

// How the grid shows the photos: the renderers that draw an item (its
// framed thumbnail, its check box, its two-line label parsed once), the
// items' size for a zoom, and what assistive technology reads of a row.
// The window reaches the grid's presentation only through this.
class ThumbnailView {
public:
  ThumbnailView(ThumbnailGrid& grid, CellRendererFrame& thumbnail, Gtk::CellRendererToggle& check,
                CellRendererLabel& label);
  ThumbnailView(const ThumbnailView&) = delete;
  ThumbnailView& operator=(const ThumbnailView&) = delete;

  // Shows the photos with thumbnails of the zoom's size.
  void attach(PhotoList& photos, int zoom);

  // Lays the items out for thumbnails of the zoom's size: as many columns
  // as the grid's width allows, filling it. Follows the grid's width.
  void set_zoom(int zoom);
  // The thumbnails' box in the screen's pixels: the zoom times its scale.
  int pixel_box() const;
  // The measures the grid lays its items out with.
  const GridMetrics& metrics() const { return measures; }

  // The Pango markup of a photo's label: its new name, marked by its
  // state, over its information line; empty until a preview named it.
  static std::string markup_for(const Photo& photo, const PhotoLabel& label);
  // A row's tooltip: its current name and the new one, both in full, made
  // when asked for rather than kept for every row.
  std::string tooltip_for(const Photo& photo);
  // What assistive technology reads: the label's text, and the check box's
  // name, "Include" and the file's current name.
  std::string text_for(const Photo& photo);
  std::string check_name_for(const Photo& photo) const;

  // Draws a photo's item in box.
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, const Photo& photo, const Box& box,
             Gtk::CellRendererState flags);

private:
  void fit();
  std::string markup_of(const Photo& photo) const { return markup_for(photo, photos->label_of(photo)); }

  ThumbnailGrid& grid;
  CellRendererFrame& thumbnail;
  Gtk::CellRendererToggle& check;
  CellRendererLabel& label;
  GridMetrics measures;
  MarkupCache cache;
  std::string shown_markup;  // the label last handed to the renderer
  const PhotoList* photos = nullptr;
  sigc::connection labels_changed;
  int zoom = 220;
  int check_width = 16, check_height = 16, label_height = 34;
};
