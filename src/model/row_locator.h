#pragma once

#include <string>
#include <unordered_map>

#include <gtkmm/liststore.h>

// Finds the row of an image by its path without scanning the store for
// every lookup: positions are remembered and checked, and relearnt in one
// pass only when rows have moved.
class RowLocator {
public:
  void invalidate() { built = false; }

  // The row whose path column holds path; an empty iterator when none does.
  Gtk::TreeIter find(const Glib::RefPtr<Gtk::ListStore>& store,
                     const Gtk::TreeModelColumn<std::string>& path_column, const std::string& path);

private:
  void rebuild(const Glib::RefPtr<Gtk::ListStore>& store,
               const Gtk::TreeModelColumn<std::string>& path_column);

  std::unordered_map<std::string, int> positions;
  bool built = false;
};
