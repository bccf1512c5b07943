/*
 * Checks the window as it stands right after construction, then the frame renderer on its own. The
 * ConstructionTest cases go through the fixture: w() gives the window, p() its controls and data,
 * and no folder is loaded in them, so what they read are the defaults. The FrameRenderer cases
 * need no fixture: draw_cell paints one cell onto an image in memory, and pixel_at reads single
 * colours back to compare with the expected frame or thumbnail.
 */
#include <cairomm/context.h>
#include <cairomm/surface.h>

#include "support/x11_class.h"

#include "window/window_fixture.h"

using ConstructionTest = WindowTest;

TEST_F(ConstructionTest, InitialStateOfEveryControl) {
  EXPECT_EQ(w().get_title(), "Quillmark");
  int width = 0, height = 0;
  w().get_default_size(width, height);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 850);
  EXPECT_EQ(p().sort_combo.get_active_row_number(), 0);
  EXPECT_EQ(p().sort_combo.get_active_text(), "Manual (Drag & Drop)");
  // Reads column 0 of the combo's model from top to bottom, so the comparisons below pin the order
  // of the rows as well as their texts. Other tests pick a sort or mode by row number, so a row
  // moved here would change what they select.
  auto rows_of = [](Gtk::ComboBoxText& combo) {
    std::vector<std::string> out;
    for (const auto& row : combo.get_model()->children()) {
      Glib::ustring text;
      row.get_value(0, text);
      out.push_back(text);
    }
    return out;
  };
  EXPECT_EQ(rows_of(p().sort_combo), (std::vector<std::string>{"Manual (Drag & Drop)", "Name",
                                                               "Oldest (EXIF/File)", "Newest (EXIF/File)"}));
  EXPECT_EQ(rows_of(p().mode_combo), (std::vector<std::string>{"Sequential", "Replace"}));
  EXPECT_EQ(p().mode_combo.get_active_row_number(), 0);
  EXPECT_EQ(p().mode_stack.get_visible_child_name(), "Pattern");
  EXPECT_EQ(p().pattern_entry.get_text(), "image_###");
  EXPECT_EQ(p().find_entry.get_placeholder_text(), "Find string");
  EXPECT_EQ(p().replace_entry.get_placeholder_text(), "Replacement string");
  EXPECT_EQ(p().start_number_spin.get_value_as_int(), 1);
  EXPECT_EQ(p().start_adjustment->get_lower(), 0);
  EXPECT_EQ(p().start_adjustment->get_upper(), 100000);
  EXPECT_EQ(p().start_adjustment->get_step_increment(), 1);
  EXPECT_EQ(p().start_adjustment->get_page_increment(), 10);
  EXPECT_EQ(p().zoom_scale.get_value(), 220);
  EXPECT_EQ(p().zoom_adjustment->get_lower(), 60);
  EXPECT_EQ(p().zoom_adjustment->get_upper(), 600);
  EXPECT_EQ(p().zoom_adjustment->get_step_increment(), 10);
  EXPECT_EQ(p().zoom_adjustment->get_page_increment(), 50);
  EXPECT_FALSE(p().zoom_scale.get_draw_value());
  // The item width must follow from the starting zoom of 220, although no zoom change has been
  // made yet.
  EXPECT_EQ(grid_item_width(), item_width_for(220));
  EXPECT_EQ(p().thumbnails.metrics().cell_spacing, 20);
  EXPECT_EQ(p().open_folder_button.get_label(), "Open Folder");
  EXPECT_EQ(p().apply_button.get_label(), "Apply New Names");
  EXPECT_TRUE(p().apply_button.get_style_context()->has_class("suggested-action"));
  EXPECT_EQ(p().undo_button.get_label(), "Undo");
  EXPECT_FALSE(p().undo_button.get_sensitive());
  EXPECT_TRUE(p().open_folder_button.get_sensitive());
  EXPECT_TRUE(p().apply_button.get_visible());
  EXPECT_FALSE(p().progress_bar.get_visible());
  EXPECT_TRUE(p().status_bar.get_visible());
  EXPECT_TRUE(p().grid.get_visible());

  std::vector<std::string> menu;
  for (auto* item : p().context_menu.get_children()) {
    // A separator is a Gtk::MenuItem too, so this cast succeeds for it; the second cast tells it
    // apart and records it as "-". The assertion ends the test before a null mi could be used.
    auto* mi = dynamic_cast<Gtk::MenuItem*>(item);
    ASSERT_NE(mi, nullptr);
    menu.push_back(dynamic_cast<Gtk::SeparatorMenuItem*>(item) ? "-" : mi->get_label());
    EXPECT_TRUE(item->get_visible());
  }
  EXPECT_EQ(menu, (std::vector<std::string>{"Select All", "Select None", "-", "Open With\u2026",
                                            "Open Terminal Here", "-", "Restore Camera Names",
                                            "Move Checked Photos to Trash\u2026"}));
  EXPECT_EQ(p().context_menu.get_attach_widget(), &p().grid);
}

TEST_F(ConstructionTest, EveryControlFitsAWindowOf800By600) { expect_every_control_inside(800, 600); }

TEST_F(ConstructionTest, WindowManagerClass) {
  w().show();
  // The GdkWindow exists only once the widget is realized, and the class hint is read from it, so
  // the window must be shown first.
  WAIT_FOR(w().get_window());
  drain_main_loop();
  // The class hint is what the window manager and the desktop's launcher see.
  std::string name, klass;
  ASSERT_TRUE(wm_class_of(w().get_window()->gobj(), name, klass));
  EXPECT_EQ(name, "quillmark");
  EXPECT_EQ(klass, "quillmark");
}

// In GTK, setting a combo's active row or a spin button's value emits a change signal, so a
// handler connected before the defaults are set could run during construction. The checks look for
// what such a run would leave behind.
TEST_F(ConstructionTest, RunsNoHandler) {
  // Each handler leaves a mark: a row, a status message, a thread.
  EXPECT_TRUE(p().photos.empty());
  EXPECT_EQ(p().photos.structure(), 0u);
  EXPECT_EQ(status_text(), "");
  EXPECT_FALSE(p().loader.active());
  EXPECT_TRUE(p().current_folder.empty());
  EXPECT_TRUE(p().undo_stack.empty());
  EXPECT_EQ(p().items_total, 0);
}

TEST_F(ConstructionTest, ClosingWithoutAFolderReturnsAtOnce) {
  w().show();
  drain_main_loop();
  const auto start = std::chrono::steady_clock::now();
  // Destroys the window inside the timed span, so a destructor that waited too long on unfinished
  // work would break the two-second limit. The steady clock keeps changes of the system time out
  // of the measurement.
  window.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

namespace {

struct Pixel {
  double r, g, b;
};

// Reads straight from the surface's memory, so pending drawing is flushed first. A row starts at y
// times the stride and a pixel takes 4 bytes: with a stride of 320, pixel (11, 30) begins at byte
// 9644. The coordinates are not checked and must lie inside the surface.
Pixel pixel_at(const Cairo::RefPtr<Cairo::ImageSurface>& s, int x, int y) {
  s->flush();
  const unsigned char* p = s->get_data() + y * s->get_stride() + x * 4;
  return {p[2] / 255.0, p[1] / 255.0, p[0] / 255.0};  // ARGB32, little-endian
}

// Draws one cell with the frame renderer over a widget of the given background.
Cairo::RefPtr<Cairo::ImageSurface> draw_cell(const std::string& css_background,
                                             Glib::RefPtr<Gdk::Pixbuf> pixbuf = {}) {
  Gtk::IconView view;
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data("* { background-color: " + css_background + "; }");
  // User priority outranks the theme, so the background under test wins whatever theme is active.
  view.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_USER);
  CellRendererFrame renderer;
  if (pixbuf) renderer.property_pixbuf() = pixbuf;
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 80, 80);
  auto cr = Cairo::Context::create(surface);
  // White under the cell makes a pixel the renderer left alone read as 1.0, whatever the CSS
  // background is.
  cr->set_source_rgb(1, 1, 1);
  cr->paint();
  // The cell covers pixels 10 to 49 both ways, which leaves a margin where stray drawing would
  // show.
  const Gdk::Rectangle cell(10, 10, 40, 40);
  renderer.render(cr, view, cell, cell, Gtk::CellRendererState(0));
  return surface;
}

}  // namespace

// Of these backgrounds white alone gets the darker grey. Mid grey at 50% and a fully transparent
// black both take the light one, so a change to the threshold or to the handling of alpha can flip
// a case.
TEST(FrameRenderer, GreyChosenAgainstTheBackground) {
  struct Case { const char* css; double grey; } cases[] = {
      {"white", 0.5}, {"black", 0.8}, {"rgba(0,0,0,0)", 0.8}, {"rgb(50%,50%,50%)", 0.8}};
  for (const auto& c : cases) {
    auto s = draw_cell(c.css);
    // The 2-pixel line centred 2 pixels inside covers the band 1 to 3 inside.
    for (int d : {1, 2}) {
      Pixel p = pixel_at(s, 10 + d, 30);
      EXPECT_NEAR(p.r, c.grey, 0.01) << c.css << " at " << d;
      EXPECT_NEAR(p.g, c.grey, 0.01) << c.css;
      EXPECT_NEAR(p.b, c.grey, 0.01) << c.css;
      Pixel top = pixel_at(s, 30, 10 + d);
      EXPECT_NEAR(top.r, c.grey, 0.01) << c.css;
    }
    // Offsets 0 and 3 are the pixels on either side of the line, so a line that is shifted,
    // thicker or blurred fails here.
    for (int d : {0, 3, 5}) EXPECT_NEAR(pixel_at(s, 10 + d, 30).r, 1.0, 0.01) << c.css << " at " << d;
    EXPECT_NEAR(pixel_at(s, 9, 30).r, 1.0, 0.01);
  }
}

// A 40-pixel cell less 10 on each side leaves exactly 20, so the 20x20 image fits unscaled and
// covers pixels 20 to 39. Red and white both have full red, so it is green that tells them apart:
// 0 on the thumbnail, 1 beside it.
TEST(FrameRenderer, ThumbnailKeepsTenPixelsFree) {
  auto red = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 20, 20);
  red->fill(0xff0000ff);
  auto s = draw_cell("white", red);
  Pixel inside = pixel_at(s, 20, 20);  // cell at 10 + 10 of free space
  EXPECT_NEAR(inside.r, 1.0, 0.01);
  EXPECT_NEAR(inside.g, 0.0, 0.01);
  Pixel corner = pixel_at(s, 39, 39);
  EXPECT_NEAR(corner.g, 0.0, 0.01);
  EXPECT_NEAR(pixel_at(s, 19, 25).g, 1.0, 0.01);  // just outside the thumbnail
  EXPECT_NEAR(pixel_at(s, 40, 25).g, 1.0, 0.01);
}
