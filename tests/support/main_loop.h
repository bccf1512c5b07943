#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

// Runs the GTK main loop until condition holds or the timeout passes;
// never a fixed sleep.
bool run_until(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Lets every pending event and idle handler run.
void drain_main_loop();

// Calls answer(dialog) on the next dialog that opens (from a nested main
// loop such as Gtk::Dialog::run), once it is mapped.
class DialogResponder {
public:
  explicit DialogResponder(std::function<void(GtkWidget*)> answer);
  ~DialogResponder();
  bool seen() const { return count > 0; }
  int times() const { return count; }

private:
  static gboolean poll(gpointer self);
  std::function<void(GtkWidget*)> answer;
  guint source = 0;
  int count = 0;
  GList* known = nullptr;
};

#define WAIT_FOR(condition)                                                 \
  ASSERT_TRUE(run_until([&] { return static_cast<bool>(condition); }))      \
      << "timed out waiting for: " #condition
