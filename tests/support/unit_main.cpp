#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "support/test_process.h"

int main(int argc, char** argv) {
  prepare_test_process();
  // The desktop's thumbnail cache of these tests is their own.
  char cache[] = "/var/tmp/quillmark-unit-cache-XXXXXX";
  if (!mkdtemp(cache)) throw std::runtime_error("mkdtemp failed");
  setenv("XDG_CACHE_HOME", cache, 1);
  // Wrappers only: these tests need no display.
  Gtk::Main::init_gtkmm_internals();
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(cache, ec);
  return result;
}
