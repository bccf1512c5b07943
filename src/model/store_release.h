#pragma once

#include <vector>

#include <gtkmm/liststore.h>

// Lets go of the stores a new folder replaced, a slice of rows at a time
// while the window is idle: a store of 20,000 rows freed at once held the
// window for 50 ms. Nothing shows such a store any more.
class StoreRelease {
public:
  StoreRelease() = default;
  ~StoreRelease();
  StoreRelease(const StoreRelease&) = delete;
  StoreRelease& operator=(const StoreRelease&) = delete;

  void add(Glib::RefPtr<Gtk::ListStore> store);
  bool empty() const { return stores.empty(); }

  // Rows freed in one slice: a few milliseconds.
  static constexpr int rows_per_slice = 1000;

private:
  bool on_idle();

  std::vector<Glib::RefPtr<Gtk::ListStore>> stores;
  sigc::connection idle;
};
