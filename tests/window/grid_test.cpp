#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <optional>

#include "support/desktop_env.h"
#include "window/window_fixture.h"

namespace {

GdkDevice* pointer() { return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())); }

// Delivers a pointer event to the grid as the display would.
bool send_button(Gtk::Widget& grid, GdkEventType type, int button, int x, int y) {
  GdkEvent* event = gdk_event_new(type);
  event->button.window = GDK_WINDOW(g_object_ref(grid.get_window()->gobj()));
  event->button.send_event = TRUE;
  event->button.button = static_cast<guint>(button);
  event->button.x = x;
  event->button.y = y;
  event->button.time = GDK_CURRENT_TIME;
  event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
  gdk_event_set_device(event, pointer());
  const bool handled = grid.event(event);
  gdk_event_free(event);
  return handled;
}

void send_motion(Gtk::Widget& grid, int x, int y) {
  GdkEvent* event = gdk_event_new(GDK_MOTION_NOTIFY);
  event->motion.window = GDK_WINDOW(g_object_ref(grid.get_window()->gobj()));
  event->motion.send_event = TRUE;
  event->motion.x = x;
  event->motion.y = y;
  event->motion.time = GDK_CURRENT_TIME;
  event->motion.state = GDK_BUTTON1_MASK;
  gdk_event_set_device(event, pointer());
  grid.event(event);
  gdk_event_free(event);
}

}  // namespace

class GridTest : public WindowTest {
protected:
  // A shown window of 900×700 with count images, in name order.
  void open(int count) {
    for (int i = 0; i < count; ++i) write_image(dir / ("p" + std::to_string(100 + i) + ".jpg"));
    p().sort_combo.set_active(1);
    w().set_default_size(900, 700);
    w().show();
    load(dir.str());
    WAIT_FOR(p().grid.get_mapped() && p().grid.visible_range().last > 0);
    drain_main_loop();
  }
  int centre_x(int i) { return p().grid.item_rect(i).x + p().grid.item_rect(i).width / 2; }
  int centre_y(int i) { return p().grid.item_rect(i).y + p().grid.geometry().thumbnail.y + 40; }
  bool shown_whole(int i) {
    const Box box = p().grid.item_rect(i);
    return box.y >= 0 && box.y + box.height <= p().grid.get_allocated_height();
  }

  TempDir dir;
};

TEST_F(GridTest, AClickOnACheckBoxTicksItAndOnAThumbnailSelectsIt) {
  open(4);
  Gtk::Widget& grid = p().grid;
  const Box check = p().grid.check_rect(2);
  EXPECT_TRUE(send_button(grid, GDK_BUTTON_PRESS, 1, check.x + check.width / 2, check.y + check.height / 2));
  send_button(grid, GDK_BUTTON_RELEASE, 1, check.x + check.width / 2, check.y + check.height / 2);
  EXPECT_FALSE(row(2).selected);
  EXPECT_EQ(row(3).markup.find("image_003.jpg") != std::string::npos, true);  // the preview followed
  send_button(grid, GDK_BUTTON_PRESS, 1, centre_x(1), centre_y(1));
  send_button(grid, GDK_BUTTON_RELEASE, 1, centre_x(1), centre_y(1));
  EXPECT_EQ(p().grid.get_selected(), 1);
  EXPECT_EQ(p().grid.get_cursor(), 1);
  EXPECT_TRUE(row(1).selected);  // a thumbnail's click leaves its check box alone
  EXPECT_TRUE(grid.is_focus());  // the window's focus widget, whether the display gave the window the focus or not
  // Between items nothing is selected.
  const Box last = p().grid.item_rect(3);
  send_button(grid, GDK_BUTTON_PRESS, 1, last.x + last.width + 2, last.y + 10);
  EXPECT_EQ(p().grid.get_selected(), -1);
}

TEST_F(GridTest, TheFirstClickAfterAScrollHitsTheItemUnderThePointer) {
  open(40);
  p().grid.scroll_to(39);
  drain_main_loop();
  const int top = p().grid.scroll_top();
  ASSERT_GT(top, 0);
  ASSERT_EQ(p().grid.get_cursor(), -1);
  const int target = p().grid.visible_range().last - 1;
  send_button(p().grid, GDK_BUTTON_PRESS, 1, centre_x(target), centre_y(target));
  send_button(p().grid, GDK_BUTTON_RELEASE, 1, centre_x(target), centre_y(target));
  EXPECT_EQ(p().grid.get_selected(), target);
  EXPECT_EQ(p().grid.scroll_top(), top);
}

TEST_F(GridTest, ADragMovesTheRowAndThePreviewFollows) {
  open(5);
  Gtk::Widget& grid = p().grid;
  send_button(grid, GDK_BUTTON_PRESS, 1, centre_x(0), centre_y(0));
  // Under Name, the first move of the drag makes the order the manual one.
  send_motion(grid, centre_x(0) + 20, centre_y(0));
  EXPECT_EQ(p().sort_combo.get_active_row_number(), 0);
  const Box target = p().grid.item_rect(2);
  send_motion(grid, target.x + target.width - 5, centre_y(2));  // the right half of the third
  send_button(grid, GDK_BUTTON_RELEASE, 1, target.x + target.width - 5, centre_y(2));
  EXPECT_EQ(filenames(), (std::vector<std::string>{"p101.jpg", "p102.jpg", "p100.jpg", "p103.jpg", "p104.jpg"}));
  EXPECT_NE(row(2).markup.find("image_003.jpg"), std::string::npos);
  EXPECT_NE(row(0).markup.find("image_001.jpg"), std::string::npos);
  EXPECT_EQ(p().grid.get_selected(), 2);  // the moved row stays selected
  // Escape gives a drag up: nothing moves.
  send_button(grid, GDK_BUTTON_PRESS, 1, centre_x(4), centre_y(4));
  send_motion(grid, centre_x(0), centre_y(0));
  EXPECT_TRUE(send_key(grid, GDK_KEY_Escape));
  send_button(grid, GDK_BUTTON_RELEASE, 1, centre_x(0), centre_y(0));
  EXPECT_EQ(filenames()[4], "p104.jpg");
}

TEST_F(GridTest, TheKeyboardMovesTheCursorAndScrollsItIntoView) {
  open(40);
  Gtk::Widget& grid = p().grid;
  const int columns = p().grid.geometry().columns;
  ASSERT_GE(columns, 2);
  ASSERT_LT(p().grid.visible_range().last, 40);  // the grid scrolls
  grid.grab_focus();
  w().on_grid_focus_in(nullptr);
  EXPECT_EQ(p().grid.get_cursor(), 0);
  const struct {
    unsigned key;
    int cursor;
  } steps[] = {{GDK_KEY_Right, 1}, {GDK_KEY_Down, 1 + columns}, {GDK_KEY_Left, columns}, {GDK_KEY_End, 39},
               {GDK_KEY_Home, 0},  {GDK_KEY_Page_Down, -1},     {GDK_KEY_Up, -1}};
  for (const auto& s : steps) {
    const int before = p().grid.get_cursor();
    EXPECT_TRUE(send_key(grid, s.key));
    drain_main_loop();
    if (s.cursor >= 0) EXPECT_EQ(p().grid.get_cursor(), s.cursor) << s.key;
    else if (s.key == GDK_KEY_Page_Down) EXPECT_GE(p().grid.get_cursor(), before + columns) << "a page down";
    else EXPECT_EQ(p().grid.get_cursor(), before - columns);
    EXPECT_EQ(p().grid.get_selected(), p().grid.get_cursor());
    EXPECT_TRUE(shown_whole(p().grid.get_cursor())) << "cursor " << p().grid.get_cursor() << " is off the screen";
  }
  // Space ticks the cursor's image.
  const int at = p().grid.get_cursor();
  EXPECT_TRUE(send_key(grid, GDK_KEY_space));
  EXPECT_FALSE(row(static_cast<std::size_t>(at)).selected);
}

TEST_F(GridTest, ADoubleClickAndReturnOpenTheItem) {
  open(3);
  Gtk::Widget& grid = p().grid;
  clear_recorded("viewer");
  send_button(grid, GDK_BUTTON_PRESS, 1, centre_x(2), centre_y(2));
  send_button(grid, GDK_2BUTTON_PRESS, 1, centre_x(2), centre_y(2));
  WAIT_FOR(!recorded_args("viewer").empty());
  EXPECT_EQ(recorded_args("viewer"), (std::vector<std::string>{row(2).path}));
  clear_recorded("viewer");
  p().grid.set_cursor(1);
  EXPECT_TRUE(send_key(grid, GDK_KEY_Return));
  WAIT_FOR(!recorded_args("viewer").empty());
  EXPECT_EQ(recorded_args("viewer"), (std::vector<std::string>{row(1).path}));
}

TEST_F(GridTest, AZoomKeepsTheItemInViewAndAScrollShowsOtherItems) {
  open(60);
  auto adjustment = p().grid.get_vadjustment();
  ASSERT_TRUE(adjustment);
  EXPECT_EQ(adjustment->get_upper(), content_height(p().grid.geometry(), 60));
  p().grid.scroll_to(30);
  drain_main_loop();
  const ItemRange range = p().grid.visible_range();
  EXPECT_LE(range.first, 30);
  EXPECT_GT(range.last, 30);
  EXPECT_GT(range.first, 0);
  const int first = range.first;
  p().zoom_scale.set_value(120);
  WAIT_FOR(load_finished());
  drain_main_loop();
  // The first item shown stays shown.
  EXPECT_LE(p().grid.visible_range().first, first);
  EXPECT_GT(p().grid.visible_range().last, first);
  EXPECT_EQ(adjustment->get_upper(), content_height(p().grid.geometry(), 60));
}

// A keystroke writes the labels the screen shows; the rest follow while
// the window is idle, or at once when scrolled to or read.
TEST_F(GridTest, ChangesPastTheScreenRedrawNothing) {
  // A load appends rows and lets thumbnails far away go, drain after
  // drain: none of it may redraw what shows.
  open(60);
  Glib::RefPtr<Gdk::Window> window = p().grid.get_window();
  const auto redraw_asked = [&] {
    cairo_region_t* area = gdk_window_get_update_area(window->gobj());
    if (area) cairo_region_destroy(area);
    return area != nullptr;
  };
  redraw_asked();
  ASSERT_LT(p().grid.visible_range().last, 59);
  const auto add = [&](std::size_t at, const std::string& name) {
    Photo photo;
    photo.filename = name;
    p().photos.insert({{at, std::move(photo)}});
  };
  const auto let_go = [&](std::size_t row) { p().photos.set_thumbnail(row, {}); };
  add(p().photos.size(), "z.jpg");
  EXPECT_FALSE(redraw_asked());
  let_go(59);
  EXPECT_FALSE(redraw_asked());
  let_go(0);
  EXPECT_TRUE(redraw_asked());
  add(0, "a.jpg");
  EXPECT_TRUE(redraw_asked());
}

// A frame that redraws a strip of the grid, as the scrolled window's
// scrollbar asks for while it fades, paints the items in it and no others.
TEST_F(GridTest, ADrawPaintsOnlyTheItemsItsClipTouches) {
  open(12);
  ThumbnailGrid& grid = p().grid;
  std::vector<int> painted;
  grid.set_painter([&](const Cairo::RefPtr<Cairo::Context>&, const Photo& photo, const Box&, Gtk::CellRendererState) {
    painted.push_back(static_cast<int>(p().photos.find(photo.path).value_or(-1)));
  });
  const auto draw = [&](std::optional<Box> clip) {
    painted.clear();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, grid.get_allocated_width(),
                                               grid.get_allocated_height());
    auto cr = Cairo::Context::create(surface);
    if (clip) {
      cr->rectangle(clip->x, clip->y, clip->width, clip->height);
      cr->clip();
    }
    gtk_widget_draw(GTK_WIDGET(grid.Gtk::Widget::gobj()), cr->cobj());
    return painted;
  };
  const ItemRange shown = grid.visible_range();
  ASSERT_GE(shown.last - shown.first, 4);
  EXPECT_EQ(draw(std::nullopt).size(), static_cast<std::size_t>(shown.last - shown.first));
  const Box second = grid.item_rect(1);
  EXPECT_EQ(draw(Box{second.x + 2, second.y + 2, 4, 4}), std::vector<int>{1});
  // A strip down the right of the last column: its items alone.
  const int columns = grid.geometry().columns;
  const Box last = grid.item_rect(columns - 1);
  const std::vector<int> strip = draw(Box{last.x + last.width - 4, 0, 4, grid.get_allocated_height()});
  ASSERT_FALSE(strip.empty());
  for (const int i : strip) EXPECT_EQ(i % columns, columns - 1) << i;
}

// Every label is the name its own photo will get, on the screen or off it,
// through sorts and removals: labels belong to their rows.
TEST_F(GridTest, EveryLabelNamesItsOwnPhotoThroughSortsAndRemovals) {
  open(60);
  const int off = 59;
  ASSERT_LT(p().grid.visible_range().last, off);
  p().pattern_entry.set_text("zz_#");
  EXPECT_NE(row(0).markup.find("zz_1.jpg"), std::string::npos);
  EXPECT_NE(row(off).markup.find("zz_60.jpg"), std::string::npos);
  p().pattern_entry.set_text("yy_#");
  p().sort_combo.set_active(3);
  p().photos.remove({0});  // as a trash does
  drain_main_loop();
  for (int i : {0, 30, 58}) EXPECT_NE(row(i).markup.find("yy_" + std::to_string(i + 1) + ".jpg"), std::string::npos) << i;
}

// Select All / None and a check box off the screen: a batch takes the boxes
// as the user left them, and assistive technology reads them, on the screen
// or off it.
TEST_F(GridTest, CheckBoxesOnAndOffTheScreenAreWhatTheUserLeft) {
  open(60);
  const int off = 59;
  ASSERT_LT(p().grid.visible_range().last, off);
  AtkObject* grid = gtk_widget_get_accessible(GTK_WIDGET(p().grid.Gtk::Widget::gobj()));
  AtkObject* shown_icon = atk_object_ref_accessible_child(grid, 0);
  AtkObject* icon = atk_object_ref_accessible_child(grid, off);
  const auto checked = [](AtkObject* o) {
    AtkStateSet* states = atk_object_ref_state_set(o);
    const bool in = atk_state_set_contains_state(states, ATK_STATE_CHECKED);
    g_object_unref(states);
    return in;
  };
  w().on_selection_change(false);
  EXPECT_FALSE(checked(shown_icon));
  EXPECT_FALSE(checked(icon));
  w().on_cell_toggled(std::to_string(off));
  w().on_cell_toggled("0");
  EXPECT_TRUE(checked(icon));
  const std::string first = row(0).filename, last = row(off).filename;
  apply();
  WAIT_FOR(load_finished());
  std::vector<std::string> renamed;
  for (const auto& r : rows())
    if (r.filename.rfind("image_", 0) == 0) renamed.push_back(r.filename);
  EXPECT_EQ(renamed, (std::vector<std::string>{"image_001.jpg", "image_002.jpg"}));
  EXPECT_FALSE(std::filesystem::exists(dir / first));
  EXPECT_FALSE(std::filesystem::exists(dir / last));
  g_object_unref(icon);
  g_object_unref(shown_icon);
}

// What a screen reader gets, read in the process: the same objects the
// accessibility bus serves.
TEST_F(GridTest, AssistiveTechnologyReadsEveryItemItsCheckBoxAndItsActions) {
  open(3);
  AtkObject* grid = gtk_widget_get_accessible(GTK_WIDGET(p().grid.Gtk::Widget::gobj()));
  EXPECT_EQ(atk_object_get_role(grid), ATK_ROLE_LAYERED_PANE);
  ASSERT_EQ(atk_object_get_n_accessible_children(grid), 3);
  AtkObject* icon = atk_object_ref_accessible_child(grid, 1);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(atk_object_get_role(icon), ATK_ROLE_ICON);
  EXPECT_EQ(atk_object_get_index_in_parent(icon), 1);
  EXPECT_EQ(atk_object_get_parent(icon), grid);
  const auto text = [](AtkObject* o) {
    gchar* t = atk_text_get_text(ATK_TEXT(o), 0, -1);
    std::string s = t ? t : "";
    g_free(t);
    return s;
  };
  EXPECT_EQ(text(icon), "image_002.jpg, now p101.jpg\n" + row(1).info);
  EXPECT_EQ(atk_object_get_name(icon), text(icon));
  AtkObject* check = atk_object_ref_accessible_child(icon, 0);
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(atk_object_get_role(check), ATK_ROLE_CHECK_BOX);
  EXPECT_STREQ(atk_object_get_name(check), "Include p101.jpg");
  const auto has = [](AtkObject* o, AtkStateType s) {
    AtkStateSet* states = atk_object_ref_state_set(o);
    const bool in = atk_state_set_contains_state(states, s);
    g_object_unref(states);
    return in;
  };
  EXPECT_TRUE(has(check, ATK_STATE_CHECKED));
  EXPECT_TRUE(has(icon, ATK_STATE_SHOWING));
  // The check box sits inside its icon on the screen.
  int ix, iy, iw, ih, cx, cy, cw, ch;
  atk_component_get_extents(ATK_COMPONENT(icon), &ix, &iy, &iw, &ih, ATK_XY_SCREEN);
  atk_component_get_extents(ATK_COMPONENT(check), &cx, &cy, &cw, &ch, ATK_XY_SCREEN);
  EXPECT_EQ(iw, p().grid.geometry().item_width);
  EXPECT_TRUE(cx > ix && cy > iy && cx + cw < ix + iw && cy + ch < iy + ih);
  // Toggling through the check box unticks the image and renames no more.
  ASSERT_EQ(atk_action_get_n_actions(ATK_ACTION(check)), 1);
  EXPECT_STREQ(atk_action_get_name(ATK_ACTION(check), 0), "toggle");
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(check), 0));
  EXPECT_FALSE(row(1).selected);
  EXPECT_FALSE(has(check, ATK_STATE_CHECKED));
  EXPECT_EQ(text(icon), "p101.jpg\n" + row(1).info);
  ASSERT_EQ(atk_action_get_n_actions(ATK_ACTION(icon)), 2);
  EXPECT_STREQ(atk_action_get_name(ATK_ACTION(icon), 0), "activate");
  // A row that goes takes its icon with it; the others follow their rows.
  p().photos.remove({0});
  EXPECT_EQ(atk_object_get_n_accessible_children(grid), 2);
  EXPECT_EQ(atk_object_get_index_in_parent(icon), 0);
  EXPECT_EQ(text(icon), "p101.jpg\n" + row(0).info);
  p().photos.remove({0});
  EXPECT_TRUE(has(icon, ATK_STATE_DEFUNCT));
  EXPECT_EQ(text(icon), "");
  g_object_unref(check);
  g_object_unref(icon);
}

// A reader that walks the whole tree holds an icon for every row: each must
// stay with its own photo through a sort, a row put in between and a row gone.
TEST_F(GridTest, EveryIconAReaderHoldsFollowsItsRowThroughSortsInsertsAndRemovals) {
  open(6);
  AtkObject* grid = gtk_widget_get_accessible(GTK_WIDGET(p().grid.Gtk::Widget::gobj()));
  std::vector<std::pair<AtkObject*, std::string>> icons;
  for (int i = 0; i < 6; ++i) icons.emplace_back(atk_object_ref_accessible_child(grid, i), row(i).filename);
  const auto each_with_its_row = [&](const char* after) {
    SCOPED_TRACE(after);
    for (const auto& [icon, name] : icons) {
      const int at = atk_object_get_index_in_parent(icon);
      ASSERT_GE(at, 0) << name;
      EXPECT_EQ(row(at).filename, name);
      AtkObject* again = atk_object_ref_accessible_child(grid, at);
      EXPECT_EQ(again, icon) << name;  // asked for by place, the same object
      g_object_unref(again);
    }
  };
  p().sort_combo.set_active(3);  // newest first
  drain_main_loop();
  each_with_its_row("a sort");
  p().photos.reorder({5, 3, 1, 0, 2, 4});
  each_with_its_row("a reorder");
  p().photos.move(5, 1);
  each_with_its_row("a row moved");
  Photo between;
  between.filename = "zz.jpg";
  p().photos.insert({{2, std::move(between)}, {4, Photo{}}});
  each_with_its_row("rows put in between");
  p().photos.remove({5, 1});  // one with an icon, one without
  icons.erase(std::remove_if(icons.begin(), icons.end(),
                             [](const auto& icon) { return atk_object_get_index_in_parent(icon.first) < 0; }),
              icons.end());
  EXPECT_EQ(icons.size(), 5u);
  each_with_its_row("rows removed");
  for (const auto& [icon, name] : icons) g_object_unref(icon);
}
