/*
 * Copies the rows once, then follows the model's four signals, so a place in the mirror is the
 * same place in the model. Check boxes flow the other way too: a value set here is written to the
 * store at once or kept back, and a flag on the row and one shared count tell what is still owed.
 * Writes made from here switch off reading, so that their own row-changed signals cost no read
 * back.
 */
#include "model/row_mirror.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Only a top-level row has a place here; the signal handlers drop -1.
int index_of(GtkTreePath* path) {
  return gtk_tree_path_get_depth(path) == 1 ? gtk_tree_path_get_indices(path)[0] : -1;
}

}  // namespace

// The reference keeps the model alive until the destructor has disconnected. The rows present are
// read first, since the signals tell only of later changes.
RowMirror::RowMirror(GtkTreeModel* m, Columns c) : model(m), columns(c) {
  g_object_ref(model);
  GtkTreeIter iter;
  for (bool more = gtk_tree_model_get_iter_first(model, &iter); more; more = gtk_tree_model_iter_next(model, &iter))
    read(*mirrored.emplace_back(std::make_unique<Row>()), &iter);
  handlers[0] = g_signal_connect(model, "row-inserted", G_CALLBACK(on_inserted), this);
  handlers[1] = g_signal_connect(model, "row-changed", G_CALLBACK(on_changed), this);
  handlers[2] = g_signal_connect(model, "row-deleted", G_CALLBACK(on_deleted), this);
  handlers[3] = g_signal_connect(model, "rows-reordered", G_CALLBACK(on_reordered), this);
}

RowMirror::~RowMirror() {
  // The handlers hold this object's address, so they must go before it does; the model may outlive
  // it.
  for (gulong handler : handlers) g_signal_handler_disconnect(model, handler);
  g_object_unref(model);
}

namespace {

// Taken over from GLib's copy, which is freed; whether it changed.
bool take(std::string& to, gchar* text) {
  if (!text) {
    const bool changed = !to.empty();
    to.clear();
    return changed;
  }
  const bool changed = to != text;
  if (changed) to.assign(text);
  g_free(text);
  return changed;
}

}  // namespace

void RowMirror::read(Row& row, GtkTreeIter* iter) {
  row.iter = *iter;
  gchar* name = nullptr;
  gchar* name_key = nullptr;
  gboolean selected = FALSE;
  gint64 date = 0;
  gtk_tree_model_get(model, iter, columns.name, &name, columns.selected, &selected, columns.name_key, &name_key,
                     columns.date, &date, -1);
  // The hash and the remembered folder look-up belong to the old name, so both are renewed only
  // when the name differs.
  if (take(row.name, name)) {
    row.name_hash = HashedName(row.name).hash;
    row.listed_version = 0;
  }
  take(row.key.name_key, name_key);
  if (!row.selected_unwritten) row.selected = selected;  // the store's value is older
  row.key.date = date;
}

void RowMirror::set_selected(std::size_t row, bool value) {
  if (row >= mirrored.size() || !GTK_IS_LIST_STORE(model)) return;
  Row& r = *mirrored[row];
  r.selected = value;
  write_selected(r);
}

void RowMirror::write_selected(Row& r) {
  // Settles the debt of an earlier set_selected_later, so the row isn't written and counted down a
  // second time.
  if (r.selected_unwritten) {
    r.selected_unwritten = false;
    --unwritten;
  }
  GtkTreeIter iter = r.iter;
  change_other_columns(
      [&] { gtk_list_store_set(GTK_LIST_STORE(model), &iter, columns.selected, gboolean(r.selected), -1); });
}

void RowMirror::set_selected_later(std::size_t row, bool value) {
  if (row >= mirrored.size() || !GTK_IS_LIST_STORE(model)) return;
  Row& r = *mirrored[row];
  r.selected = value;
  // A row set twice before it is written counts once, and the last value is the one written.
  if (!r.selected_unwritten) {
    r.selected_unwritten = true;
    ++unwritten;
  }
}

void RowMirror::write_selected(std::size_t from, std::size_t to) {
  to = std::min(to, mirrored.size());
  // The count ends the scan as soon as nothing is owed.
  for (std::size_t i = from; i < to && unwritten > 0; ++i)
    if (mirrored[i]->selected_unwritten) write_selected(*mirrored[i]);
}

void RowMirror::write_some_selected(std::size_t most) {
  // From where the last call stopped, then from the top for rows that moved
  // above it since.
  for (int pass = 0; pass < 2 && most > 0 && unwritten > 0; ++pass) {
    // With rows 1, 3 and 4 of five owed, a start at 2 and most 2, this call writes 3 and 4 and
    // stops at 5; the next finds nothing there, starts again at 0 and writes 1.
    std::size_t i = pass == 0 ? std::min(next_unwritten, mirrored.size()) : 0;
    for (; i < mirrored.size() && most > 0 && unwritten > 0; ++i) {
      if (!mirrored[i]->selected_unwritten) continue;
      write_selected(*mirrored[i]);
      --most;
    }
    next_unwritten = i;
  }
}

void RowMirror::on_inserted(GtkTreeModel*, GtkTreePath* path, GtkTreeIter* iter, gpointer data) {
  auto* self = static_cast<RowMirror*>(data);
  const int at = index_of(path);
  // A place equal to the size is an append.
  if (at < 0 || static_cast<std::size_t>(at) > self->mirrored.size()) return;
  self->read(**self->mirrored.insert(self->mirrored.begin() + at, std::make_unique<Row>()), iter);
}

void RowMirror::on_changed(GtkTreeModel*, GtkTreePath* path, GtkTreeIter* iter, gpointer data) {
  auto* self = static_cast<RowMirror*>(data);
  if (!self->reading) return;
  const int at = index_of(path);
  if (at >= 0 && static_cast<std::size_t>(at) < self->mirrored.size()) self->read(*self->mirrored[at], iter);
}

void RowMirror::on_deleted(GtkTreeModel*, GtkTreePath* path, gpointer data) {
  auto* self = static_cast<RowMirror*>(data);
  const int at = index_of(path);
  if (at < 0 || static_cast<std::size_t>(at) >= self->mirrored.size()) return;
  // A deleted row can't be written any more, so its debt leaves the count with it.
  if (self->mirrored[at]->selected_unwritten) --self->unwritten;
  self->mirrored.erase(self->mirrored.begin() + at);
}

void RowMirror::on_reordered(GtkTreeModel*, GtkTreePath* path, GtkTreeIter*, gint* new_order, gpointer data) {
  auto* self = static_cast<RowMirror*>(data);
  // An empty path means the top-level rows were reordered.
  if (gtk_tree_path_get_depth(path) != 0 || !new_order) return;
  Rows::Held& rows = self->mirrored;
  // Every entry is checked before the first pointer moves, so a refused order leaves the mirror as
  // it was.
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (new_order[i] < 0 || static_cast<std::size_t>(new_order[i]) >= rows.size()) return;  // not of our rows
  Rows::Held moved;
  moved.reserve(rows.size());
  // new_order[new place] is the old place: {2, 0, 1} turns A, B, C into C, A, B.
  for (std::size_t i = 0; i < rows.size(); ++i) moved.push_back(std::move(rows[new_order[i]]));
  rows = std::move(moved);
}
