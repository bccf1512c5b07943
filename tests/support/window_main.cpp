#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include "support/desktop_env.h"

int main(int argc, char** argv) {
  setenv("TZ", "UTC", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  tzset();
  // A decode that ignored its memory bound fails here instead of making the
  // kernel end the whole machine's work.
  struct rlimit limit {std::uint64_t{8} << 30, std::uint64_t{8} << 30};
  setrlimit(RLIMIT_AS, &limit);
  std::setlocale(LC_ALL, "");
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
