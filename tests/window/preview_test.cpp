#include "window/window_fixture.h"

#include <algorithm>
#include <cmath>

#include "render/grid_layout.h"

namespace {

// A label as the user reads it: the new name, and what its colour and mark
// say of it.
struct Shown {
  std::string name;
  RowState state;
  bool operator==(const Shown& o) const { return name == o.name && state == o.state; }
};
[[maybe_unused]] std::ostream& operator<<(std::ostream& out, const Shown& s) {
  static const char* states[] = {"conflict", "changed", "unchanged", "taken", "not a name", "unlisted"};
  return out << s.name << " (" << states[static_cast<int>(s.state)] << ")";
}
Shown blue(const std::string& n) { return {n, RowState::Changed}; }
Shown bold(const std::string& n) { return {n, RowState::Unchanged}; }
Shown taken(const std::string& n) { return {n, RowState::Taken}; }
Shown conflict(const std::string& n) { return {n, RowState::Conflict}; }

}  // namespace

class PreviewTest : public WindowTest {
protected:
  std::vector<Shown> labels() {
    std::vector<Shown> out;
    for (std::size_t i = 0; i < p().photos.size(); ++i) out.push_back({p().photos.label(i).name, p().photos.label(i).state});
    return out;
  }
};

TEST_F(PreviewTest, LabelsFollowTheRuleInStoreOrder) {
  add_row("a.jpg");
  add_row("b.jpg", false);
  add_row("c.jpg");
  w().update_preview();
  EXPECT_EQ(labels(), (std::vector<Shown>{blue("image_001.jpg"), bold("b.jpg"),
                                                 blue("image_002.jpg")}));
  p().start_number_spin.set_value(1000);  // recomputes at once
  EXPECT_EQ(labels()[0], blue("image_1000.jpg"));
  p().pattern_entry.set_text("");
  EXPECT_EQ(labels(), (std::vector<Shown>{bold("a.jpg"), bold("b.jpg"), bold("c.jpg")}));
}

TEST_F(PreviewTest, ANameKeptByACheckedRowClashes) {
  add_row("x.jpg");
  add_row("y.jpg");
  p().pattern_entry.set_text("same");
  p().mode_combo.set_active(1);  // Replace: names unchanged until a find text
  EXPECT_EQ(p().mode_stack.get_visible_child_name(), "Replace");
  EXPECT_EQ(labels(), (std::vector<Shown>{bold("x.jpg"), bold("y.jpg")}));
  p().find_entry.set_text("x");
  p().replace_entry.set_text("y");
  // x.jpg wants y.jpg, which the checked row below keeps: the label shows
  // the name the batch will give.
  EXPECT_EQ(labels(), (std::vector<Shown>{conflict("y_1.jpg"), bold("y.jpg")}));
  EXPECT_EQ(status_text(), "1 name clashes; it gets a _1 suffix");
  p().mode_combo.set_active(0);
  EXPECT_EQ(p().mode_stack.get_visible_child_name(), "Pattern");
}

TEST_F(PreviewTest, NamesHeldOutsideTheBatchAndEqualNewNames) {
  add_row("image_001.jpg", false);
  add_row("a.jpg");
  add_row("b.jpg");
  add_row("image_003.jpg", false);  // below, still held
  w().update_preview();
  EXPECT_EQ(labels(), (std::vector<Shown>{bold("image_001.jpg"), taken("image_001_1.jpg"),
                                                 blue("image_002.jpg"), bold("image_003.jpg")}));
  EXPECT_EQ(status_text(), "1 name clashes; it gets a _1 suffix");
  w().on_cell_toggled("0");  // now in the batch: it gives its name up
  EXPECT_EQ(labels(), (std::vector<Shown>{bold("image_001.jpg"), blue("image_002.jpg"),
                                                 taken("image_003_1.jpg"), bold("image_003.jpg")}));
  p().folder_names = {"image_004.jpg"};  // a file that is not an image, say
  w().on_cell_toggled("3");
  EXPECT_EQ(labels(), (std::vector<Shown>{bold("image_001.jpg"), blue("image_002.jpg"),
                                                 blue("image_003.jpg"), taken("image_004_1.jpg")}));
  p().folder_names.clear();
  w().update_preview();
  EXPECT_EQ(status_text(), "");
  // Rows once listed, then not: an unchecked row's name is held all the same.
  p().folder_names = {"image_001.jpg", "image_002.jpg"};
  w().update_preview();
  p().folder_names.clear();
  w().on_cell_toggled("0");
  EXPECT_EQ(labels()[1], taken("image_001_1.jpg"));
  w().on_cell_toggled("0");
  // Two selected rows whose replacement gives one name: the later one is marked.
  p().photos.take_all();
  add_row("k.jpg");
  add_row("k.jpg");
  p().find_entry.set_text("k");
  p().replace_entry.set_text("z");
  p().mode_combo.set_active(1);
  EXPECT_EQ(labels(), (std::vector<Shown>{blue("z.jpg"), conflict("z_1.jpg")}));
}

TEST_F(PreviewTest, SpecialCharactersShowLiterally) {
  add_row("a&b<c>'d\".jpg", false, "x & y");
  w().update_preview();
  const std::string m = markups()[0];
  EXPECT_TRUE(pango_parse_markup(m.c_str(), -1, 0, nullptr, nullptr, nullptr, nullptr)) << m;
  char* text = nullptr;
  ASSERT_TRUE(pango_parse_markup(m.c_str(), -1, 0, nullptr, &text, nullptr, nullptr));
  EXPECT_EQ(std::string(text), "a&b<c>'d\".jpg\nx & y");
  g_free(text);
}

TEST_F(PreviewTest, NonUtf8NameIsShownReadably) {
  add_row("caf\xe9.jpg", false);
  add_row("caf\xe9.jpg");
  w().update_preview();
  for (const std::string& m : markups()) {
    char* text = nullptr;
    ASSERT_TRUE(pango_parse_markup(m.c_str(), -1, 0, nullptr, &text, nullptr, nullptr)) << m;
    EXPECT_EQ(std::string(text).rfind("caf", 0) == 0 || std::string(text).rfind("image_", 0) == 0,
              true)
        << text;
    g_free(text);
  }
  EXPECT_NE(markups()[0].find("caf\xef\xbf\xbd.jpg"), std::string::npos);  // U+FFFD for the byte
}

TEST_F(PreviewTest, SelectionChangesRecomputeThePreview) {
  w().on_selection_change(true);  // on an empty store: nothing to change
  EXPECT_TRUE(rows().empty());
  add_row("a.jpg");
  add_row("b.jpg");
  w().update_preview();
  w().on_selection_change(false);
  EXPECT_EQ(labels(), (std::vector<Shown>{bold("a.jpg"), bold("b.jpg")}));
  for (const auto& r : rows()) EXPECT_FALSE(r.selected);
  w().on_cell_toggled("1");
  EXPECT_EQ(labels(), (std::vector<Shown>{bold("a.jpg"), blue("image_001.jpg")}));
  w().on_selection_change(true);
  EXPECT_EQ(labels(), (std::vector<Shown>{blue("image_001.jpg"), blue("image_002.jpg")}));

  // A path that names no row changes nothing and does not recompute.
  int relabelled = 0;
  p().photos.labels_changed.connect([&](std::size_t, std::size_t) { ++relabelled; });
  w().on_cell_toggled("7");
  w().on_cell_toggled("");
  w().on_cell_toggled("junk");
  EXPECT_EQ(relabelled, 0);
  for (const auto& r : rows()) EXPECT_TRUE(r.selected);
}

TEST_F(PreviewTest, RowDeletionRecomputes) {
  add_row("a.jpg");
  add_row("b.jpg");
  w().update_preview();
  p().photos.remove({0});
  EXPECT_EQ(labels(), (std::vector<Shown>{blue("image_001.jpg")}));
}

TEST_F(PreviewTest, RightPressFocusesThePhotoAndTheMenuNamesTheCheckedOnes) {
  add_row("a.jpg", false);
  add_row("b.jpg");
  add_row("c.jpg");
  w().update_preview();
  w().show_all();
  WAIT_FOR(p().grid.get_mapped());
  drain_main_loop();
  GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
  event->button.window = GDK_WINDOW(g_object_ref(p().grid.get_window()->gobj()));
  event->button.button = 3;
  const Box under = p().grid.item_rect(2);  // not the first: a focus in puts the cursor there
  event->button.x = under.x + under.width / 2;
  event->button.y = under.y + under.height / 2;
  event->button.time = GDK_CURRENT_TIME;
  gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  // Delivered to the widget, so the handler's place before the grid's own counts.
  EXPECT_TRUE(p().grid.event(event));
  WAIT_FOR(p().context_menu.get_visible());
  EXPECT_EQ(p().grid.get_cursor(), 2);     // the photo under the pointer is focused,
  EXPECT_EQ(p().grid.get_selected(), -1);  // and nothing else of it changes
  EXPECT_TRUE(row(2).selected);
  EXPECT_EQ(p().trash_item.get_label(), "Move 2 Checked Photos to Trash\u2026");
  EXPECT_EQ(p().open_with_item.get_label(), "Open 1st Checked Photo With\u2026");
  p().context_menu.popdown();
  event->button.button = 1;
  EXPECT_FALSE(w().on_grid_button_press(&event->button));
  gdk_event_free(event);
  // Shift+F10 or the Menu key brings it up too; with nothing checked its
  // entries on checked photos cannot be chosen.
  w().on_selection_change(false);
  gboolean handled = FALSE;
  g_signal_emit_by_name(static_cast<Gtk::Widget&>(p().grid).gobj(), "popup-menu", &handled);
  EXPECT_TRUE(handled);
  WAIT_FOR(p().context_menu.get_visible());
  EXPECT_EQ(p().trash_item.get_label(), "Move Checked Photos to Trash\u2026");
  EXPECT_FALSE(p().trash_item.get_sensitive());
  EXPECT_FALSE(p().open_with_item.get_sensitive());
  p().context_menu.popdown();
}

TEST_F(PreviewTest, AnItemIsDrawnWithItsRowsLabelCheckBoxAndThumbnail) {
  add_row("a&b.jpg");
  auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 120, 45);
  p().photos.set_thumbnail(0, pixbuf);
  w().update_preview();
  paint_row(0);
  // Drawn under the new name, the current one; read as one line.
  EXPECT_EQ(p().label_renderer.label_text(), "image_001.jpg\na&b.jpg\nFile Date | 1x1 | 0KB");
  EXPECT_EQ(p().thumbnails.text_for(p().photos[0]), "image_001.jpg, now a&b.jpg\nFile Date | 1x1 | 0KB");
  ASSERT_NE(p().label_renderer.attributes_for(false), nullptr);
  EXPECT_TRUE(p().check_renderer.get_active());
  EXPECT_EQ(p().thumbnail_renderer.property_pixbuf().get_value(), pixbuf);
  w().on_selection_change(false);  // the label changes and so does what is drawn
  paint_row(0);
  EXPECT_EQ(p().label_renderer.label_text(), "a&b.jpg\nFile Date | 1x1 | 0KB");
  EXPECT_FALSE(p().check_renderer.get_active());
  EXPECT_EQ(p().thumbnails.text_for(p().photos[0]), "a&b.jpg\nFile Date | 1x1 | 0KB");
  EXPECT_EQ(p().thumbnails.check_name_for(p().photos[0]), "Include a&b.jpg");
}

// What the grid itself shows, not the store behind it: labels and check
// boxes change with no work per row, and a grid that missed a change would
// draw the old one.
TEST_F(PreviewTest, TheGridShowsEveryRowAndTheLabelsItDraws) {
  TempDir dir;
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) write_image(dir / n);
  p().sort_combo.set_active(1);
  w().set_default_size(900, 700);
  w().show();
  load(dir.str());
  p().pattern_entry.set_text("zz_#");
  WAIT_FOR(p().grid.get_mapped() && p().grid.visible_range().last == 3);
  EXPECT_EQ(p().grid.visible_range(), (ItemRange{0, 3}));
  for (int i = 0; i < 3; ++i) {
    const Box box = p().grid.item_rect(i);
    EXPECT_EQ(p().grid.item_at(box.x + box.width / 2, box.y + box.height / 2), i);
    paint_row(i);
    EXPECT_EQ(p().label_renderer.label_text().substr(0, 9), "zz_" + std::to_string(i + 1) + ".jpg\n");
  }
  // The grid's own drawing goes through every row it shows: the last drawn is the third.
  draw_grid();
  EXPECT_EQ(p().label_renderer.label_text().substr(0, 9), "zz_3.jpg\n");
  const auto drawn_check = [&](int i) {
    paint_row(i);
    return p().check_renderer.get_active();
  };
  w().on_cell_toggled("1");
  EXPECT_TRUE(drawn_check(0));
  EXPECT_FALSE(drawn_check(1));
  w().on_selection_change(false);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(drawn_check(i)) << i;
  w().on_selection_change(true);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(drawn_check(i)) << i;
  draw_grid();
  EXPECT_TRUE(p().check_renderer.get_active());
}

TEST_F(PreviewTest, TheGridFillsTheWindowAtEveryZoom) {
  TempDir dir;
  for (int i = 0; i < 12; ++i) write_jpeg(dir / ("p" + std::to_string(10 + i) + ".jpg"), {.width = 300, .height = 200});
  write_jpeg(dir / "tall.jpg", {.width = 200, .height = 400});
  p().sort_combo.set_active(1);
  w().set_default_size(1280, 850);
  w().show();
  load(dir.str());
  const auto columns = [&] {
    int in_first_row = 0;
    while (in_first_row < 13 && p().grid.item_rect(in_first_row).y == p().grid.item_rect(0).y) ++in_first_row;
    return in_first_row;
  };
  for (int zoom : {60, 220, 600}) {
    SCOPED_TRACE(zoom);
    p().zoom_scale.set_value(zoom);
    WAIT_FOR(load_finished());
    drain_main_loop();
    const int width = p().grid.get_allocated_width();
    const GridMetrics& m = p().thumbnails.metrics();
    const GridLayout expected = grid_layout(width, zoom, m);
    run_until([&] { return columns() == expected.columns; }, std::chrono::seconds(2));
    ASSERT_EQ(columns(), expected.columns) << "width " << width << " item " << grid_item_width() << " want " << expected.item_width;
    EXPECT_GE(expected.columns, zoom == 600 ? 1 : 4);
    // The columns fill the width: less than one column's share is left.
    const int used = 2 * m.margin + expected.columns * (grid_item_width() + 2 * m.item_padding) +
                     (expected.columns - 1) * m.column_spacing;
    EXPECT_LE(used, width);
    EXPECT_GT(used, width - expected.columns - 1);
    // A portrait thumbnail fits the zoom's square box.
    const RowView tall = row(12);
    EXPECT_EQ(tall.filename, "tall.jpg");
    EXPECT_EQ(tall.thumb_height, zoom);
    EXPECT_EQ(tall.thumb_width, zoom / 2);
  }
}

TEST_F(PreviewTest, LongNamesAreEllipsizedInTheMiddleAndWholeInTheTooltip) {
  add_row("IMG_0042 - Panorama of the Amalfi Coast at dusk from Ravello.jpg");
  w().update_preview();
  EXPECT_EQ(p().label_renderer.property_ellipsize().get_value(), Pango::ELLIPSIZE_MIDDLE);
  EXPECT_EQ(p().thumbnails.tooltip_for(p().photos[0]),
            "IMG_0042 - Panorama of the Amalfi Coast at dusk from Ravello.jpg\n\u2192 image_001.jpg");
  w().on_selection_change(false);
  EXPECT_EQ(p().thumbnails.tooltip_for(p().photos[0]),
            "IMG_0042 - Panorama of the Amalfi Coast at dusk from Ravello.jpg");
}

TEST_F(PreviewTest, ATooltipAndAssistiveTechnologyReadTheLabelOfTheirOwnRow) {
  for (int n = 0; n < 40; ++n) add_row("img_" + std::to_string(n) + ".jpg");
  const auto tooltip = [&](int n) { return p().thumbnails.tooltip_for(p().photos[static_cast<std::size_t>(n)]); };
  const auto read = [&](int n) { return p().thumbnails.text_for(p().photos[static_cast<std::size_t>(n)]).substr(0, 13); };
  w().update_preview();
  EXPECT_EQ(tooltip(30), "img_30.jpg\n\u2192 image_031.jpg");
  EXPECT_EQ(read(20), "image_021.jpg");
  // A row a load adds has no label until its preview: the tooltip has its
  // name alone, as the screen shows no label.
  add_row("new.jpg");
  EXPECT_EQ(tooltip(40), "new.jpg");
  EXPECT_EQ(read(40), "");
  w().update_preview();
  EXPECT_EQ(tooltip(40), "new.jpg\n\u2192 image_041.jpg");
  EXPECT_EQ(read(40), "image_041.jpg");
}

TEST_F(PreviewTest, ASelectedThumbnailsLabelTakesTheSelectionsColour) {
  add_row("a.jpg");
  w().update_preview();
  paint_row(0);
  const auto coloured = [&](bool selected) {
    PangoAttrIterator* it = pango_attr_list_get_iterator(p().label_renderer.attributes_for(selected));
    bool found = false;
    do found = found || pango_attr_iterator_get(it, PANGO_ATTR_FOREGROUND);
    while (pango_attr_iterator_next(it));
    pango_attr_iterator_destroy(it);
    return found;
  };
  ASSERT_NE(p().label_renderer.attributes_for(false), nullptr);
  EXPECT_TRUE(coloured(false));  // the blue of a new name
  // Drawn selected, the label has no colour of its own and takes the
  // selection's text colour, which the theme sets apart from its background.
  EXPECT_FALSE(coloured(true));
  auto style = p().grid.get_style_context();
  style->context_save();
  style->set_state(Gtk::STATE_FLAG_SELECTED);
  const Gdk::RGBA text = style->get_color(Gtk::STATE_FLAG_SELECTED);
  GdkRGBA background{};
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_style_context_get_background_color(style->gobj(), GTK_STATE_FLAG_SELECTED, &background);
  G_GNUC_END_IGNORE_DEPRECATIONS
  style->context_restore();
  const auto luminance = [](double r, double g, double b) { return 0.2126 * r + 0.7152 * g + 0.0722 * b; };
  EXPECT_GT(std::abs(luminance(text.get_red(), text.get_green(), text.get_blue()) -
                     luminance(background.red, background.green, background.blue)),
            0.3);
}

TEST_F(PreviewTest, ADragUnderASortedOrderSwitchesToManualKeepingTheRows) {
  for (const char* n : {"c.jpg", "a.jpg", "b.jpg", "d.jpg"}) add_row(n);
  p().sort_combo.set_active(1);  // Name
  EXPECT_EQ(filenames(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
  w().on_grid_drag_begin();
  EXPECT_EQ(p().sort_combo.get_active_row_number(), 0);
  EXPECT_EQ(filenames(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
  // The drop then moves the row, and the labels follow.
  w().on_photo_dropped(3, 0);
  EXPECT_EQ(filenames(), (std::vector<std::string>{"d.jpg", "a.jpg", "b.jpg", "c.jpg"}));
  EXPECT_EQ(labels()[0], blue("image_001.jpg"));
}
