#include <stdlib.h>
#include <time.h>

#include <clocale>

#include <gtest/gtest.h>
#include <gtkmm/main.h>

int main(int argc, char** argv) {
  // Dates and collation must not depend on the machine.
  setenv("TZ", "UTC", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  tzset();
  std::setlocale(LC_ALL, "");
  // Wrappers only: these tests need no display.
  Gtk::Main::init_gtkmm_internals();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
