#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include "support/test_process.h"

int main(int argc, char** argv) {
  prepare_test_process();
  // Wrappers only: these tests need no display.
  Gtk::Main::init_gtkmm_internals();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
