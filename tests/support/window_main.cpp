/*
 * Runs the tests that need real windows: fixes the environment first, then starts GTK, which reads
 * it, and deletes the test folder after the run. Without a display it returns 1 before any test.
 */
#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include "support/desktop_env.h"
#include "support/test_process.h"

int main(int argc, char** argv) {
  prepare_test_process();
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  set_up_desktop_env();
  ::testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "window_tests need a display: run them through scripts/test\n");
    return 1;
  }
  Gtk::Main::init_gtkmm_internals();
  const int result = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(test_root(), ec);
  return result;
}
