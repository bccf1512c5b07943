#include "render/thumbnail_view.h"

#include <algorithm>

#include <glibmm/main.h>
#include <gtkmm/tooltip.h>

#include "names/display_text.h"
#include "renaming/label_markup.h"

ThumbnailView::ThumbnailView(Gtk::IconView& v, CellRendererFrame& t, Gtk::CellRendererToggle& c,
                             CellRendererLabel& l, Columns cols)
    : view(v), thumbnail(t), check(c), label(l), columns(cols) {
  label.set_uncoloured_source([this] { return cache.get_uncoloured(shown_markup).uncoloured; });
}

ThumbnailView::~ThumbnailView() { relayout.disconnect(); }

void ThumbnailView::attach(const Glib::RefPtr<Gtk::ListStore>& store, int z) {
  view.set_model(store);
  view.pack_start(thumbnail, false);
  view.pack_start(check, false);
  view.pack_start(label, false);
  // The label shows the markup column, parsed once per label, not once per
  // relayout; the thumbnail's size is given up front.
  // Plain GTK callbacks: the C++ ones wrap the renderer, the model and the
  // row for every item of every relayout, which cost more than the item.
  GtkCellLayout* layout = GTK_CELL_LAYOUT(view.gobj());
  gtk_cell_layout_set_cell_data_func(layout, GTK_CELL_RENDERER(label.gobj()), &ThumbnailView::label_data, this, nullptr);
  gtk_cell_layout_set_cell_data_func(layout, GTK_CELL_RENDERER(check.gobj()), &ThumbnailView::check_data, this, nullptr);
  gtk_cell_layout_set_cell_data_func(layout, GTK_CELL_RENDERER(thumbnail.gobj()), &ThumbnailView::thumbnail_data, this,
                                     nullptr);
  // The view paints its items in its draw handler, and a dragged item's
  // picture in its drag-begin handler.
  const auto begin = [this] { painting = true; };
  const auto end = [this] { painting = false; };
  view.signal_draw().connect([begin](const Cairo::RefPtr<Cairo::Context>&) { begin(); return false; }, false);
  view.signal_draw().connect([end](const Cairo::RefPtr<Cairo::Context>&) { end(); return false; }, true);
  view.signal_drag_begin().connect([begin](const Glib::RefPtr<Gdk::DragContext>&) { begin(); }, false);
  view.signal_drag_begin().connect([end](const Glib::RefPtr<Gdk::DragContext>&) { end(); }, true);
  // Long names lose their middle, so that the end and the extension show;
  // the tooltip has them whole.
  label.property_ellipsize() = Pango::ELLIPSIZE_MIDDLE;
  // Under its thumbnail, whatever the item's width.
  label.property_xalign() = 0.5;
  label.property_alignment() = Pango::ALIGN_CENTER;
  view.set_has_tooltip(true);
  view.signal_query_tooltip().connect(sigc::mem_fun(*this, &ThumbnailView::on_query_tooltip), false);
  view.signal_size_allocate().connect(sigc::mem_fun(*this, &ThumbnailView::on_view_allocated), true);
  set_zoom(z);
}

void ThumbnailView::set_zoom(int z) {
  zoom = z;
  GridMetrics metrics;
  metrics.margin = view.get_margin();
  metrics.column_spacing = view.get_column_spacing();
  metrics.item_padding = view.get_item_padding();
  int xpad = 0, ypad = 0;
  thumbnail.get_padding(xpad, ypad);
  metrics.thumbnail_padding = xpad;
  const int width = view.get_allocated_width();
  const GridLayout layout = grid_layout(width > 1 ? width : 0, zoom, metrics);
  if (layout.item_width == fitted_width) return;
  fitted_width = layout.item_width;
  view.set_item_width(layout.item_width);
  fit(layout.item_width);
}

void ThumbnailView::on_view_allocated(Gtk::Allocation&) {
  // Idle, not here: a new item width relays the view out, which must not
  // happen inside its own allocation.
  if (relayout.connected()) return;
  relayout = Glib::signal_idle().connect([this] {
    set_zoom(zoom);
    return false;
  });
}

bool ThumbnailView::on_query_tooltip(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
  Gtk::TreeModel::iterator row;
  if (!view.get_tooltip_context_iter(x, y, keyboard, row) || !row) return false;
  tooltip->set_text(tooltip_for(row));
  Gtk::TreePath path(row);
  view.set_tooltip_item(tooltip, path);
  return true;
}

void ThumbnailView::fit(int item_width) {
  // The icon view measures every item again on each relayout; a label and a
  // check box of fixed size spare it laying out each label's text many
  // times. A label is always the same two lines, so the size is exact; it
  // is measured on the very markup labels are made of.
  auto layout = view.create_pango_layout("");
  layout->set_markup(label_markup(RowState::Unchanged, "Xg", "Xg", "Xg"));
  int text_w = 0, text_h = 0;
  layout->get_pixel_size(text_w, text_h);
  int xpad = 0, ypad = 0;
  label.get_padding(xpad, ypad);
  label.set_fixed_size(std::max(1, item_width), text_h + 2 * ypad);
  check.set_fixed_size(-1, -1);
  int check_min = 0, check_nat = 0, check_h_min = 0, check_h_nat = 0;
  check.get_preferred_width(view, check_min, check_nat);
  check.get_preferred_height(view, check_h_min, check_h_nat);
  check.set_fixed_size(check_nat, check_h_nat);
}

int ThumbnailView::pixel_box() const { return zoom * std::max(1, view.get_scale_factor()); }

std::string ThumbnailView::tooltip_for(const Gtk::TreeModel::const_iterator& row) {
  const std::string now = display_text(row->get_value(columns.filename));
  const std::string& label = cache.get(row->get_value(columns.markup)).text;
  const std::string shown = label.substr(0, label.find('\n'));  // the new name, with its mark
  return shown == now ? now : now + "\n\u2192 " + shown;
}

void ThumbnailView::show_label(const Gtk::TreeModel::const_iterator& row) {
  // Called for every item on each relayout: nothing here may cost more than
  // the item itself (asking whether it is selected walks all items).
  if (!full()) return;
  shown_markup = row->get_value(columns.markup);
  const MarkupCache::Parsed& parsed = cache.get(shown_markup);
  label.set_label(parsed.text, parsed.attributes);
}

void ThumbnailView::show_check(const Gtk::TreeModel::const_iterator& row) {
  if (full()) check.set_active(row->get_value(columns.selected));
}

void ThumbnailView::size_thumbnail(const Gtk::TreeModel::const_iterator& row) {
  const Glib::RefPtr<Gdk::Pixbuf> pixbuf = row->get_value(columns.thumbnail);
  size_thumbnail(pixbuf ? pixbuf->gobj() : nullptr);
}

void ThumbnailView::size_thumbnail(GdkPixbuf* pixbuf) {
  // The size the renderer would work out from the pixbuf.
  GtkCellRenderer* renderer = GTK_CELL_RENDERER(thumbnail.gobj());
  int xpad = 0, ypad = 0;
  gtk_cell_renderer_get_padding(renderer, &xpad, &ypad);
  // On a screen of scale 2 the pixbuf has twice the pixels of its place.
  const int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(view.gobj())));
  const int width = pixbuf ? gdk_pixbuf_get_width(pixbuf) / scale + 2 * xpad : -1;
  const int height = pixbuf ? gdk_pixbuf_get_height(pixbuf) / scale + 2 * ypad : -1;
  // Most thumbnails of a folder have one size: a property set is not free.
  if (width != sized_width || height != sized_height) {
    gtk_cell_renderer_set_fixed_size(renderer, width, height);
    sized_width = width;
    sized_height = height;
  }
  // Without a pixbuf the renderer's size is its pixbuf's: never another item's.
  if (full() || !pixbuf) g_object_set(renderer, "pixbuf", pixbuf, nullptr);
}

void ThumbnailView::label_data(GtkCellLayout*, GtkCellRenderer*, GtkTreeModel* model, GtkTreeIter* iter,
                               gpointer self) {
  auto* v = static_cast<ThumbnailView*>(self);
  if (v->full()) v->show_label(Gtk::TreeModel::const_iterator(Gtk::TreeIter(model, iter)));
}

void ThumbnailView::check_data(GtkCellLayout*, GtkCellRenderer*, GtkTreeModel* model, GtkTreeIter* iter,
                               gpointer self) {
  auto* v = static_cast<ThumbnailView*>(self);
  if (v->full()) v->show_check(Gtk::TreeModel::const_iterator(Gtk::TreeIter(model, iter)));
}

void ThumbnailView::thumbnail_data(GtkCellLayout*, GtkCellRenderer*, GtkTreeModel* model, GtkTreeIter* iter,
                                   gpointer self) {
  auto* v = static_cast<ThumbnailView*>(self);
  GdkPixbuf* pixbuf = nullptr;
  gtk_tree_model_get(model, iter, v->columns.thumbnail.index(), &pixbuf, -1);
  v->size_thumbnail(pixbuf);
  if (pixbuf) g_object_unref(pixbuf);
}

void ThumbnailView::update_labels(const std::function<void()>& change, bool assistive) {
  change_without_relayout(
      [&] {
        change();
        cache.turn();
      },
      assistive);
}

void ThumbnailView::update_checks(const std::function<void()>& change, bool assistive) {
  change_without_relayout(change, assistive);
}

void ThumbnailView::change_without_relayout(const std::function<void()>& change, bool assistive) {
  label.set_eager(assistive);
  eager = assistive;
  GObject* model = G_OBJECT(view.get_model()->gobj());
  if (!assistive)
    g_signal_handlers_block_matched(model, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, view.gobj());
  change();
  if (!assistive)
    g_signal_handlers_unblock_matched(model, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, view.gobj());
  view.queue_draw();
}

void ThumbnailView::clear(const Glib::RefPtr<Gtk::ListStore>& store) {
  view.unset_model();
  store->clear();
  view.set_model(store);
}

std::chrono::milliseconds ThumbnailView::drain_interval(std::size_t rows) {
  // About twice what a relayout of the rows costs, so the main loop stays
  // free at least half of the time while a large folder fills in.
  return std::chrono::milliseconds(std::clamp(static_cast<long>(rows / 8), 30L, 1000L));
}
