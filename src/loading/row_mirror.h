#pragma once

#include <deque>
#include <string>

#include <gtk/gtk.h>

// The rows' file names, check boxes and sort keys, in the store's order,
// kept in step by the store's own signals: a preview or a sort of
// thousands of rows reads them here without a GtkTreeModel call per row.
class RowMirror {
public:
  struct Row {
    std::string name;
    GtkTreeIter iter{};  // the store's rows keep their iterators while they live
    bool selected = false;
    std::string name_key;  // the name's collation key
    long long date = 0;    // the capture date's key
  };
  // The store's columns of each: a string, a boolean, a string, an int64.
  struct Columns {
    int name, selected, name_key, date;
  };

  RowMirror(GtkTreeModel* model, Columns columns);
  ~RowMirror();
  RowMirror(const RowMirror&) = delete;
  RowMirror& operator=(const RowMirror&) = delete;

  // A deque: a store cleared row by row loses its first row each time.
  const std::deque<Row>& rows() const { return mirrored; }

  // Sets a row's check box in the store (a GtkListStore), with no read back.
  void set_selected(std::size_t row, bool value);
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

  GtkTreeModel* model;
  Columns columns;
  std::deque<Row> mirrored;
  gulong handlers[4] = {};
  bool reading = true;
};
