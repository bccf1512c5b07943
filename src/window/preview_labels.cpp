#include <glibmm/main.h>

#include "renaming/label_markup.h"
#include "window/renamer_window.h"

namespace {

// Rows written in one go while the window is idle: a few milliseconds.
constexpr std::size_t labels_per_idle = 2000;

}  // namespace

void RenamerWindow::show_labels(PendingLabels labels) {
  labels_due.disconnect();
  pending_labels = std::move(labels);
  pending_labels.written.assign(pending_labels.names.size(), false);
  pending_labels.left = pending_labels.names.size();
  // What the screen shows is written now; the rest when the window is idle
  // and no load is adding rows, each of which makes them out of date.
  const ItemRange shown = grid.visible_range();
  write_labels(static_cast<std::size_t>(shown.first),
               std::min(static_cast<std::size_t>(shown.last), pending_labels.names.size()));
  if (pending_labels.left > 0 && !load_running())
    labels_due = Glib::signal_idle().connect(sigc::mem_fun(*this, &RenamerWindow::on_labels_due),
                                             Glib::PRIORITY_DEFAULT_IDLE);
}

void RenamerWindow::write_labels(std::size_t from, std::size_t to) {
  PendingLabels& p = pending_labels;
  GtkTreeModel* model = GTK_TREE_MODEL(list_store->gobj());
  // The rows have not moved since the plan (labels_current): the mirror's
  // row i is the plan's.
  const RowMirror::Rows rows = row_mirror->rows();
  writing_labels = true;
  const auto write = [&] {
    for (std::size_t i = from; i < to; ++i) {
      if (p.written[i]) continue;
      p.written[i] = true;
      --p.left;
      gchar* info = nullptr;
      gchar* shown = nullptr;
      GtkTreeIter iter = rows[i].iter;
      gtk_tree_model_get(model, &iter, columns.col_info.index(), &info, columns.col_markup.index(), &shown, -1);
      std::string line = info ? info : "";
      if (!p.companions.empty() && p.companions[i]) line += p.companions[i]->note;
      const std::string markup = label_markup(p.names[i].state, p.names[i].name, rows[i].name, line);
      // An unchanged label needs no row change, which spares the grid a redraw.
      if (!shown || markup != shown)
        gtk_list_store_set(list_store->gobj(), &iter, columns.col_markup.index(), markup.c_str(), -1);
      g_free(info);
      g_free(shown);
    }
  };
  thumbnails.update_labels([&] { row_mirror->change_other_columns(write); });
  writing_labels = false;
}

bool RenamerWindow::labels_current() {
  // Rows added, removed or moved since the names were worked out: what
  // is left to write no longer matches the store's rows.
  if (pending_labels.left == 0 || pending_labels.structure == grid.structure_changes()) return true;
  pending_labels = {};
  update_preview();
  return false;
}

bool RenamerWindow::on_labels_due() {
  // Rows moved since: what moved them works the preview out again, and a
  // reader of a label before that still gets it right (labels_current).
  // Working it out here too ran a second preview after every change.
  PendingLabels& p = pending_labels;
  if (p.left > 0 && p.structure != grid.structure_changes()) return false;
  std::size_t from = p.next;
  while (from < p.names.size() && p.written[from]) ++from;
  const std::size_t to = std::min(p.names.size(), from + labels_per_idle);
  p.next = to;
  write_labels(from, to);
  return p.left > 0;
}

void RenamerWindow::show_pending_labels() {
  if (!labels_current()) return;  // worked out again, the rows shown written
  const ItemRange shown = grid.visible_range();
  write_labels(static_cast<std::size_t>(shown.first),
               std::min(static_cast<std::size_t>(shown.last), pending_labels.names.size()));
}

void RenamerWindow::write_label_of(const Gtk::TreeModel::const_iterator& row, bool plan) {
  Gtk::TreePath path = list_store->get_path(row);
  if (path.size() != 1) return;
  const int index = path[0];
  if (pending_labels.structure != grid.structure_changes()) {
    // Rows moved since the plan, as a drain of a load moves them many times
    // a second, and their own preview is on its way: a row on the screen
    // keeps the label it shows, and one without any, or off the screen,
    // has the preview worked out again if asked.
    if (!plan) return;
    const ItemRange shown = grid.visible_range();
    if (index >= shown.first && index < shown.last && !row->get_value(columns.col_markup).empty()) return;
    pending_labels = {};
    update_preview();
  }
  PendingLabels& p = pending_labels;
  const auto i = static_cast<std::size_t>(index);
  if (i < p.names.size() && !p.written[i]) write_labels(i, i + 1);
}

void RenamerWindow::flush_labels() {
  if (!labels_current()) {
    flush_labels();
    return;
  }
  labels_due.disconnect();
  write_labels(0, pending_labels.names.size());
}
