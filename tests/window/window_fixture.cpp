/*
 * Drives a RenamerWindow from tests and reads back what it shows. The helpers reach the window's
 * handlers through w() and its parts through the probe from p(). Those that start background work
 * pump the main loop until a condition on that state holds, so a test can check results as soon as
 * they return. The row readers build on rows(), which takes a fresh snapshot at each call, so
 * values read earlier do not follow later changes.
 */
#include "window/window_fixture.h"

#include <algorithm>

#include "model/row_order.h"

// The target must be realized, since the event takes its GdkWindow. The result is whether a
// handler consumed the key.
bool send_key(Gtk::Widget& target, unsigned keyval, unsigned state) {
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  // The event needs a reference of its own because gdk_event_free drops one on the window.
  event->key.window = GDK_WINDOW(g_object_ref(target.get_window()->gobj()));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  event->key.state = state;
  GdkKeymapKey* keys = nullptr;
  int n = 0;
  // Takes the first key that yields keyval in the current keymap. If there is none, the hardware
  // keycode stays 0 and the key is delivered by keyval alone.
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &n) &&
      n > 0)
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  g_free(keys);
  // GTK 3 expects input events to carry a device, so the default seat's keyboard is set.
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  const bool handled = target.event(event);
  gdk_event_free(event);
  return handled;
}

std::vector<RowView> WindowTest::rows() {
  std::vector<RowView> out;
  for (const Photo& photo : p().photos) {
    RowView v;
    v.path = photo.path;
    v.filename = photo.filename;
    v.markup = ThumbnailView::markup_for(photo, p().photos.label_of(photo));
    v.info = photo.info;
    v.selected = photo.selected;
    v.date_key = photo.key.date;
    // Without a thumbnail, both sizes keep their -1.
    if (photo.thumbnail) {
      v.thumb_width = photo.thumbnail->get_width();
      v.thumb_height = photo.thumbnail->get_height();
    }
    out.push_back(v);
  }
  return out;
}

RowView WindowTest::row(std::size_t i) {
  std::vector<RowView> all = rows();
  if (i < all.size()) return all[i];
  // Records a non-fatal failure, so the test goes on with an empty RowView.
  ADD_FAILURE() << "no row " << i << ": the view has " << all.size();
  return {};
}

std::vector<std::string> WindowTest::filenames() {
  std::vector<std::string> out;
  for (const auto& r : rows()) out.push_back(r.filename);
  return out;
}

std::vector<std::string> WindowTest::markups() {
  std::vector<std::string> out;
  for (const auto& r : rows()) out.push_back(r.markup);
  return out;
}

void WindowTest::add_row(const std::string& filename, bool selected, const std::string& info, long long date_key) {
  Photo photo;
  photo.path = "/nonexistent/" + filename;
  photo.filename = filename;
  photo.key.name_key = name_sort_key(filename);
  photo.selected = selected;
  photo.info = info;
  photo.key.date = date_key;
  p().photos.append(std::move(photo));
}

LoadedItem WindowTest::loaded_item(const std::string& filename) {
  LoadedItem i;
  i.filename = filename;
  i.file_path = "/nonexistent/" + filename;
  i.date_text = "File Date";
  i.width = 10;
  i.height = 5;
  // Stamped with the loader's run at the time of the call, so build the item after starting the
  // load it should belong to.
  i.run = p().loader.run();
  return i;
}

bool WindowTest::load_finished() {
  // A total of 0 is not enough by itself: a scan may still be pending, or items may still wait in
  // the queue.
  if (p().items_total != 0 || p().scan_pending) return false;
  return p().loader.queue_empty();
}

void WindowTest::wait_for_work() { WAIT_FOR(!p().working()); }

// Calls the handler directly, so whether the button is sensitive plays no part.
void WindowTest::apply() {
  w().on_rename_execute();
  wait_for_work();
}

void WindowTest::undo() {
  w().on_undo_clicked();
  wait_for_work();
}

void WindowTest::restore_names() {
  w().on_restore_camera_names();
  wait_for_work();
}

void WindowTest::trash() {
  w().on_delete_selected();
  wait_for_work();
}

void WindowTest::load(const std::string& folder) {
  w().start_loading_folder(folder);
  // Over when the user sees every row labelled: the last labels come
  // after the last rows, on a busy machine a moment later.
  const auto labelled = [&] {
    // An empty folder passes this loop at once, leaving only the preview's state to wait for.
    for (std::size_t i = 0; i < p().photos.size(); ++i)
      if (!p().photos.label(i).planned) return false;
    return !p().preview.busy();
  };
  WAIT_FOR(load_finished() && labelled());
  drain_main_loop();
}

int WindowTest::item_width_for(int zoom) {
  int xpad = 0, ypad = 0;
  p().thumbnail_renderer.get_padding(xpad, ypad);
  // Padding counts on both sides: zoom 100 with xpad 4 gives 108, unless min_item_width is larger.
  return std::max(zoom + 2 * xpad, min_item_width);
}

int WindowTest::grid_item_width() {
  return p().grid.geometry().item_width - 2 * p().thumbnails.metrics().item_padding;
}

// Row i must exist. The surface is at least 1x1, even when the grid has no geometry yet.
void WindowTest::paint_row(int i, Gtk::CellRendererState flags) {
  const GridGeometry& g = p().grid.geometry();
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, std::max(1, g.item_width), std::max(1, g.item_height));
  auto cr = Cairo::Context::create(surface);
  p().thumbnails.paint(cr, p().photos[static_cast<std::size_t>(i)], {0, 0, g.item_width, g.item_height}, flags);
}

void WindowTest::draw_grid() {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, std::max(1, p().grid.get_allocated_width()),
                                             std::max(1, p().grid.get_allocated_height()));
  auto cr = Cairo::Context::create(surface);
  gtk_widget_draw(GTK_WIDGET(p().grid.Gtk::Widget::gobj()), cr->cobj());
}

// The markup must hold a bold span. A bold text of "CONFLICT: a.jpg" gives "a.jpg"; escaped
// characters in the name stay escaped.
std::string WindowTest::label_name(const std::string& markup) {
  const auto open = markup.find("weight='bold'>");
  const auto from = open + std::string("weight='bold'>").size();
  std::string name = markup.substr(from, markup.find("</span>", from) - from);
  for (const char* mark : {"CONFLICT: ", "TAKEN: "})
    if (name.rfind(mark, 0) == 0) name = name.substr(std::string(mark).size());
  return name;
}

std::string WindowTest::status_text() {
  // The status bar shows its top message in a label inside its message area.
  auto* area = dynamic_cast<Gtk::Container*>(p().status_bar.get_message_area());
  // Only direct children of the area are searched; with no area or no label the text is empty.
  if (!area) return {};
  for (auto* child : area->get_children())
    if (auto* label = dynamic_cast<Gtk::Label*>(child)) return label->get_text();
  return {};
}

void WindowTest::expect_every_control_inside(int width, int height) {
  w().set_default_size(width, height);
  w().show();
  WAIT_FOR(w().get_mapped());
  // The default size applies only when the window is first shown, so a window already shown needs
  // the explicit resize.
  w().resize(width, height);
  WAIT_FOR(w().get_allocated_width() == width);
  const auto inside = [&](Gtk::Widget& control, const char* what) {
    drain_main_loop();
    EXPECT_TRUE(control.get_mapped()) << what;
    int x = -1, y = -1;
    // A failed ASSERT leaves only this lambda, so the remaining controls are still checked.
    ASSERT_TRUE(control.translate_coordinates(w(), 0, 0, x, y)) << what;
    const Gtk::Allocation a = control.get_allocation();
    EXPECT_GE(x, 0) << what;
    // In a window 800 wide, a control at x 780 with width 30 ends at 810 and fails.
    EXPECT_LE(x + a.get_width(), width) << what << " ends at " << x + a.get_width();
    EXPECT_LE(y + a.get_height(), height) << what;
    EXPECT_GE(a.get_width(), 16) << what;
    const std::string name = control.get_accessible()->get_name();
    EXPECT_FALSE(name.empty()) << what;
  };
  const auto labelled = [&](Gtk::Widget& control, const char* what) {
    inside(control, what);
    // A label says what the control is, for a reader that follows it.
    AtkRelationSet* relations = atk_object_ref_relation_set(control.get_accessible()->gobj());
    EXPECT_TRUE(relations && atk_relation_set_contains(relations, ATK_RELATION_LABELLED_BY)) << what;
    // atk_object_ref_relation_set hands over a reference, which is released here.
    if (relations) g_object_unref(relations);
  };
  inside(p().open_folder_button, "Open Folder");
  labelled(p().sort_combo, "the sort");
  inside(p().clocks_button, "Camera Clocks");
  labelled(p().zoom_scale, "the zoom");
  inside(p().undo_button, "Undo");
  labelled(p().mode_combo, "the naming mode");
  labelled(p().pattern_entry, "the pattern");
  labelled(p().start_number_spin, "the start number");
  inside(p().number_per_day_check, "Number per day");
  labelled(p().extension_combo, "the extension");
  inside(p().companions_check, "Rename companion files");
  inside(p().apply_button, "Apply New Names");
  inside(p().presets_button, "Presets");
  EXPECT_EQ(p().grid.get_accessible()->get_name(), "Photos");
  p().mode_combo.set_active(1);
  // A GTK 3 widget not yet laid out reports a width of 1, so a larger one shows that the replace
  // controls have been given their place.
  WAIT_FOR(p().find_entry.get_allocated_width() > 1);
  labelled(p().find_entry, "Find");
  labelled(p().replace_entry, "Replace with");
  // Controls shared by both modes are checked again because the bar's layout has changed around
  // them.
  inside(p().extension_combo, "the extension, replacing");
  inside(p().regex_check, "Regular expression");
  inside(p().replace_all_check, "Replace all");
  inside(p().apply_button, "Apply New Names, replacing");
  inside(p().presets_button, "Presets, replacing");
  EXPECT_FALSE(p().start_number_spin.get_mapped());  // a replacement has no numbers
  p().mode_combo.set_active(0);
}
