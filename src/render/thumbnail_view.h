#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/iconview.h>
#include <gtkmm/liststore.h>

#include "render/cell_renderer_frame.h"
#include "render/markup_cache.h"

// How the icon view shows the store, and every trick that keeps it fast at
// thousands of rows: renderers of fixed size, labels parsed once, label
// updates without a re-measure of every item, a clear made while the view
// is detached, drains spaced as the store grows. The window reaches the
// view's presentation only through this, so the view can be replaced here.
class ThumbnailView {
public:
  struct Columns {
    const Gtk::TreeModelColumn<Glib::RefPtr<Gdk::Pixbuf>>& thumbnail;
    const Gtk::TreeModelColumn<bool>& selected;
    const Gtk::TreeModelColumn<std::string>& markup;  // the label's Pango markup
  };

  ThumbnailView(Gtk::IconView& view, CellRendererFrame& thumbnail, Gtk::CellRendererToggle& check,
                Gtk::CellRendererText& label, Columns columns);

  // Packs the renderers, a thumbnail above its check box above its label,
  // and shows store.
  void attach(const Glib::RefPtr<Gtk::ListStore>& store, int item_width);

  // Fixes the renderers' sizes for items of this width.
  void fit(int item_width);

  // What the renderers get for a row: its parsed label; its thumbnail's size.
  void show_label(const Gtk::TreeModel::const_iterator& row);
  void size_thumbnail(const Gtk::TreeModel::const_iterator& row);

  // Runs change, which rewrites labels in the store. A label of fixed size
  // never changes an item's size, so the view needs a redraw, not the
  // re-measure of every item that it does on each row change. Its
  // accessible object learns of new labels the same way, though: while
  // assistive technology is on, rows change the ordinary way.
  void update_labels(const std::function<void()>& change, bool assistive);

  // Empties the store while the view is detached from it, sparing it a
  // relayout per row.
  void clear(const Glib::RefPtr<Gtk::ListStore>& store);

  // The pause between two drains of loaded rows into a store of rows rows.
  static std::chrono::milliseconds drain_interval(std::size_t rows);

private:
  Gtk::IconView& view;
  CellRendererFrame& thumbnail;
  Gtk::CellRendererToggle& check;
  Gtk::CellRendererText& label;
  Columns columns;
  MarkupCache cache;
};
