#include <filesystem>

#include "support/desktop_env.h"
#include "window/window_fixture.h"

namespace {

// Delivers a key press to the window as the display would.
bool press(RenamerWindow& window, unsigned keyval, unsigned state = 0) {
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  event->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  event->key.state = state;
  GdkKeymapKey* keys = nullptr;
  int n = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval,
                                        &keys, &n) && n > 0)
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  g_free(keys);
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  const bool handled = window.event(event);
  gdk_event_free(event);
  return handled;
}

}  // namespace

class KeysTest : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    for (const char* n : {"a.jpg", "b.jpg"}) write_image(dir / n);
    w().sort_combo.set_active(1);
    load(dir.str());
    w().show();
    WAIT_FOR(w().get_mapped());
    w().pattern_entry.grab_focus();
    w().pattern_entry.set_position(0);
    drain_main_loop();
    clear_recorded("terminal");
  }
  TempDir dir;
};

TEST_F(KeysTest, ReturnInThePatternFieldRenames) {
  bool activated = false;
  w().pattern_entry.signal_activate().connect([&] { activated = true; });
  EXPECT_TRUE(press(w(), GDK_KEY_Return));
  EXPECT_FALSE(activated);  // the field never got the key
  EXPECT_EQ(status_text(), "Rename Finished.");
  EXPECT_TRUE(std::filesystem::exists(dir / "image_001.jpg"));
  WAIT_FOR(load_finished());
  EXPECT_TRUE(press(w(), GDK_KEY_z, GDK_CONTROL_MASK));
  EXPECT_TRUE(std::filesystem::exists(dir / "a.jpg"));
  WAIT_FOR(load_finished());
  EXPECT_TRUE(press(w(), GDK_KEY_Return, GDK_CONTROL_MASK));  // Control+Return renames too
  EXPECT_TRUE(std::filesystem::exists(dir / "image_001.jpg"));
  WAIT_FOR(load_finished());
}

TEST_F(KeysTest, KeypadEnterPassesOn) {
  bool activated = false;
  w().pattern_entry.signal_activate().connect([&] { activated = true; });
  press(w(), GDK_KEY_KP_Enter);
  EXPECT_TRUE(activated);
  EXPECT_EQ(status_text(), "");
}

TEST_F(KeysTest, DeleteAsksTheTrashQuestionInsteadOfDeletingACharacter) {
  for (unsigned state : {0u, unsigned(GDK_CONTROL_MASK)}) {
    DialogResponder no([](GtkWidget* d) { gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_NO); });
    EXPECT_TRUE(press(w(), GDK_KEY_Delete, state));
    EXPECT_EQ(no.times(), 1);
    EXPECT_EQ(w().pattern_entry.get_text(), "image_###");
  }
}

TEST_F(KeysTest, ControlLetters) {
  {
    DialogResponder cancel([](GtkWidget* d) {
      EXPECT_TRUE(GTK_IS_FILE_CHOOSER_DIALOG(d));
      gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL);
    });
    EXPECT_TRUE(press(w(), GDK_KEY_o, GDK_CONTROL_MASK));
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
    GdkEventKey shifted{};
    shifted.type = GDK_KEY_PRESS;
    shifted.keyval = GDK_KEY_O;
    shifted.state = GDK_CONTROL_MASK | GDK_SHIFT_MASK;
    EXPECT_FALSE(w().on_window_key_press(&shifted));
    press(w(), GDK_KEY_O, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    drain_main_loop();
    EXPECT_FALSE(any.seen());
  }
}
