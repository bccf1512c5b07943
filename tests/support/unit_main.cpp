#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <clocale>
#include <cstdint>

#include <gtest/gtest.h>
#include <gtkmm/main.h>

int main(int argc, char** argv) {
  // Dates and collation must not depend on the machine.
  setenv("TZ", "UTC", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  tzset();
  // A decode that ignored its memory bound fails here instead of making the
  // kernel end the whole machine's work.
  struct rlimit limit {std::uint64_t{8} << 30, std::uint64_t{8} << 30};
  setrlimit(RLIMIT_AS, &limit);
  std::setlocale(LC_ALL, "");
  // Wrappers only: these tests need no display.
  Gtk::Main::init_gtkmm_internals();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
