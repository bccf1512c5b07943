#pragma once

#include <deque>
#include <string>

#include <gtk/gtk.h>

// The rows' file names and check boxes, in the store's order, kept in step
// by the store's own signals: a preview of thousands of rows reads them
// here without a GtkTreeModel call per row.
class RowMirror {
public:
  struct Row {
    std::string name;
    GtkTreeIter iter{};  // the store's rows keep their iterators while they live
    bool selected = false;
  };

  RowMirror(GtkTreeModel* model, int name_column, int selected_column);
  ~RowMirror();
  RowMirror(const RowMirror&) = delete;
  RowMirror& operator=(const RowMirror&) = delete;

  // A deque: a store cleared row by row loses its first row each time.
  const std::deque<Row>& rows() const { return mirrored; }

private:
  static void on_inserted(GtkTreeModel* model, GtkTreePath* path, GtkTreeIter* iter, gpointer self);
  static void on_changed(GtkTreeModel* model, GtkTreePath* path, GtkTreeIter* iter, gpointer self);
  static void on_deleted(GtkTreeModel* model, GtkTreePath* path, gpointer self);
  static void on_reordered(GtkTreeModel* model, GtkTreePath* path, GtkTreeIter* iter, gint* new_order,
                           gpointer self);
  void read(Row& row, GtkTreeIter* iter);

  GtkTreeModel* model;
  int name_column, selected_column;
  std::deque<Row> mirrored;
  gulong handlers[4] = {};
};
