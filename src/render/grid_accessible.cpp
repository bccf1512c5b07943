/*
 * Lets screen readers and other assistive programs read and drive the thumbnail grid through ATK.
 * The grid's accessible makes an icon for a row when a reader first asks for it, and the icon
 * makes its check box in the same way. Neither keeps the row's data: each holds a widget and a row
 * index and asks the grid again at every call. So insertions, deletions and sorts must be passed
 * to the functions at the end, or an icon would speak for another row. Once its row or the widget
 * is gone, an icon loses both and answers as defunct.
 */
#include "render/grid_accessible.h"

#include <algorithm>
#include <vector>
#include <string>

#include <gtk/gtk-a11y.h>

#include "names/i18n.h"
#include "render/thumbnail_grid.h"

// Plain GObject types: ATK's interfaces are C ones, and an accessible child
// per row must cost nothing until asked for.

namespace {

// The C++ grid is reached through a pointer stored on its GTK widget under this key. Null comes
// back for a null widget and where nothing is stored, so callers test the result.
ThumbnailGrid* grid_of(GtkWidget* widget) {
  return widget ? static_cast<ThumbnailGrid*>(g_object_get_data(G_OBJECT(widget), "quillmark-grid")) : nullptr;
}

}  // namespace

// ---- An icon, or the check box inside one

struct GridItem {
  // Must stay the first member: GObject treats a pointer to the item and a pointer to its parent
  // part as the same address.
  AtkObject parent;
  GtkWidget* widget;  // none once the grid is gone
  // The row, shared by an icon and its check box; -1 once the row is gone.
  int index;
  gboolean is_check;
  AtkObject* icon;   // a check box's icon, not held
  AtkObject* check;  // an icon's check box, held
  gchar* name;       // what was last read out or told
  // The check state last told to readers, which a refresh compares with the grid's to report real
  // changes alone.
  gboolean checked;
};

struct GridItemClass {
  AtkObjectClass parent_class;
};

static void grid_item_component_init(AtkComponentIface* iface);
static void grid_item_text_init(AtkTextIface* iface);
static void grid_item_action_init(AtkActionIface* iface);

// Defines grid_item_get_type and grid_item_parent_class, used below. The interface functions are
// named here, so they have to be declared above.
G_DEFINE_TYPE_WITH_CODE(GridItem, grid_item, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, grid_item_component_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, grid_item_text_init)
                                G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, grid_item_action_init))

static GridItem* as_item(gpointer object) { return reinterpret_cast<GridItem*>(object); }

// The gate before any question about a row: null when the widget is gone, the grid is no longer
// attached to it, or the index is outside the current rows. With 5 rows, indexes 0 to 4 pass, and
// -1 and 5 do not.
static ThumbnailGrid* live_grid(GridItem* item) {
  ThumbnailGrid* grid = grid_of(item->widget);
  return grid && item->index >= 0 && item->index < grid->count() ? grid : nullptr;
}

static std::string item_name(GridItem* item) {
  ThumbnailGrid* grid = live_grid(item);
  if (!grid) return {};
  return item->is_check ? grid->check_name(item->index) : grid->item_text(item->index);
}

// Takes a copy the item owns. This frees the text handed out before, so a name from
// grid_item_get_name lasts only until the next one is remembered.
static void remember_name(GridItem* item, const std::string& name) {
  g_free(item->name);
  item->name = g_strdup(name.c_str());
}

// ATK expects a string it need not free, so the item keeps it. Remembering it also tells a later
// refresh what the reader has heard, and an unchanged name is then not announced again.
static const gchar* grid_item_get_name(AtkObject* object) {
  GridItem* item = as_item(object);
  remember_name(item, item_name(item));
  return item->name;
}

// The parent is returned without a new reference, as ATK's get_parent requires, unlike ref_child.
static AtkObject* grid_item_get_parent(AtkObject* object) {
  GridItem* item = as_item(object);
  if (item->is_check) return item->icon;
  return item->widget ? gtk_widget_get_accessible(item->widget) : nullptr;
}

static gint grid_item_get_index_in_parent(AtkObject* object) {
  GridItem* item = as_item(object);
  return item->is_check ? 0 : item->index;
}

static gint grid_item_get_n_children(AtkObject* object) { return as_item(object)->is_check ? 0 : 1; }

// The caller gets the one reference to the new item. A null icon means the item is itself an icon.
static GridItem* new_item(GtkWidget* widget, int index, bool is_check, AtkObject* icon) {
  GridItem* item = as_item(g_object_new(grid_item_get_type(), nullptr));
  item->widget = widget;
  item->index = index;
  item->is_check = is_check;
  item->icon = icon;
  AtkObject* object = ATK_OBJECT(item);
  object->role = is_check ? ATK_ROLE_CHECK_BOX : ATK_ROLE_ICON;
  // Needs widget and index set above, as live_grid reads both. Starting from the grid's present
  // state keeps the first refresh from reporting a change that never happened.
  if (ThumbnailGrid* grid = live_grid(item)) item->checked = grid->item_checked(index);
  return item;
}

static AtkObject* grid_item_ref_child(AtkObject* object, gint i) {
  GridItem* item = as_item(object);
  if (item->is_check || i != 0) return nullptr;
  // The icon keeps the reference made here and the caller gets another. The check box points back
  // without holding the icon, as two held references would keep both alive for good. Made after
  // the icon was forgotten, it copies the null widget and index -1, so it is defunct from the
  // start.
  if (!item->check) item->check = ATK_OBJECT(new_item(item->widget, item->index, true, object));
  return ATK_OBJECT(g_object_ref(item->check));
}

static AtkStateSet* grid_item_ref_state_set(AtkObject* object) {
  GridItem* item = as_item(object);
  AtkStateSet* states = atk_state_set_new();
  ThumbnailGrid* grid = live_grid(item);
  if (!grid) {
    // A reader may hold an item long after its row went. Defunct is then the sole state given,
    // since the rest would need the grid.
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    return states;
  }
  for (AtkStateType s : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_CHECKABLE,
                         ATK_STATE_TRANSIENT})
    atk_state_set_add_state(states, s);
  // The range's end is exclusive: for 10 to 20, rows 10 to 19 are showing. An unmapped grid shows
  // none, whatever its range.
  const ItemRange shown = grid->visible_range();
  if (grid->get_mapped() && item->index >= shown.first && item->index < shown.last)
    atk_state_set_add_state(states, ATK_STATE_SHOWING);
  if (grid->item_checked(item->index)) atk_state_set_add_state(states, ATK_STATE_CHECKED);
  // Selection and focus belong to the icon; the check box shares just its checked state.
  if (!item->is_check) {
    atk_state_set_add_state(states, ATK_STATE_SELECTABLE);
    atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
    if (grid->get_selected() == item->index) atk_state_set_add_state(states, ATK_STATE_SELECTED);
    if (grid->get_cursor() == item->index && grid->has_focus()) atk_state_set_add_state(states, ATK_STATE_FOCUSED);
  }
  return states;
}

// Drops the icon's own hold on its check box, which lives on if a reader still holds it.
static void grid_item_finalize(GObject* object) {
  GridItem* item = as_item(object);
  if (item->check) g_object_unref(item->check);
  g_free(item->name);
  G_OBJECT_CLASS(grid_item_parent_class)->finalize(object);
}

static void grid_item_init(GridItem* item) {
  item->widget = nullptr;
  item->index = -1;
  item->is_check = FALSE;
  item->icon = nullptr;
  item->check = nullptr;
  item->name = nullptr;
  item->checked = FALSE;
}

static void grid_item_class_init(GridItemClass* klass) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_name = grid_item_get_name;
  atk->get_parent = grid_item_get_parent;
  atk->get_index_in_parent = grid_item_get_index_in_parent;
  atk->get_n_children = grid_item_get_n_children;
  atk->ref_child = grid_item_ref_child;
  atk->ref_state_set = grid_item_ref_state_set;
  G_OBJECT_CLASS(klass)->finalize = grid_item_finalize;
}

// Where an item is: its place in the grid's window, from that window's
// place on the screen.
static void grid_item_get_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                                  AtkCoordType coords) {
  *x = *y = *width = *height = 0;
  // The zeros set above are the answer for a row that is gone or a widget with no window yet.
  GridItem* item = as_item(component);
  ThumbnailGrid* grid = live_grid(item);
  GdkWindow* window = item->widget ? gtk_widget_get_window(item->widget) : nullptr;
  if (!grid || !window) return;
  const Box box = item->is_check ? grid->check_rect(item->index) : grid->item_rect(item->index);
  int ox = 0, oy = 0;
  // An icon's parent is the grid, so its rectangle already fits. A check box's parent is the icon,
  // whose corner is taken off: an icon at x 200 with its box at x 206 gives 6.
  if (coords == ATK_XY_PARENT) {
    if (item->is_check) {
      const Box icon = grid->item_rect(item->index);
      ox = -icon.x;
      oy = -icon.y;
    }
  } else {
    gdk_window_get_origin(window, &ox, &oy);
    // Both origins are screen positions, so their difference is the grid's place in its toplevel
    // window: 500 less 480 leaves an offset of 20.
    if (coords == ATK_XY_WINDOW) {
      int tx = 0, ty = 0;
      gdk_window_get_origin(gdk_window_get_toplevel(window), &tx, &ty);
      ox -= tx;
      oy -= ty;
    }
  }
  *x = ox + box.x;
  *y = oy + box.y;
  *width = box.width;
  *height = box.height;
}

// Focus stays with the grid widget and its cursor names the row, so a check box puts the cursor on
// its icon.
static gboolean grid_item_grab_focus(AtkComponent* component) {
  GridItem* item = as_item(component);
  ThumbnailGrid* grid = live_grid(item);
  if (!grid) return FALSE;
  grid->set_cursor(item->index);
  grid->grab_focus();
  return TRUE;
}

static void grid_item_component_init(AtkComponentIface* iface) {
  iface->get_extents = grid_item_get_extents;
  iface->grab_focus = grid_item_grab_focus;
}

// ATK counts characters, not bytes, and a negative end means the end of the text. For "été.jpg", 0
// to 3 gives the first three characters, which are five bytes. An end before the start is raised
// to it and gives an empty string. The caller frees the result.
static gchar* grid_item_get_text(AtkText* text, gint start, gint end) {
  const std::string whole = as_item(text)->is_check ? std::string() : item_name(as_item(text));
  const glong length = g_utf8_strlen(whole.c_str(), -1);
  const glong from = std::clamp<glong>(start, 0, length);
  const glong to = end < 0 ? length : std::clamp<glong>(end, from, length);
  const gchar* a = g_utf8_offset_to_pointer(whole.c_str(), from);
  const gchar* b = g_utf8_offset_to_pointer(whole.c_str(), to);
  return g_strndup(a, static_cast<gsize>(b - a));
}

static gint grid_item_get_character_count(AtkText* text) {
  if (as_item(text)->is_check) return 0;
  return static_cast<gint>(g_utf8_strlen(item_name(as_item(text)).c_str(), -1));
}

// -1 tells readers that the text has no caret.
static gint grid_item_get_caret_offset(AtkText*) { return -1; }

static void grid_item_text_init(AtkTextIface* iface) {
  iface->get_text = grid_item_get_text;
  iface->get_character_count = grid_item_get_character_count;
  iface->get_caret_offset = grid_item_get_caret_offset;
}

// An icon activates (opens) or toggles; its check box toggles.
static gint grid_item_get_n_actions(AtkAction* action) { return as_item(action)->is_check ? 1 : 2; }

// For an icon 0 is activate and 1 is toggle; for a check box 0 is toggle. Any other number gives
// null, which the description and do_action rely on to refuse it. The names stay untranslated
// because both compare them.
static const gchar* grid_item_action_name(AtkAction* action, gint i) {
  const bool toggle = as_item(action)->is_check || i == 1;
  if (i < 0 || i >= grid_item_get_n_actions(action)) return nullptr;
  return toggle ? "toggle" : "activate";
}

static const gchar* grid_item_action_description(AtkAction* action, gint i) {
  const gchar* name = grid_item_action_name(action, i);
  if (!name) return nullptr;
  return g_str_equal(name, "toggle") ? _("Includes or leaves out the image") : _("Opens the image");
}

static gboolean grid_item_do_action(AtkAction* action, gint i) {
  GridItem* item = as_item(action);
  ThumbnailGrid* grid = live_grid(item);
  const gchar* name = grid_item_action_name(action, i);
  if (!grid || !name) return FALSE;
  if (g_str_equal(name, "toggle")) grid->toggle_item(item->index);
  else grid->activate_item(item->index);
  return TRUE;
}

static void grid_item_action_init(AtkActionIface* iface) {
  iface->get_n_actions = grid_item_get_n_actions;
  iface->get_name = grid_item_action_name;
  iface->get_description = grid_item_action_description;
  iface->do_action = grid_item_do_action;
}

// ---- The grid

struct GridAccessible {
  // First for the same reason as in GridItem.
  GtkWidgetAccessible parent;
  // The icons made, by row, null where none was asked for. A reader that
  // walks the whole tree asks for every one: kept in a map, 20,000 of them
  // were made anew at every sort, 10-20 ms of it.
  std::vector<GridItem*>* items;
  // The row last reported as focused, -1 for none.
  int focused;
};

struct GridAccessibleClass {
  GtkWidgetAccessibleClass parent_class;
};

G_DEFINE_TYPE(GridAccessible, grid_accessible, GTK_TYPE_WIDGET_ACCESSIBLE)

static GridAccessible* as_grid(gpointer object) { return reinterpret_cast<GridAccessible*>(object); }

static GtkWidget* widget_of(GridAccessible* grid) { return gtk_accessible_get_widget(GTK_ACCESSIBLE(grid)); }

// Gives up the array's hold on an icon whose row is gone. Both items are cut off before the
// signal, so a reader that asks during it already finds them defunct. The unref comes last, as it
// may free the icon; the caller must not use the pointer afterwards.
static void forget(GridItem* item) {
  item->widget = nullptr;
  item->index = -1;
  if (item->check) {
    as_item(item->check)->widget = nullptr;
    as_item(item->check)->index = -1;
  }
  atk_object_notify_state_change(ATK_OBJECT(item), ATK_STATE_DEFUNCT, TRUE);
  g_object_unref(item);
}

// The check box has its own copy of the index, so the two must change together.
static void set_index(GridItem* item, int index) {
  item->index = index;
  if (item->check) as_item(item->check)->index = index;
}

static void grid_accessible_initialize(AtkObject* object, gpointer data) {
  // The parent class goes first, as it ties the accessible to its widget. The grid is then given
  // the accessible.
  ATK_OBJECT_CLASS(grid_accessible_parent_class)->initialize(object, data);
  object->role = ATK_ROLE_LAYERED_PANE;
  if (ThumbnailGrid* grid = grid_of(GTK_WIDGET(data))) grid->attach_accessible(object);
}

static gint grid_accessible_get_n_children(AtkObject* object) {
  ThumbnailGrid* grid = grid_of(widget_of(as_grid(object)));
  return grid ? grid->count() : 0;
}

static AtkObject* grid_accessible_ref_child(AtkObject* object, gint i) {
  GridAccessible* self = as_grid(object);
  GtkWidget* widget = widget_of(self);
  ThumbnailGrid* grid = grid_of(widget);
  if (!grid || i < 0 || i >= grid->count()) return nullptr;
  std::vector<GridItem*>& items = *self->items;
  const auto at = static_cast<std::size_t>(i);
  // The array grows only as far as the furthest row asked for: asking for row 5 first makes six
  // places, five of them null. It can thus be shorter than the row count, and the functions below
  // take a row past its end as one with no icon.
  if (at >= items.size()) items.resize(at + 1, nullptr);
  if (!items[at]) items[at] = new_item(widget, i, false, nullptr);
  // The array keeps its own reference; this one is the caller's to drop.
  return ATK_OBJECT(g_object_ref(items[at]));
}

static AtkStateSet* grid_accessible_ref_state_set(AtkObject* object) {
  AtkStateSet* states = ATK_OBJECT_CLASS(grid_accessible_parent_class)->ref_state_set(object);
  // Its children come and go with the store: readers must not cache them.
  atk_state_set_add_state(states, ATK_STATE_MANAGES_DESCENDANTS);
  return states;
}

void grid_accessible_reset(AtkObject* object) {
  GridAccessible* self = as_grid(object);
  // Taken out before any icon is forgotten: the signals sent by forget can lead a reader back into
  // ref_child, which may change the member array during the loop.
  auto items = std::move(*self->items);
  self->items->clear();
  self->focused = -1;
  for (GridItem* item : items)
    if (item) forget(item);
  g_signal_emit_by_name(object, "visible-data-changed");
}

static void grid_accessible_widget_unset(GtkAccessible* accessible) {
  // Done before the parent class lets go of the widget, so no icon is left pointing at it.
  grid_accessible_reset(ATK_OBJECT(accessible));
  GTK_ACCESSIBLE_CLASS(grid_accessible_parent_class)->widget_unset(accessible);
}

static void grid_accessible_finalize(GObject* object) {
  GridAccessible* self = as_grid(object);
  for (GridItem* item : *self->items)
    if (item) forget(item);
  delete self->items;
  G_OBJECT_CLASS(grid_accessible_parent_class)->finalize(object);
}

static void grid_accessible_init(GridAccessible* self) {
  // GObject hands out zeroed memory and runs no C++ constructors, so the vector is made here and
  // deleted in finalize.
  self->items = new std::vector<GridItem*>();
  self->focused = -1;
}

static void grid_accessible_class_init(GridAccessibleClass* klass) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->initialize = grid_accessible_initialize;
  atk->get_n_children = grid_accessible_get_n_children;
  atk->ref_child = grid_accessible_ref_child;
  atk->ref_state_set = grid_accessible_ref_state_set;
  GTK_ACCESSIBLE_CLASS(klass)->widget_unset = grid_accessible_widget_unset;
  G_OBJECT_CLASS(klass)->finalize = grid_accessible_finalize;
}

// Each icon from first on takes its place in items as its index.
static void renumber_from(std::vector<GridItem*>& items, std::size_t first) {
  for (std::size_t i = first; i < items.size(); ++i)
    if (items[i]) set_index(items[i], static_cast<int>(i));
}

void grid_accessible_inserted(AtkObject* object, int index, int count) {
  auto& items = *as_grid(object)->items;
  // Rows come in at the end while a folder loads: nothing to shift then.
  if (index < 0 || count <= 0 || static_cast<std::size_t>(index) >= items.size()) return;
  // The new rows get empty places and icons are made for them when asked for. Inserting 2 rows at
  // 1 moves the icon of row 1 to row 3.
  items.insert(items.begin() + index, static_cast<std::size_t>(count), nullptr);
  renumber_from(items, static_cast<std::size_t>(index + count));
}

void grid_accessible_deleted(AtkObject* object, int index, int count) {
  auto& items = *as_grid(object)->items;
  if (index < 0 || count <= 0 || static_cast<std::size_t>(index) >= items.size()) return;
  const auto first = static_cast<std::size_t>(index);
  // Deleted rows may reach past the icons made: with 5 places, deleting 4 rows from 3 takes out
  // places 3 and 4.
  const std::size_t last = std::min(items.size(), first + static_cast<std::size_t>(count));
  std::vector<GridItem*> gone(items.begin() + static_cast<long>(first), items.begin() + static_cast<long>(last));
  items.erase(items.begin() + static_cast<long>(first), items.begin() + static_cast<long>(last));
  for (std::size_t i = 0; i < gone.size(); ++i) {
    if (!gone[i]) continue;
    // Carries the row's number from before the deletion, and goes out before forget, which may
    // free the icon.
    g_signal_emit_by_name(object, "children-changed::remove", static_cast<int>(first + i), gone[i]);
    forget(gone[i]);
  }
  renumber_from(items, first);
}

// Moves the icons along with their rows, so a reader's object still means the same image after a
// sort. With where {2, 0, 1}, the icon of row 0 goes to 2, that of 1 to 0 and that of 2 to 1. The
// new array is as long as the longer of the two, as an icon may move past the old array's end.
void grid_accessible_reordered(AtkObject* object, const std::vector<int>& where) {
  auto& items = *as_grid(object)->items;
  // where[old place] is the new one; an icon past it keeps its place.
  std::vector<GridItem*> moved(std::max(items.size(), where.size()), nullptr);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i]) continue;
    const int to = i < where.size() ? where[i] : static_cast<int>(i);
    // Refuses a place outside the array and one already taken; two icons in one place would lose
    // the first without releasing it.
    if (to < 0 || static_cast<std::size_t>(to) >= moved.size() || moved[static_cast<std::size_t>(to)]) {
      forget(items[i]);  // not a permutation of the rows: let the reader ask again
      continue;
    }
    set_index(items[i], to);
    moved[static_cast<std::size_t>(to)] = items[i];
  }
  items = std::move(moved);
  g_signal_emit_by_name(object, "visible-data-changed");
}

// Tells readers what changed in the rows from first up to, not including, last. The range is cut
// to the icons made, and rows without one are skipped, as no reader has asked about them.
void grid_accessible_refresh(AtkObject* object, ItemRange range) {
  auto& items = *as_grid(object)->items;
  const auto last = std::min(items.size(), static_cast<std::size_t>(std::max(0, range.last)));
  for (auto i = static_cast<std::size_t>(std::max(0, range.first)); i < last; ++i) {
    GridItem* item = items[i];
    ThumbnailGrid* grid = item ? live_grid(item) : nullptr;
    if (!grid) continue;
    const std::string name = item_name(item);
    // A null name was never read or told, so it counts as changed.
    if (!item->name || name != item->name) {
      remember_name(item, name);
      g_object_notify(G_OBJECT(item), "accessible-name");
    }
    const gboolean checked = grid->item_checked(item->index);
    if (checked != item->checked) {
      item->checked = checked;
      atk_object_notify_state_change(ATK_OBJECT(item), ATK_STATE_CHECKED, checked);
      if (item->check) atk_object_notify_state_change(item->check, ATK_STATE_CHECKED, checked);
    }
  }
}

void grid_accessible_focus(AtkObject* object, int cursor) {
  GridAccessible* self = as_grid(object);
  ThumbnailGrid* grid = grid_of(widget_of(self));
  if (!grid) return;
  // The cursor counts as focused only while the grid has the keyboard focus; otherwise the row is
  // -1, and the icon focused before is told it lost it.
  const int focused = grid->has_focus() ? cursor : -1;
  if (focused == self->focused) return;
  const std::vector<GridItem*>& items = *self->items;
  if (self->focused >= 0 && static_cast<std::size_t>(self->focused) < items.size() && items[self->focused])
    atk_object_notify_state_change(ATK_OBJECT(items[self->focused]), ATK_STATE_FOCUSED, FALSE);
  self->focused = focused;
  if (focused < 0) return;
  // Makes the icon if nobody has asked for it yet. The reference keeps it alive through both
  // signals and is dropped after them.
  AtkObject* item = grid_accessible_ref_child(object, focused);
  if (!item) return;
  atk_object_notify_state_change(item, ATK_STATE_FOCUSED, TRUE);
  g_signal_emit_by_name(object, "active-descendant-changed", item);
  g_object_unref(item);
}
