/*
 * Sends key presses through a mapped window and checks who acts on each one: the focused text
 * field, the photo grid or the window's own shortcuts. Each test starts from the same two photos
 * with the focus in the pattern field, and moves the focus itself when it needs another widget.
 * Results are read from the files on disk, the status text, the row markup and the arguments
 * recorded for the viewer and the terminal. Renames, undos and reloads must finish before the next
 * key is sent.
 */
#include <filesystem>

#include "support/desktop_env.h"
#include "window/window_fixture.h"

namespace {

// Delivers a key press to the window as the display would.
bool press(RenamerWindow& window, unsigned keyval, unsigned state = 0) { return send_key(window, keyval, state); }

}  // namespace

class KeysTest : public WindowTest {
protected:
  // Sorting by name fixes a.jpg as row 0 and b.jpg as row 1, which the tests below rely on.
  void SetUp() override {
    WindowTest::SetUp();
    for (const char* n : {"a.jpg", "b.jpg"}) write_image(dir / n);
    p().sort_combo.set_active(1);
    load(dir.str());
    w().show();
    WAIT_FOR(w().get_mapped());
    p().pattern_entry.grab_focus();
    // Taking the focus selects an entry's whole text by default; setting the position drops that
    // selection, so a key edits one character, not the entire pattern.
    p().pattern_entry.set_position(0);
    drain_main_loop();
    // Tests wait for these records to become non-empty, so entries left from before would end the
    // wait too early.
    clear_recorded("terminal");
    clear_recorded("viewer");
  }
  TempDir dir;
};

TEST_F(KeysTest, ReturnInThePatternFieldRenames) {
  bool activated = false;
  p().pattern_entry.signal_activate().connect([&] { activated = true; });
  EXPECT_TRUE(press(w(), GDK_KEY_Return));
  EXPECT_FALSE(activated);  // the field never got the key
  wait_for_work();
  EXPECT_EQ(status_text(), "Rename Finished.");
  EXPECT_TRUE(std::filesystem::exists(dir / "image_001.jpg"));
  WAIT_FOR(load_finished());
  // Undo brings a.jpg back, so image_001.jpg can exist again below only if Control+Return ran a
  // batch of its own.
  EXPECT_TRUE(press(w(), GDK_KEY_z, GDK_CONTROL_MASK));
  wait_for_work();
  EXPECT_TRUE(std::filesystem::exists(dir / "a.jpg"));
  WAIT_FOR(load_finished());
  EXPECT_TRUE(press(w(), GDK_KEY_Return, GDK_CONTROL_MASK));  // Control+Return renames too
  wait_for_work();
  EXPECT_TRUE(std::filesystem::exists(dir / "image_001.jpg"));
  WAIT_FOR(load_finished());
}

TEST_F(KeysTest, ReturnOnAThumbnailOpensItAndRenamesNothing) {
  p().grid.grab_focus();
  // The cursor is on the second photo, so the exact argument list shows that the cursor's photo
  // opens, not the first one and not both.
  p().grid.set_cursor(1);
  drain_main_loop();
  EXPECT_TRUE(press(w(), GDK_KEY_Return));
  WAIT_FOR(!recorded_args("viewer").empty());
  EXPECT_EQ(recorded_args("viewer"), (std::vector<std::string>{dir / "b.jpg"}));
  EXPECT_TRUE(std::filesystem::exists(dir / "a.jpg"));
  EXPECT_TRUE(std::filesystem::exists(dir / "b.jpg"));
  EXPECT_EQ(status_text(), "2 photos");
  EXPECT_TRUE(p().undo_stack.empty());
}

TEST_F(KeysTest, KeypadEnterPassesOn) {
  bool activated = false;
  p().pattern_entry.signal_activate().connect([&] { activated = true; });
  press(w(), GDK_KEY_KP_Enter);
  EXPECT_TRUE(activated);
  EXPECT_EQ(status_text(), "2 photos");  // what the load said: no batch ran
}

TEST_F(KeysTest, DeleteEditsTextFieldsAndTrashesOnlyFromTheGrid) {
  p().mode_combo.set_active(1);  // the find and replacement fields show
  p().find_entry.set_text("ab");
  p().replace_entry.set_text("cd");
  p().mode_combo.set_active(0);
  // A null edited means the key belongs to no text field; after is then not read.
  struct Case {
    const char* where;
    Gtk::Widget* focus;
    int mode;
    unsigned key, state;
    bool asks;             // the trash question comes
    Gtk::Entry* edited;    // the field whose text the key changed
    const char* after;
  } cases[] = {
      {"pattern, Delete", &p().pattern_entry, 0, GDK_KEY_Delete, 0, false, &p().pattern_entry, "mage_###"},
      {"pattern, Control+Delete", &p().pattern_entry, 0, GDK_KEY_Delete, GDK_CONTROL_MASK, false, &p().pattern_entry, ""},
      {"pattern, BackSpace", &p().pattern_entry, 0, GDK_KEY_BackSpace, 0, false, &p().pattern_entry, "image_##"},
      {"start number, Delete", &p().start_number_spin, 0, GDK_KEY_Delete, 0, false, &p().start_number_spin, ""},
      {"find, Delete", &p().find_entry, 1, GDK_KEY_Delete, 0, false, &p().find_entry, "b"},
      {"replacement, Shift+Delete", &p().replace_entry, 1, GDK_KEY_Delete, GDK_SHIFT_MASK, false, &p().replace_entry, ""},
      {"grid, Delete", &p().grid, 0, GDK_KEY_Delete, 0, true, nullptr, nullptr},
      {"grid, Control+Delete", &p().grid, 0, GDK_KEY_Delete, GDK_CONTROL_MASK, true, nullptr, nullptr},
      {"Undo button, Delete", &p().undo_button, 0, GDK_KEY_Delete, 0, true, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const std::string pattern = p().pattern_entry.get_text();
    p().mode_combo.set_active(c.mode);
    // The history is empty here, and an insensitive button could not take the focus its case
    // needs.
    p().undo_button.set_sensitive(true);
    c.focus->set_can_focus(true);
    c.focus->grab_focus();
    // With a modifier the whole text is selected first, as after Control+A.
    if (c.edited && c.state) c.edited->select_region(0, -1);
    // Must follow grab_focus, which may select the text. Delete works from the start, image_### to
    // mage_###; BackSpace from the end (-1), image_### to image_##.
    if (c.edited && !c.state) c.edited->set_position(c.key == GDK_KEY_BackSpace ? -1 : 0);
    // After the last case's question the window gets the focus back when
    // the window manager gives it.
    ASSERT_TRUE(run_until([&] { return c.focus->has_focus(); })) << c.where;
    const std::string before = c.edited ? c.edited->get_text().raw() : "";
    // In place before the key is pressed, and answers No, so both photos are still there for the
    // next case.
    DialogResponder no([](GtkWidget* d) { gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_NO); });
    press(w(), c.key, c.state);
    drain_main_loop();
    EXPECT_EQ(no.times(), c.asks ? 1 : 0) << c.where;
    if (c.edited) {
      EXPECT_EQ(c.edited->get_text(), c.after) << c.where << " (was " << before << ")";
    }
    EXPECT_EQ(rows().size(), 2u) << c.where;
    // Catches a key that also reached the pattern field while another widget had the focus.
    if (c.edited != &p().pattern_entry) {
      EXPECT_EQ(p().pattern_entry.get_text(), pattern) << c.where;
    }
    // Each expected text assumes the starting one, so the edit is taken back before the next case.
    if (c.edited) c.edited->set_text(before);
  }
}

TEST_F(KeysTest, SpaceTicksTheFocusedThumbnailAndThePreviewFollows) {
  p().grid.grab_focus();
  p().grid.set_cursor(1);
  drain_main_loop();
  ASSERT_TRUE(p().grid.has_focus());
  // Loaded photos start ticked, so the first press unticks b.jpg, whose label falls back to its
  // own name. The second ticks it again, and as the second ticked photo it gets image_002.jpg.
  EXPECT_TRUE(press(w(), GDK_KEY_space));
  ASSERT_EQ(rows().size(), 2u);
  EXPECT_TRUE(row(0).selected);
  EXPECT_FALSE(row(1).selected);
  EXPECT_NE(row(1).markup.find(">b.jpg<"), std::string::npos) << row(1).markup;
  EXPECT_TRUE(press(w(), GDK_KEY_space));
  EXPECT_TRUE(row(1).selected);
  EXPECT_NE(row(1).markup.find(">image_002.jpg<"), std::string::npos) << row(1).markup;
  p().pattern_entry.grab_focus();
  drain_main_loop();
  press(w(), GDK_KEY_space);  // a blank in the field, no tick
  EXPECT_TRUE(row(1).selected);
}

TEST_F(KeysTest, ControlLetters) {
  {
    DialogResponder cancel([](GtkWidget* d) {
      EXPECT_TRUE(GTK_IS_FILE_CHOOSER_DIALOG(d));
      gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL);
    });
    EXPECT_TRUE(press(w(), GDK_KEY_o, GDK_CONTROL_MASK));
    // Counted with no draining in between: the dialog has been shown and answered by the time the
    // key press returns.
    EXPECT_EQ(cancel.times(), 1);
  }
  {
    DialogResponder cancel([](GtkWidget* d) {
      EXPECT_TRUE(GTK_IS_APP_CHOOSER_DIALOG(d));
      gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL);
    });
    EXPECT_TRUE(press(w(), GDK_KEY_e, GDK_CONTROL_MASK));
    EXPECT_EQ(cancel.times(), 1);
  }
  EXPECT_TRUE(press(w(), GDK_KEY_t, GDK_CONTROL_MASK));
  WAIT_FOR(!recorded_args("terminal").empty());
  EXPECT_TRUE(press(w(), GDK_KEY_z, GDK_CONTROL_MASK));  // empty history: nothing
  {
    DialogResponder any([](GtkWidget* d) { gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL); });
    // The handler is called directly first, to see that it declines the key itself; press then
    // sends the same key through the window. With Shift held the key value is the capital O.
    GdkEventKey shifted{};
    shifted.type = GDK_KEY_PRESS;
    shifted.keyval = GDK_KEY_O;
    shifted.state = GDK_CONTROL_MASK | GDK_SHIFT_MASK;
    EXPECT_FALSE(w().on_window_key_press(&shifted));
    press(w(), GDK_KEY_O, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    // Gives a dialog opened from the main loop the chance to appear before its absence is checked.
    drain_main_loop();
    EXPECT_FALSE(any.seen());
  }
}
