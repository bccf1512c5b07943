/*
 * Shows a photo list as a scrolling grid of equal-sized items and turns pointer, keyboard and
 * scroll events into signals; it changes no photo itself. The kept row count and indices follow
 * the list through its signals, and places come from the current geometry by arithmetic, in
 * content coordinates that the scroll position shifts to the widget's. A press, motion and release
 * share the drag state, which ends in a request to move a row that the list's owner carries out.
 * When an accessible object is attached, changes to rows, labels, checks, cursor and focus are
 * passed on to it.
 */
#include "render/thumbnail_grid.h"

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

// Runs while the widget's class is being set up, because GTK takes a CSS name and an accessible
// type for a whole class, not for one widget.
void grid_class_init(void* klass, void*) {
  // Themes style the icon view's node: the grid looks like one.
  gtk_widget_class_set_css_name(GTK_WIDGET_CLASS(klass), "iconview");
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), grid_accessible_get_type());
}

constexpr int autoscroll_edge = 40;  // pixels from the top or bottom where a drag scrolls

}  // namespace

// This base stands before the GTK ones in the class's list, so the init function is registered
// before the widget's type is created.
ThumbnailGridClass::ThumbnailGridClass() : Glib::ExtraClassInit(&grid_class_init) {}

// Naming the type makes glibmm register a GType of its own for the grid, which the class init
// function and the scrollable's properties need.
ThumbnailGrid::ThumbnailGrid() : Glib::ObjectBase("QuillmarkGrid") {
  set_can_focus(true);
  set_has_tooltip(true);
  get_style_context()->add_class("view");
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::KEY_PRESS_MASK |
             Gdk::LEAVE_NOTIFY_MASK);
  // Lets code that holds only the GtkWidget find its way back to this object.
  g_object_set_data(G_OBJECT(Gtk::Widget::gobj()), "quillmark-grid", this);
  // Both properties lead to one handler that reads both adjustments again, so it does not matter
  // which is set first.
  property_vadjustment().signal_changed().connect(sigc::mem_fun(*this, &ThumbnailGrid::on_adjustment_set));
  property_hadjustment().signal_changed().connect(sigc::mem_fun(*this, &ThumbnailGrid::on_adjustment_set));
  signal_focus_in_event().connect([this](GdkEventFocus*) { on_focus_changed(); return false; }, true);
  signal_focus_out_event().connect([this](GdkEventFocus*) { on_focus_changed(); return false; }, true);
  signal_query_tooltip().connect(sigc::mem_fun(*this, &ThumbnailGrid::on_tooltip), false);
  // -1 means the pointer is outside: set_geometry then anchors on the first item shown, and
  // scrolling leaves the drop position alone.
  signal_leave_notify_event().connect([this](GdkEventCrossing*) { pointer_x = pointer_y = -1; return false; }, true);
}

ThumbnailGrid::~ThumbnailGrid() {
  // Out of the scrolled window while whole: it hands its adjustments back
  // through the scrollable's properties, which live in this object.
  if (Gtk::Container* parent = get_parent()) parent->remove(*this);
  // The idle and the scroll handler are lambdas holding this, which sigc++ cannot track, so they
  // must be cut by hand before the object goes.
  autoscroll.disconnect();
  configure_due.disconnect();
  vadjustment_changed.disconnect();
  disconnect_photos();
  // An accessible object that lives longer than the grid would otherwise write null into this
  // freed member when it dies.
  if (accessible) g_object_remove_weak_pointer(G_OBJECT(accessible), reinterpret_cast<gpointer*>(&accessible));
}

void ThumbnailGrid::disconnect_photos() {
  for (sigc::connection& connection : photo_signals) connection.disconnect();
  photo_signals.clear();
}

// The old list's signals are cut before the pointer changes, so none can act on the new list's
// rows. Cursor, selection and any drag belong to old rows and are dropped, the drag without
// emitting anything. The scroll position stays, as far as the new content allows.
void ThumbnailGrid::set_photos(const PhotoList* list) {
  disconnect_photos();
  photos = list;
  rows = photos ? static_cast<int>(photos->size()) : 0;
  cursor = selected = -1;
  end_drag(false);
  if (photos) {
    // The list is the window's and outlives the grid's use of it; the
    // casts only reach its signals, which change nothing in it.
    auto& list_signals = const_cast<PhotoList&>(*photos);
    photo_signals.push_back(list_signals.items_changed.connect(sigc::mem_fun(*this, &ThumbnailGrid::on_items_changed)));
    photo_signals.push_back(list_signals.reordered.connect(sigc::mem_fun(*this, &ThumbnailGrid::on_reordered)));
    // Checks and labels are something a screen reader speaks, so they pass true; a new thumbnail
    // only needs drawing.
    photo_signals.push_back(list_signals.checks_changed.connect(
        [this](std::size_t first, std::size_t count) { on_rows_changed(first, count, true); }));
    photo_signals.push_back(list_signals.labels_changed.connect(
        [this](std::size_t first, std::size_t count) { on_rows_changed(first, count, true); }));
    photo_signals.push_back(list_signals.thumbnails_changed.connect(
        [this](std::size_t first, std::size_t count) { on_rows_changed(first, count, false); }));
  }
  if (accessible) grid_accessible_reset(accessible);
  configure_adjustments();
  queue_draw();
}

// The row count follows the list only as its signals arrive, so an index is checked against the
// list's own size too. The result points into the list: use it at once, and do not keep it across
// a change.
const Photo* ThumbnailGrid::photo_at(int index) const {
  if (!photos || index < 0 || index >= rows || static_cast<std::size_t>(index) >= photos->size()) return nullptr;
  return &(*photos)[static_cast<std::size_t>(index)];
}

// The anchor's distance from the top of the view is measured with the old shape and restored with
// the new one. An item at 1000 with the view at 900 has offset 100; if the new shape puts it at
// 1400, the view goes to 1300. A view at the very top stays there.
void ThumbnailGrid::set_geometry(const GridGeometry& g) {
  const int height = get_allocated_height();
  const int top = scroll_top();
  // The item to keep in place, and where on the screen it is.
  int anchor = pointer_y >= 0 ? item_at(pointer_x, pointer_y) : -1;
  if (anchor < 0) anchor = visible_range().first;
  const bool anchored = rows > 0 && shape.item_height > 0 && top > 0;
  const int offset = anchored ? item_box(shape, anchor).y - top : 0;
  shape = g;
  // The scroll range has to grow first, or the adjustment would clamp the new value to the old
  // range.
  configure_adjustments();
  if (anchored && vadjustment) {
    const int limit = std::max(0, content_height(shape, rows) - height);
    vadjustment->set_value(std::clamp(item_box(shape, anchor).y - offset, 0, limit));
  }
  view_moved.emit();
  queue_draw();
}

void ThumbnailGrid::on_adjustment_set() {
  // The old adjustment may live on elsewhere and would keep moving this grid.
  vadjustment_changed.disconnect();
  vadjustment = get_vadjustment();
  hadjustment = get_hadjustment();
  if (vadjustment)
    vadjustment_changed = vadjustment->signal_value_changed().connect([this] {
      // While a drag scrolls the view, the items pass under a pointer that sends no motion, so the
      // drop position is worked out again here.
      if (dragging && pointer_y >= 0) update_drop(pointer_x, pointer_y);
      view_moved.emit();
      queue_draw();
    });
  configure_adjustments();
}

// Does the work of a waiting idle call, so that one is cancelled. The range is never shorter than
// the view, which keeps the clamp's bounds in order: with content 2000 and height 600 a value of
// 1700 becomes 1400, and with content 300 the only value is 0.
void ThumbnailGrid::configure_adjustments() {
  configure_due.disconnect();
  const int height = std::max(1, get_allocated_height());
  const int width = std::max(1, get_allocated_width());
  if (vadjustment) {
    const double upper = std::max(content_height(shape, rows), height);
    const double value = std::clamp(vadjustment->get_value(), 0.0, upper - height);
    vadjustment->configure(value, 0, upper, std::max(1, shape.item_height / 4), height * 0.9, height);
  }
  // The page is as wide as the range, so there is nothing to scroll sideways.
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
  // Goes before the adjustments are configured, so a geometry set from inside the callback is
  // already counted.
  if (follow_width) follow_width(allocation.get_width());
  configure_adjustments();
  view_moved.emit();
}

void ThumbnailGrid::get_preferred_width_vfunc(int& minimum, int& natural) const {
  // Room for one column is enough: asking for the present columns would keep the window from being
  // narrowed.
  minimum = natural = shape.item_width + 2 * shape.margin;
}

void ThumbnailGrid::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = shape.item_height + 2 * shape.margin;
}

int ThumbnailGrid::scroll_top() const { return vadjustment ? static_cast<int>(vadjustment->get_value()) : 0; }

// Pointer positions are relative to the view: with the view at 500, y = 20 is 520 in the content.
// The leading :: picks the free function, not this method.
int ThumbnailGrid::item_at(int x, int y) const { return ::item_at(shape, x, y + scroll_top(), rows); }

// The index is not checked, and y is negative for an item that starts above the view.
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

// An index outside the rows becomes -1, for which scroll_to does nothing. The selection is left as
// it is; move_cursor_to moves both.
void ThumbnailGrid::set_cursor(int index, bool scroll) {
  cursor = index >= 0 && index < rows ? index : -1;
  if (scroll) scroll_to(cursor);
  if (accessible) grid_accessible_focus(accessible, cursor);
  queue_draw();
}

// The selection is stored unchecked, so callers must pass the index of an existing row.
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
  for (int i = range.first; i < range.last; ++i) {
    const Photo* photo = photo_at(i);
    // The list may already be shorter than the kept row count.
    if (!photo) break;
    const Box box = item_rect(i);
    if (box.x >= clip_x2 || box.y >= clip_y2 || box.x + box.width <= clip_x1 || box.y + box.height <= clip_y1)
      continue;
    auto flags = Gtk::CellRendererState(0);
    if (i == selected) {
      flags |= Gtk::CELL_RENDERER_SELECTED;
      // The selected state is set for the background alone and undone before the painter runs,
      // which learns of it from flags.
      style->context_save();
      style->set_state(style->get_state() | Gtk::STATE_FLAG_SELECTED);
      style->render_background(cr, box.x, box.y, box.width, box.height);
      style->context_restore();
    }
    if (i == cursor && has_focus()) flags |= Gtk::CELL_RENDERER_FOCUSED;
    if (paint) paint(cr, *photo, box, flags);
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

// A double click arrives as two plain presses and then GDK_2BUTTON_PRESS, so the cursor is already
// on the item when it is activated. On a check box each of the two presses has toggled it, and
// activating is left out.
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
    // A press on empty space clears the selection but keeps the cursor, so the keyboard goes on
    // from where it was.
    selected = -1;
    queue_draw();
    return true;
  }
  move_cursor_to(index);
  if (check_rect(index).contains(x, y)) {
    check_toggled.emit(index);
    // Returns before press_index is set, so no drag can start from a check box.
    return true;
  }
  press_index = index;
  press_x = event->x;
  press_y = event->y;
  return true;
}

bool ThumbnailGrid::on_motion_notify_event(GdkEventMotion* event) {
  // Kept without a button pressed as well, since set_geometry anchors on the item under the
  // pointer.
  pointer_x = static_cast<int>(event->x);
  pointer_y = static_cast<int>(event->y);
  if (press_index < 0 || !(event->state & GDK_BUTTON1_MASK)) return false;
  if (!dragging) {
    if (!gtk_drag_check_threshold(Gtk::Widget::gobj(), static_cast<int>(press_x), static_cast<int>(press_y),
                                  pointer_x, pointer_y))
      return true;
    // Set before the signal, whose listener may reorder the list: on_reordered then moves
    // press_index along with its row.
    dragging = true;
    // A sorted order takes no move: the listener may make it the manual one.
    drag_started.emit();
    if (get_window()) get_window()->set_cursor(Gdk::Cursor::create(get_display(), "grabbing"));
  }
  update_drop(pointer_x, pointer_y);
  const bool near_edge = pointer_y < autoscroll_edge || pointer_y > get_allocated_height() - autoscroll_edge;
  // One timer at a time. It stops itself once the pointer leaves the edge, and the next motion
  // near an edge starts it again.
  if (near_edge && !autoscroll.connected())
    autoscroll = Glib::signal_timeout().connect(sigc::mem_fun(*this, &ThumbnailGrid::on_autoscroll), 30);
  return true;
}

// Needs a geometry with columns and item height above zero, as it divides by both. With 4 columns
// and 10 rows, index 4 is both the end of the first row and the start of the second: a pointer in
// the first row puts the bar after item 3, one in the second puts it before item 4. Index 10 is
// past the last item, so the bar goes after item 9.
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

// Scrolls faster the nearer the pointer is to the edge, in pixels per tick: at y = 10 the step is
// -(40 - 10) / 2 - 1 = -16, and from 0 upwards it stays at -21. Below the view it keeps growing
// with the distance. The extra 1 keeps the step from rounding to zero just inside the zone.
// Setting the value also updates the drop position, through the scroll handler.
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

// Every way a drag ends comes through here. The state is copied and cleared before dropped is
// emitted, because the listener may change the list at once and the handlers must then find no
// drag under way.
void ThumbnailGrid::end_drag(bool drop_it) {
  const int from = press_index, to = drop;
  const bool was_dragging = dragging;
  press_index = -1;
  dragging = false;
  drop = -1;
  autoscroll.disconnect();
  if (was_dragging && get_window()) get_window()->set_cursor();
  if (was_dragging) queue_draw();
  // Both the row's own index and the next one leave it in place: row 3 put before 3 or before 4
  // does not move.
  if (!drop_it || from < 0 || from >= rows || to < 0 || to == from || to == from + 1) return;
  // The cursor and the selection follow the row when the list moves it.
  dropped.emit(from, to);
}

bool ThumbnailGrid::on_key_press_event(GdkEventKey* event) {
  // Leaves out Caps Lock and Num Lock, which would otherwise make plain keys look modified.
  const unsigned mods = event->state & gtk_accelerator_get_default_mod_mask();
  // Comes before the modifier test, so Escape ends a drag whatever else is held down.
  if (event->keyval == GDK_KEY_Escape && (dragging || press_index >= 0)) {
    end_drag(false);
    return true;
  }
  // Control is let through but changes nothing: a move with it does the same as without.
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
      // Without a cursor nothing was activated, so the key goes on to other handlers.
      return cursor >= 0;
    default: return false;
  }
  if (rows == 0) return false;
  move_cursor_to(step_cursor(shape, cursor, step, rows, get_allocated_height()));
  return true;
}

bool ThumbnailGrid::on_tooltip(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
  // A tooltip asked for by keyboard has no pointer position to go by, so it describes the cursor's
  // item. An index of -1 gives no photo and so no tooltip.
  const int index = keyboard ? cursor : item_at(x, y);
  const Photo* photo = photo_at(index);
  if (!photo || !tooltip_text) return false;
  tooltip->set_text(tooltip_text(*photo));
  const Box box = item_rect(index);
  // Ties the tip to this item, so GTK asks again when the pointer moves to another.
  tooltip->set_tip_area(Gdk::Rectangle(box.x, box.y, box.width, box.height));
  return true;
}

void ThumbnailGrid::on_rows_changed(std::size_t first, std::size_t count, bool for_readers) {
  const ItemRange range = visible_range();
  const auto last = first + count;
  // Two ranges with their ends excluded overlap when each starts before the other ends. With items
  // 20 to 40 shown, a change of 10 rows from 38 counts and refreshes 38 and 39; one from 40 does
  // not.
  const bool shown = first < static_cast<std::size_t>(std::max(0, range.last)) &&
                     last > static_cast<std::size_t>(std::max(0, range.first));
  if (shown) queue_draw();
  if (!accessible || !for_readers) return;
  // The icons shown are told at once; one alone, wherever it is, too. Those
  // off the screen are read afresh when asked for.
  if (count == 1) {
    grid_accessible_refresh(accessible, {static_cast<int>(first), static_cast<int>(last)});
  } else if (shown) {
    grid_accessible_refresh(accessible, {std::max(range.first, static_cast<int>(first)),
                                         std::min(range.last, static_cast<int>(last))});
  }
}

// The row count is updated first because follow clamps to it. With 2 rows gone and 1 come at 5, an
// index of 9 becomes 8, while one of 6 becomes -1 for the selection and 5 for the cursor. When the
// last rows go the cursor falls back to the new last row, or to -1 in an empty list.
void ThumbnailGrid::on_items_changed(std::size_t position, std::size_t removed, std::size_t added) {
  const int at = static_cast<int>(position), gone = static_cast<int>(removed), came = static_cast<int>(added);
  const int before = rows;
  rows = std::max(0, rows - gone) + came;
  // Each kept place follows its row; one of a row that went goes too.
  const auto follow = [&](int& i, bool keep_near) {
    // Covers -1 too, so an unset index stays unset.
    if (i < at) return;
    if (i >= at + gone) {
      i += came - gone;
    } else {
      i = keep_near ? std::min(at, rows - 1) : -1;
    }
  };
  follow(selected, false);
  follow(cursor, true);
  // A drag cannot go on without its row; if only other rows changed, it carries on with the index
  // shifted.
  if (press_index >= at && press_index < at + gone) end_drag(false);
  else follow(press_index, false);
  if (accessible) {
    if (gone > 0 && gone == before && came == 0) {
      grid_accessible_reset(accessible);
    } else {
      // Both calls count from the same index, which is right only when the deletion is told first.
      if (gone > 0) grid_accessible_deleted(accessible, at, gone);
      if (came > 0) grid_accessible_inserted(accessible, at, came);
    }
  }
  schedule_configure();
  // Rows past the screen redraw nothing: a load appends thousands.
  if (gone > 0 || at < visible_range().last) queue_draw();
}

// Turns the order round so that each index needs one lookup: {2, 0, 1} gives where = {1, 2, 0},
// and a cursor on row 2 goes to 0. new_order must hold each index below the row count exactly
// once, since its values index where. The number of rows is unchanged, so the scroll range stays.
void ThumbnailGrid::on_reordered(const std::vector<int>& new_order) {
  if (static_cast<int>(new_order.size()) != rows) return;
  // new_order[new place] is the old place: every kept index follows its row.
  std::vector<int> where(static_cast<std::size_t>(rows));
  for (int n = 0; n < rows; ++n) where[static_cast<std::size_t>(new_order[static_cast<std::size_t>(n)])] = n;
  const auto follow = [&](int& i) {
    if (i >= 0 && i < rows) i = where[static_cast<std::size_t>(i)];
  };
  follow(cursor);
  follow(selected);
  follow(press_index);
  if (accessible) grid_accessible_reordered(accessible, where);
  queue_draw();
}

// Gives an empty string for an index without a photo, or while no reader is set.
std::string ThumbnailGrid::item_text(int index) const {
  const Photo* photo = photo_at(index);
  return photo && reader.text ? reader.text(*photo) : std::string();
}

std::string ThumbnailGrid::check_name(int index) const {
  const Photo* photo = photo_at(index);
  return photo && reader.check_name ? reader.check_name(*photo) : std::string();
}

bool ThumbnailGrid::item_checked(int index) const {
  const Photo* photo = photo_at(index);
  return photo && photo->selected;
}

// The grid holds no reference: the weak pointer sets the member to null when the object dies,
// which is what the tests of accessible elsewhere rely on. The old object's hold is removed first,
// or its death would clear the pointer to the new one. Null only detaches.
void ThumbnailGrid::attach_accessible(AtkObject* a) {
  if (accessible) g_object_remove_weak_pointer(G_OBJECT(accessible), reinterpret_cast<gpointer*>(&accessible));
  accessible = a;
  if (accessible) g_object_add_weak_pointer(G_OBJECT(accessible), reinterpret_cast<gpointer*>(&accessible));
}
