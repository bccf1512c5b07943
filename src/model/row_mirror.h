#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "model/row_order.h"
#include "names/name_set.h"

// The rows' file names, check boxes and sort keys, in the store's order,
// kept in step by the store's own signals: a preview or a sort of
// thousands of rows reads them here without a GtkTreeModel call per row.
class RowMirror {
public:
  // What a preview reads of a row shares its first cache line: the rows
  // lie apart on the heap, and when cold each further line read is another
  // miss per row.
  struct alignas(64) Row {
    std::string name;
    std::size_t name_hash = HashedName("").hash;  // as HashedName has it
    bool selected = false;

  private:
    friend class RowMirror;
    mutable bool listed = false;
    bool selected_unwritten = false;  // the store's check box still shows the other value
    mutable std::uint64_t listed_version = 0;

  public:
    GtkTreeIter iter{};  // the store's rows keep their iterators while they live
    SortKey key;  // the name's collation key and the capture date's key

    // Whether the folder lists the name: remembered until either changes,
    // since a look-up in 20,000 names for every row was a quarter of a
    // preview, and most of one while a load filled the caches.
    bool listed_in(const FolderNames& names) const {
      if (listed_version != names.version()) {
        listed = names.contains(HashedName(name, name_hash));
        listed_version = names.version();
      }
      return listed;
    }
  };

  // The store's columns of each: a string, a boolean, a string, an int64.
  struct Columns {
    int name, selected, name_key, date;
  };

  RowMirror(GtkTreeModel* model, Columns columns);
  ~RowMirror();
  RowMirror(const RowMirror&) = delete;
  RowMirror& operator=(const RowMirror&) = delete;

  // The rows in order. Each stays in place while it lives: a row that
  // comes or goes moves pointers, not names.
  class Rows {
  public:
    using Held = std::vector<std::unique_ptr<Row>>;
    explicit Rows(const Held& held) : held(held) {}
    std::size_t size() const { return held.size(); }
    const Row& operator[](std::size_t i) const { return *held[i]; }
    struct Iterator {
      Held::const_iterator at;
      const Row& operator*() const { return **at; }
      Iterator& operator++() {
        ++at;
        return *this;
      }
      bool operator!=(const Iterator& other) const { return at != other.at; }
    };
    Iterator begin() const { return {held.begin()}; }
    Iterator end() const { return {held.end()}; }

  private:
    const Held& held;
  };
  Rows rows() const { return Rows(mirrored); }

  // Sets a row's check box in the store (a GtkListStore), with no read back.
  void set_selected(std::size_t row, bool value);
  // Sets it here now and in the store later: thousands of check boxes off
  // the screen cost 0.5 us each in the store. Until written, the mirror's
  // value holds over the store's; whatever reads the store's column writes
  // them first. Set with the store's other column writes suspended.
  void set_selected_later(std::size_t row, bool value);
  // Writes the check boxes set later of rows [from, to); of at most most
  // rows, the first not written yet; or of all of them.
  void write_selected(std::size_t from, std::size_t to);
  void write_some_selected(std::size_t most);
  void write_all_selected() { write_selected(0, mirrored.size()); }
  std::size_t selected_unwritten() const { return unwritten; }
  // Runs change, which writes other columns only: rows it changes need no
  // read back. Thousands of labels or thumbnails are written that way.
  template <typename Change>
  void change_other_columns(const Change& change) {
    const bool was = reading;
    reading = false;
    change();
    reading = was;
  }

private:
  static void on_inserted(GtkTreeModel* model, GtkTreePath* path, GtkTreeIter* iter, gpointer self);
  static void on_changed(GtkTreeModel* model, GtkTreePath* path, GtkTreeIter* iter, gpointer self);
  static void on_deleted(GtkTreeModel* model, GtkTreePath* path, gpointer self);
  static void on_reordered(GtkTreeModel* model, GtkTreePath* path, GtkTreeIter* iter, gint* new_order,
                           gpointer self);
  void read(Row& row, GtkTreeIter* iter);
  void write_selected(Row& row);

  GtkTreeModel* model;
  Columns columns;
  Rows::Held mirrored;
  gulong handlers[4] = {};
  bool reading = true;
  std::size_t unwritten = 0;  // rows whose check box is set later
  std::size_t next_unwritten = 0;  // where the last write of some stopped
};
