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
#include "render/cell_renderer_label.h"
#include "render/grid_layout.h"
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
    const Gtk::TreeModelColumn<std::string>& filename;  // the current name
  };

  ThumbnailView(Gtk::IconView& view, CellRendererFrame& thumbnail, Gtk::CellRendererToggle& check,
                CellRendererLabel& label, Columns columns);
  ~ThumbnailView();
  ThumbnailView(const ThumbnailView&) = delete;
  ThumbnailView& operator=(const ThumbnailView&) = delete;

  // Packs the renderers, a thumbnail above its check box above its label,
  // and shows store with thumbnails of the zoom's size.
  void attach(const Glib::RefPtr<Gtk::ListStore>& store, int zoom);

  // Lays the items out for thumbnails of the zoom's size: as many columns
  // as the view's width allows, filling it. Follows the view's width.
  void set_zoom(int zoom);
  // The thumbnails' box in the screen's pixels: the zoom times its scale.
  int pixel_box() const;

  // A row's tooltip: its current name and the new one, both in full, made
  // when asked for rather than kept for every row.
  std::string tooltip_for(const Gtk::TreeModel::const_iterator& row);

  // What the renderers get for a row: its parsed label, its check box, its
  // thumbnail and that thumbnail's size. The icon view asks for every item
  // on each relayout, where only the size counts (the label and the check
  // box have fixed sizes): the rest is set only while an item is painted,
  // or always while assistive technology reads the renderers.
  void show_label(const Gtk::TreeModel::const_iterator& row);
  void show_check(const Gtk::TreeModel::const_iterator& row);
  void size_thumbnail(const Gtk::TreeModel::const_iterator& row);

  // While one is held, the renderers get everything, as for painting: for
  // whatever draws items outside the view's own drawing.
  class Painting {
  public:
    explicit Painting(ThumbnailView& view) : view(view), was(view.painting) { view.painting = true; }
    ~Painting() { view.painting = was; }
    Painting(const Painting&) = delete;
    Painting& operator=(const Painting&) = delete;

  private:
    ThumbnailView& view;
    const bool was;
  };

  // Runs change, which rewrites labels in the store. A label of fixed size
  // never changes an item's size, so the view needs a redraw, not the
  // re-measure of every item that it does on each row change. Its
  // accessible object learns of new labels the same way, though: while
  // assistive technology is on, rows change the ordinary way.
  void update_labels(const std::function<void()>& change, bool assistive);

  // Runs change, which ticks or unticks check boxes in the store: that
  // moves no item either, so it is a redraw as well (the ordinary row
  // changes while assistive technology is on).
  void update_checks(const std::function<void()>& change, bool assistive);

  // Empties the store while the view is detached from it, sparing it a
  // relayout per row.
  void clear(const Glib::RefPtr<Gtk::ListStore>& store);

  // The pause between two drains of loaded rows into a store of rows rows.
  static std::chrono::milliseconds drain_interval(std::size_t rows);

private:
  void fit(int item_width);
  // Blocks the view's model handlers around change, then redraws; rows
  // change the ordinary way while assistive technology is on.
  void change_without_relayout(const std::function<void()>& change, bool assistive);
  void size_thumbnail(GdkPixbuf* pixbuf);
  static void label_data(GtkCellLayout*, GtkCellRenderer*, GtkTreeModel* model, GtkTreeIter* iter, gpointer self);
  static void check_data(GtkCellLayout*, GtkCellRenderer*, GtkTreeModel* model, GtkTreeIter* iter, gpointer self);
  static void thumbnail_data(GtkCellLayout*, GtkCellRenderer*, GtkTreeModel* model, GtkTreeIter* iter,
                             gpointer self);
  void on_view_allocated(Gtk::Allocation& allocation);
  bool on_query_tooltip(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip);

  Gtk::IconView& view;
  CellRendererFrame& thumbnail;
  Gtk::CellRendererToggle& check;
  CellRendererLabel& label;
  bool full() const { return painting || eager; }

  std::string shown_markup;  // the label last handed to the renderer
  bool painting = false;
  bool eager = false;       // assistive technology reads the renderers
  int sized_width = -2, sized_height = -2;  // the thumbnail's size last set
  Columns columns;
  MarkupCache cache;
  int zoom = 220;
  int fitted_width = -1;
  sigc::connection relayout;  // a layout due after the view's allocation
};
