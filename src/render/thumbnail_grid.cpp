#include "render/thumbnail_grid.h"

#include "model/store_order.h"

#include <algorithm>

#include <gdk/gdkkeysyms.h>
#include <gdkmm/general.h>
#include <glibmm/main.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/container.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/tooltip.h>

#include "render/grid_accessible.h"

namespace {

void grid_class_init(void* klass, void*) {
  // Themes style the icon view's node: the grid looks like one.
  gtk_widget_class_set_css_name(GTK_WIDGET_CLASS(klass), "iconview");
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), grid_accessible_get_type());
}

constexpr int autoscroll_edge = 40;  // pixels from the top or bottom where a drag scrolls

}  // namespace

ThumbnailGridClass::ThumbnailGridClass() : Glib::ExtraClassInit(&grid_class_init) {}

ThumbnailGrid::ThumbnailGrid() : Glib::ObjectBase("QuillmarkGrid") {
  set_can_focus(true);
  set_has_tooltip(true);
  get_style_context()->add_class("view");
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::KEY_PRESS_MASK |
             Gdk::LEAVE_NOTIFY_MASK);
  g_object_set_data(G_OBJECT(Gtk::Widget::gobj()), "quillmark-grid", this);
  property_vadjustment().signal_changed().connect(sigc::mem_fun(*this, &ThumbnailGrid::on_adjustment_set));
  property_hadjustment().signal_changed().connect(sigc::mem_fun(*this, &ThumbnailGrid::on_adjustment_set));
  signal_focus_in_event().connect([this](GdkEventFocus*) { on_focus_changed(); return false; }, true);
  signal_focus_out_event().connect([this](GdkEventFocus*) { on_focus_changed(); return false; }, true);
  signal_query_tooltip().connect(sigc::mem_fun(*this, &ThumbnailGrid::on_tooltip), false);
  signal_leave_notify_event().connect([this](GdkEventCrossing*) { pointer_x = pointer_y = -1; return false; }, true);
}

ThumbnailGrid::~ThumbnailGrid() {
  // Out of the scrolled window while whole: it hands its adjustments back
  // through the scrollable's properties, which live in this object.
  if (Gtk::Container* parent = get_parent()) parent->remove(*this);
  autoscroll.disconnect();
  configure_due.disconnect();
  vadjustment_changed.disconnect();
  disconnect_model();
  if (accessible) g_object_remove_weak_pointer(G_OBJECT(accessible), reinterpret_cast<gpointer*>(&accessible));
}

void ThumbnailGrid::disconnect_model() {
  if (model)
    for (gulong id : model_handlers) g_signal_handler_disconnect(model->gobj(), id);
  model_handlers.clear();
}

namespace {

// The store's signals, taken in C: every row of a load or a preview sends
// one, and gtkmm would wrap its path and row each time.
int first_index(GtkTreePath* path) {
  const int depth = gtk_tree_path_get_depth(path);
  return depth > 0 ? gtk_tree_path_get_indices(path)[0] : -1;
}

}  // namespace

void ThumbnailGrid::connect_model() {
  GObject* store = G_OBJECT(model->gobj());
  const auto connect = [&](const char* signal, GCallback callback) {
    model_handlers.push_back(g_signal_connect(store, signal, callback, this));
  };
  connect("row-inserted", G_CALLBACK(+[](GtkTreeModel*, GtkTreePath* path, GtkTreeIter*, gpointer self) {
            static_cast<ThumbnailGrid*>(self)->on_row_inserted(first_index(path));
          }));
  connect("row-deleted", G_CALLBACK(+[](GtkTreeModel*, GtkTreePath* path, gpointer self) {
            static_cast<ThumbnailGrid*>(self)->on_row_deleted(first_index(path));
          }));
  connect("row-changed", G_CALLBACK(+[](GtkTreeModel*, GtkTreePath* path, GtkTreeIter*, gpointer self) {
            static_cast<ThumbnailGrid*>(self)->on_row_changed(first_index(path));
          }));
  connect("rows-reordered", G_CALLBACK(+[](GtkTreeModel*, GtkTreePath*, GtkTreeIter*, gint* order, gpointer self) {
            static_cast<ThumbnailGrid*>(self)->on_rows_reordered(order);
          }));
}

void ThumbnailGrid::set_model(const Glib::RefPtr<Gtk::ListStore>& store) {
  disconnect_model();
  model = store;
  rows = model ? static_cast<int>(model->children().size()) : 0;
  ++structure;
  cursor = selected = -1;
  end_drag(false);
  if (model) connect_model();
  if (accessible) grid_accessible_reset(accessible);
  configure_adjustments();
  queue_draw();
}

void ThumbnailGrid::unset_model() { set_model({}); }

Gtk::TreeModel::iterator ThumbnailGrid::row_at(int index) const {
  if (!model || index < 0 || index >= rows) return {};
  GtkTreeIter iter;
  if (!gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(model->gobj()), &iter, nullptr, index)) return {};
  return Gtk::TreeModel::iterator(GTK_TREE_MODEL(model->gobj()), &iter);
}

void ThumbnailGrid::set_geometry(const GridGeometry& g) {
  const int height = get_allocated_height();
  const int top = scroll_top();
  // The item to keep in place, and where on the screen it is.
  int anchor = pointer_y >= 0 ? item_at(pointer_x, pointer_y) : -1;
  if (anchor < 0) anchor = visible_range().first;
  const bool anchored = rows > 0 && shape.item_height > 0 && top > 0;
  const int offset = anchored ? item_box(shape, anchor).y - top : 0;
  shape = g;
  configure_adjustments();
  if (anchored && vadjustment) {
    const int limit = std::max(0, content_height(shape, rows) - height);
    vadjustment->set_value(std::clamp(item_box(shape, anchor).y - offset, 0, limit));
  }
  view_moved.emit();
  queue_draw();
}

void ThumbnailGrid::on_adjustment_set() {
  vadjustment_changed.disconnect();
  vadjustment = get_vadjustment();
  hadjustment = get_hadjustment();
  if (vadjustment)
    vadjustment_changed = vadjustment->signal_value_changed().connect([this] {
      if (dragging && pointer_y >= 0) update_drop(pointer_x, pointer_y);
      view_moved.emit();
      queue_draw();
    });
  configure_adjustments();
}

void ThumbnailGrid::configure_adjustments() {
  configure_due.disconnect();
  const int height = std::max(1, get_allocated_height());
  const int width = std::max(1, get_allocated_width());
  if (vadjustment) {
    const double upper = std::max(content_height(shape, rows), height);
    const double value = std::clamp(vadjustment->get_value(), 0.0, upper - height);
    vadjustment->configure(value, 0, upper, std::max(1, shape.item_height / 4), height * 0.9, height);
  }
  if (hadjustment) hadjustment->configure(0, 0, width, width * 0.1, width * 0.9, width);
}

void ThumbnailGrid::schedule_configure() {
  // Rows come in by the thousand: the scroll range follows once, before
  // the next frame.
  if (!configure_due.connected())
    configure_due = Glib::signal_idle().connect([this] { configure_adjustments(); return false; },
                                                Glib::PRIORITY_HIGH_IDLE);
}

void ThumbnailGrid::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::DrawingArea::on_size_allocate(allocation);
  if (follow_width) follow_width(allocation.get_width());
  configure_adjustments();
  view_moved.emit();
}

void ThumbnailGrid::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = shape.item_width + 2 * shape.margin;
}

void ThumbnailGrid::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = shape.item_height + 2 * shape.margin;
}

int ThumbnailGrid::scroll_top() const { return vadjustment ? static_cast<int>(vadjustment->get_value()) : 0; }

int ThumbnailGrid::item_at(int x, int y) const { return ::item_at(shape, x, y + scroll_top(), rows); }

Box ThumbnailGrid::item_rect(int index) const {
  Box box = item_box(shape, index);
  box.y -= scroll_top();
  return box;
}

Box ThumbnailGrid::check_rect(int index) const {
  const Box item = item_rect(index);
  return {item.x + shape.check.x, item.y + shape.check.y, shape.check.width, shape.check.height};
}

ItemRange ThumbnailGrid::visible_range() const {
  return visible_items(shape, scroll_top(), get_allocated_height(), rows);
}

void ThumbnailGrid::scroll_to(int index) {
  if (!vadjustment || index < 0 || index >= rows) return;
  vadjustment->set_value(scroll_to_show(shape, index, scroll_top(), get_allocated_height()));
}

void ThumbnailGrid::set_cursor(int index, bool scroll) {
  cursor = index >= 0 && index < rows ? index : -1;
  if (scroll) scroll_to(cursor);
  if (accessible) grid_accessible_focus(accessible, cursor);
  queue_draw();
}

void ThumbnailGrid::move_cursor_to(int index) {
  selected = index;
  set_cursor(index);
}

void ThumbnailGrid::on_focus_changed() {
  if (accessible) grid_accessible_focus(accessible, cursor);
  queue_draw();
}

bool ThumbnailGrid::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  auto style = get_style_context();
  const int width = get_allocated_width(), height = get_allocated_height();
  style->render_background(cr, 0, 0, width, height);
  const ItemRange range = visible_range();
  // Only what the clip asks for: the scrolled window's fading scrollbar
  // has the strip under it drawn again every frame while the pointer is
  // over the grid, and every item took 4 ms each time.
  double clip_x1 = 0, clip_y1 = 0, clip_x2 = 0, clip_y2 = 0;
  cr->get_clip_extents(clip_x1, clip_y1, clip_x2, clip_y2);
  Gtk::TreeModel::iterator row = row_at(range.first);
  for (int i = range.first; i < range.last && row; ++i, ++row) {
    const Box box = item_rect(i);
    if (box.x >= clip_x2 || box.y >= clip_y2 || box.x + box.width <= clip_x1 || box.y + box.height <= clip_y1)
      continue;
    auto flags = Gtk::CellRendererState(0);
    if (i == selected) {
      flags |= Gtk::CELL_RENDERER_SELECTED;
      style->context_save();
      style->set_state(style->get_state() | Gtk::STATE_FLAG_SELECTED);
      style->render_background(cr, box.x, box.y, box.width, box.height);
      style->context_restore();
    }
    if (i == cursor && has_focus()) flags |= Gtk::CELL_RENDERER_FOCUSED;
    if (paint) paint(cr, row, box, flags);
    if (i == cursor && has_focus()) style->render_focus(cr, box.x, box.y, box.width, box.height);
  }
  if (dragging && drop >= 0 && rows > 0) {
    // The drop position: a bar in the gap the row would land in.
    const Box near = item_rect(drop_after ? drop - 1 : drop);
    const int x = drop_after ? near.x + near.width + shape.column_spacing / 2 : near.x - shape.column_spacing / 2;
    style->context_save();
    style->set_state(Gtk::STATE_FLAG_SELECTED);
    const Gdk::RGBA accent = style->get_background_color(Gtk::STATE_FLAG_SELECTED);
    style->context_restore();
    cr->save();
    Gdk::Cairo::set_source_rgba(cr, accent);
    cr->rectangle(x - 2, near.y, 4, near.height);
    cr->fill();
    cr->restore();
  }
  return true;
}

bool ThumbnailGrid::on_button_press_event(GdkEventButton* event) {
  if (!has_focus()) grab_focus();
  if (event->button != 1) return false;
  const int x = static_cast<int>(event->x), y = static_cast<int>(event->y);
  const int index = item_at(x, y);
  if (event->type == GDK_2BUTTON_PRESS) {
    if (index >= 0 && !check_rect(index).contains(x, y)) activated.emit(index);
    return true;
  }
  if (event->type != GDK_BUTTON_PRESS) return true;
  if (index < 0) {
    selected = -1;
    queue_draw();
    return true;
  }
  move_cursor_to(index);
  if (check_rect(index).contains(x, y)) {
    check_toggled.emit(index);
    return true;
  }
  press_index = index;
  press_x = event->x;
  press_y = event->y;
  return true;
}

bool ThumbnailGrid::on_motion_notify_event(GdkEventMotion* event) {
  pointer_x = static_cast<int>(event->x);
  pointer_y = static_cast<int>(event->y);
  if (press_index < 0 || !(event->state & GDK_BUTTON1_MASK)) return false;
  if (!dragging) {
    if (!gtk_drag_check_threshold(Gtk::Widget::gobj(), static_cast<int>(press_x), static_cast<int>(press_y),
                                  pointer_x, pointer_y))
      return true;
    dragging = true;
    // A sorted order takes no move: the listener may make it the manual one.
    drag_started.emit();
    if (get_window()) get_window()->set_cursor(Gdk::Cursor::create(get_display(), "grabbing"));
  }
  update_drop(pointer_x, pointer_y);
  const bool near_edge = pointer_y < autoscroll_edge || pointer_y > get_allocated_height() - autoscroll_edge;
  if (near_edge && !autoscroll.connected())
    autoscroll = Glib::signal_timeout().connect(sigc::mem_fun(*this, &ThumbnailGrid::on_autoscroll), 30);
  return true;
}

void ThumbnailGrid::update_drop(int x, int y) {
  const int at = drop_index(shape, x, y + scroll_top(), rows);
  // Past the end of a row the bar shows after its last item, not before
  // the first of the next row.
  const int pointer_row = std::max(0, (y + scroll_top() - shape.margin) / (shape.item_height + shape.row_spacing));
  const bool after = at > 0 && (at >= rows || (at % shape.columns == 0 && (at - 1) / shape.columns == pointer_row));
  if (at != drop || after != drop_after) {
    drop = at;
    drop_after = after;
    queue_draw();
  }
}

bool ThumbnailGrid::on_autoscroll() {
  if (!dragging || !vadjustment) return false;
  const int height = get_allocated_height();
  int step = 0;
  if (pointer_y < autoscroll_edge) step = -(autoscroll_edge - std::max(0, pointer_y)) / 2 - 1;
  else if (pointer_y > height - autoscroll_edge) step = (pointer_y - (height - autoscroll_edge)) / 2 + 1;
  if (step == 0) return false;
  const double limit = vadjustment->get_upper() - vadjustment->get_page_size();
  vadjustment->set_value(std::clamp(vadjustment->get_value() + step, 0.0, std::max(0.0, limit)));
  return true;
}

bool ThumbnailGrid::on_button_release_event(GdkEventButton* event) {
  if (event->button != 1) return false;
  if (dragging) update_drop(static_cast<int>(event->x), static_cast<int>(event->y));
  end_drag(dragging);
  return true;
}

void ThumbnailGrid::end_drag(bool drop_it) {
  const int from = press_index, to = drop;
  const bool was_dragging = dragging;
  press_index = -1;
  dragging = false;
  drop = -1;
  autoscroll.disconnect();
  if (was_dragging && get_window()) get_window()->set_cursor();
  if (was_dragging) queue_draw();
  if (!drop_it || from < 0 || from >= rows || to < 0 || to == from || to == from + 1) return;
  int id = 0;
  Gtk::SortType order;
  if (model->get_sort_column_id(id, order)) return;  // a sorted store keeps its order
  move_row(model->gobj(), from, to);
  move_cursor_to(to > from ? to - 1 : to);
  moved.emit();
}

bool ThumbnailGrid::on_key_press_event(GdkEventKey* event) {
  const unsigned mods = event->state & gtk_accelerator_get_default_mod_mask();
  if (event->keyval == GDK_KEY_Escape && (dragging || press_index >= 0)) {
    end_drag(false);
    return true;
  }
  if (mods != 0 && mods != GDK_CONTROL_MASK) return false;
  Step step;
  switch (event->keyval) {
    case GDK_KEY_Left: case GDK_KEY_KP_Left: step = Step::Left; break;
    case GDK_KEY_Right: case GDK_KEY_KP_Right: step = Step::Right; break;
    case GDK_KEY_Up: case GDK_KEY_KP_Up: step = Step::Up; break;
    case GDK_KEY_Down: case GDK_KEY_KP_Down: step = Step::Down; break;
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: step = Step::PageUp; break;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: step = Step::PageDown; break;
    case GDK_KEY_Home: case GDK_KEY_KP_Home: step = Step::Home; break;
    case GDK_KEY_End: case GDK_KEY_KP_End: step = Step::End; break;
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: case GDK_KEY_ISO_Enter:
      if (mods != 0) return false;
      activate_item(cursor);
      return cursor >= 0;
    default: return false;
  }
  if (rows == 0) return false;
  move_cursor_to(step_cursor(shape, cursor, step, rows, get_allocated_height()));
  return true;
}

bool ThumbnailGrid::on_tooltip(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
  const int index = keyboard ? cursor : item_at(x, y);
  const Gtk::TreeModel::iterator row = row_at(index);
  if (!row || !tooltip_text) return false;
  tooltip->set_text(tooltip_text(row));
  const Box box = item_rect(index);
  tooltip->set_tip_area(Gdk::Rectangle(box.x, box.y, box.width, box.height));
  return true;
}

void ThumbnailGrid::change_quietly(const std::function<void()>& change) {
  const bool was = quiet, shown_before = quiet_shown_changed;
  quiet = true;
  quiet_shown_changed = false;
  change();
  quiet = was;
  const bool shown_changed = quiet_shown_changed;
  quiet_shown_changed = shown_before || shown_changed;
  // Rows off the screen redraw nothing: the keeper lets their thumbnails
  // go after every few drains of a load.
  if (!shown_changed) return;
  queue_draw();
  if (accessible && !quiet) grid_accessible_refresh(accessible, visible_range());
}

void ThumbnailGrid::on_row_changed(int index) {
  if (index < 0) return;
  const ItemRange range = visible_range();
  const bool shown = index >= range.first && index < range.last;
  if (quiet) {
    quiet_shown_changed = quiet_shown_changed || shown;
    return;
  }
  if (shown) queue_draw();
  if (accessible) grid_accessible_refresh(accessible, {index, index + 1});
}

void ThumbnailGrid::on_row_inserted(int index) {
  if (index < 0) index = rows;
  ++rows;
  ++structure;
  if (cursor >= index) ++cursor;
  if (selected >= index) ++selected;
  if (press_index >= index) ++press_index;
  if (accessible) grid_accessible_inserted(accessible, index);
  schedule_configure();
  const ItemRange range = visible_range();
  // A row past the screen redraws nothing: a load appends thousands.
  if (index < range.last) queue_draw();
}

void ThumbnailGrid::on_row_deleted(int index) {
  if (index < 0) index = 0;
  rows = std::max(0, rows - 1);
  ++structure;
  const auto shift = [index](int& i) {
    if (i > index) --i;
    else if (i == index) i = -1;
  };
  shift(selected);
  if (cursor > index) --cursor;
  else if (cursor == index) cursor = std::min(cursor, rows - 1);
  if (press_index == index) end_drag(false);
  else if (press_index > index) --press_index;
  if (accessible) grid_accessible_deleted(accessible, index);
  schedule_configure();
  queue_draw();
}

void ThumbnailGrid::on_rows_reordered(const int* new_order) {
  ++structure;
  // new_order[new place] is the old place: every kept index follows its row.
  std::vector<int> where(static_cast<std::size_t>(rows));
  for (int n = 0; n < rows; ++n) where[static_cast<std::size_t>(new_order[n])] = n;
  const auto follow = [&](int& i) {
    if (i >= 0 && i < rows) i = where[static_cast<std::size_t>(i)];
  };
  follow(cursor);
  follow(selected);
  follow(press_index);
  if (accessible) grid_accessible_reordered(accessible, where);
  queue_draw();
}

std::string ThumbnailGrid::item_text(int index) const {
  const auto row = row_at(index);
  return row && reader.text ? reader.text(row) : std::string();
}

std::string ThumbnailGrid::check_name(int index) const {
  const auto row = row_at(index);
  return row && reader.check_name ? reader.check_name(row) : std::string();
}

bool ThumbnailGrid::item_checked(int index) const {
  const auto row = row_at(index);
  return row && reader.checked && reader.checked(row);
}

void ThumbnailGrid::attach_accessible(AtkObject* a) {
  if (accessible) g_object_remove_weak_pointer(G_OBJECT(accessible), reinterpret_cast<gpointer*>(&accessible));
  accessible = a;
  if (accessible) g_object_add_weak_pointer(G_OBJECT(accessible), reinterpret_cast<gpointer*>(&accessible));
}
