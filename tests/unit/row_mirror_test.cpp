/*
 * Drives GTK list stores through inserts, edits, removals and reorders, and checks the code that
 * shadows or rearranges them. The random test compares the mirror with the store, row by row,
 * after each step. The reorder and move functions run beside GTK's own on a twin store and must
 * give the same rows, the same signals and iterators that still point at their rows. The last
 * tests turn the main loop by hand to see a released store freed in slices. Random sequences come
 * from a fixed seed, so a failing step can be run again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "model/row_mirror.h"
#include "model/store_order.h"
#include "model/store_release.h"

namespace {

// Owns one reference to a five-column list store and drops it at the end of the scope. Columns 1
// to 4 hold the name, check box, name key and date, and their numbers are what the tests hand to
// the mirror; column 0 stays outside it. The tests declare the mirror after the store, so the
// mirror is destroyed first.
struct Store {
  GtkListStore* store = gtk_list_store_new(5, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_BOOLEAN, G_TYPE_STRING, G_TYPE_INT64);
  GtkTreeModel* model() { return GTK_TREE_MODEL(store); }
  ~Store() { g_object_unref(store); }
  int size() { return gtk_tree_model_iter_n_children(model(), nullptr); }
  // A failed lookup fails the test but still returns the iterator, so i has to be below size().
  // List store iterators persist, so the result stays usable through later changes until its row
  // is removed.
  GtkTreeIter nth(int i) {
    GtkTreeIter iter;
    EXPECT_TRUE(gtk_tree_model_iter_nth_child(model(), &iter, nullptr, i));
    return iter;
  }
};

// The mirror against the store itself, row by row.
void expect_mirrors(Store& s, const RowMirror& mirror, const std::string& after) {
  // On a size mismatch ASSERT leaves this function before rows()[i] can run past the end. The
  // caller carries on, and has to look at HasFailure itself.
  ASSERT_EQ(mirror.rows().size(), static_cast<std::size_t>(s.size())) << after;
  GtkTreeIter iter;
  std::size_t i = 0;
  for (bool more = gtk_tree_model_get_iter_first(s.model(), &iter); more; more = gtk_tree_model_iter_next(s.model(), &iter), ++i) {
    gchar* name = nullptr;
    gchar* key = nullptr;
    gboolean selected = FALSE;
    gint64 date = 0;
    // GTK hands out copies of the strings, which are freed below. A column that was never set
    // gives null, and the mirror must show that as an empty string.
    gtk_tree_model_get(s.model(), &iter, 1, &name, 2, &selected, 3, &key, 4, &date, -1);
    const RowMirror::Row& row = mirror.rows()[i];
    EXPECT_EQ(row.name, name ? name : "") << after << ", row " << i;
    // The hash is kept beside the name, so a rename that updated only the name would show up here.
    EXPECT_EQ(row.name_hash, HashedName(row.name).hash) << after << ", row " << i;
    EXPECT_EQ(row.key.name_key, key ? key : "") << after << ", row " << i;
    EXPECT_EQ(row.key.date, date) << after << ", row " << i;
    g_free(key);
    EXPECT_EQ(row.selected, bool(selected)) << after << ", row " << i;
    // A list store finds a row by these two fields, so they must match for the mirror's iterators
    // to be handed to GTK in place of the store's own.
    EXPECT_TRUE(row.iter.stamp == iter.stamp && row.iter.user_data == iter.user_data) << after << ", row " << i;
    g_free(name);
  }
}

}  // namespace

TEST(RowMirror, FollowsEveryChangeOfTheStore) {
  Store s;
  for (int i = 0; i < 5; ++i)  // rows there before the mirror
    gtk_list_store_insert_with_values(s.store, nullptr, -1, 1, ("early" + std::to_string(i)).c_str(), 2, i % 2, -1);
  RowMirror mirror(s.model(), {1, 2, 3, 4});
  expect_mirrors(s, mirror, "made");
  std::mt19937 random(7);
  int named = 0;
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  for (int step = 0; step < 600; ++step) {
    const int n = s.size();
    // With no rows only the two insertions can be drawn. The other cases need a row to work on,
    // and pick(0) would ask for a range from 0 to -1.
    const int op = pick(n == 0 ? 2 : 9);
    std::string done;
    GtkTreeIter iter;
    // Counted up on each step, so each name is new and a row left stale cannot match by chance.
    const std::string name = "IMG_" + std::to_string(named++) + ".JPG";
    switch (op) {
      case 0:
        gtk_list_store_insert_with_values(s.store, nullptr, pick(n + 1), 1, name.c_str(), 2, TRUE, 3,
                                          ("key " + name).c_str(), 4, gint64(step), -1);
        done = "insert with values";
        break;
      case 1:  // an empty row first, its values after
        // This sends an insertion and then a change, with the columns unset in between, while
        // insert_with_values above sends a single insertion with the values already in place.
        gtk_list_store_insert(s.store, &iter, pick(n + 1));
        gtk_list_store_set(s.store, &iter, 1, name.c_str(), 4, gint64(-step), -1);
        done = "insert, then set";
        break;
      case 2: {
        iter = s.nth(pick(n));
        gboolean selected = FALSE;
        gtk_tree_model_get(s.model(), &iter, 2, &selected, -1);
        gtk_list_store_set(s.store, &iter, 2, !selected, -1);
        done = "toggle";
        break;
      }
      case 3:
        iter = s.nth(pick(n));
        gtk_list_store_set(s.store, &iter, 1, name.c_str(), 3, ("key " + name).c_str(), -1);
        done = "rename";
        break;
      case 4:
        iter = s.nth(pick(n));
        // Column 0 is not one the mirror was given, so the comparison after this step must find
        // the mirror still right.
        mirror.change_other_columns([&] { gtk_list_store_set(s.store, &iter, 0, "other column", -1); });
        done = "another column";
        break;
      case 5:
        iter = s.nth(pick(n));
        gtk_list_store_remove(s.store, &iter);
        done = "remove";
        break;
      case 6: {
        std::vector<int> order(static_cast<std::size_t>(n));
        // Each place in the order holds the old position of the row that goes there, so {2, 0, 1}
        // turns A B C into C A B. It must have one entry for each row, as GTK is given no length.
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), random);
        if (pick(2)) {
          gtk_list_store_reorder(s.store, order.data());
          done = "reorder";
        } else {
          reorder_store(s.store, order);
          done = "reorder by moving nodes";
        }
        break;
      }
      case 7: {
        iter = s.nth(pick(n));
        // Both picks may give the same row, so moving a row next to itself is tried as well.
        GtkTreeIter other = s.nth(pick(n));
        if (pick(2)) gtk_list_store_move_before(s.store, &iter, &other);
        else gtk_list_store_move_after(s.store, &iter, &other);
        done = "move";
        break;
      }
      case 8: {
        const int row = pick(n);
        // Here the change starts in the mirror, so the comparison shows whether it reached the
        // store.
        mirror.set_selected(static_cast<std::size_t>(row), !mirror.rows()[static_cast<std::size_t>(row)].selected);
        done = "check box through the mirror";
        break;
      }
    }
    expect_mirrors(s, mirror, "step " + std::to_string(step) + ": " + done);
    // The first difference ends the test, since the steps after it build on the same mirror and
    // would bury the step that broke it.
    if (::testing::Test::HasFailure()) return;
  }
  gtk_list_store_clear(s.store);
  expect_mirrors(s, mirror, "clear");
}

namespace {

std::vector<std::string> names_in_order(Store& s) {
  std::vector<std::string> names;
  GtkTreeIter iter;
  for (bool more = gtk_tree_model_get_iter_first(s.model(), &iter); more; more = gtk_tree_model_iter_next(s.model(), &iter)) {
    gchar* name = nullptr;
    gtk_tree_model_get(s.model(), &iter, 1, &name, -1);
    names.emplace_back(name ? name : "");
    g_free(name);
  }
  return names;
}

// Keeps the order sent with each rows-reordered signal, so two stores can be compared by what
// their listeners were told. It is passed as the signal's user data by address, so it has to stay
// in place while signals can arrive.
struct Reorders {
  std::vector<std::vector<int>> orders;
  static void on_reordered(GtkTreeModel* model, GtkTreePath*, GtkTreeIter*, gint* order, gpointer self) {
    // The signal carries no length, so the row count gives it. The array is copied at once because
    // it belongs to the sender.
    const int n = gtk_tree_model_iter_n_children(model, nullptr);
    static_cast<Reorders*>(self)->orders.emplace_back(order, order + n);
  }
};

}  // namespace

TEST(RowMirror, KnowsWhetherTheFolderListsARowsNameUntilEitherChanges) {
  Store s;
  gtk_list_store_insert_with_values(s.store, nullptr, -1, 1, "a.jpg", -1);
  gtk_list_store_insert_with_values(s.store, nullptr, -1, 1, "b.jpg", -1);
  RowMirror mirror(s.model(), {1, 2, 3, 4});
  FolderNames names(NameSet{"a.jpg"});
  const auto listed = [&] {
    return std::vector<bool>{mirror.rows()[0].listed_in(names), mirror.rows()[1].listed_in(names)};
  };
  EXPECT_EQ(listed(), (std::vector<bool>{true, false}));
  // The same object gets new content, so an answer a row gave for the old names must not be given
  // again: a.jpg goes from listed to unlisted, b.jpg the other way.
  names = NameSet{"b.jpg"};
  EXPECT_EQ(listed(), (std::vector<bool>{false, true}));
  GtkTreeIter first = s.nth(0);
  gtk_list_store_set(s.store, &first, 1, "b.jpg", -1);  // renamed behind the same names
  EXPECT_EQ(listed(), (std::vector<bool>{true, true}));
  names.clear();
  EXPECT_EQ(listed(), (std::vector<bool>{false, false}));
  // Names taken whole keep what was known of them, and leave none behind.
  names = NameSet{"a.jpg", "b.jpg"};
  EXPECT_EQ(listed(), (std::vector<bool>{true, true}));
  FolderNames taken(std::move(names));
  EXPECT_EQ(mirror.rows()[0].listed_in(taken), true);
  // Using names after the move is intended: the emptied object must answer for a folder without
  // files, even though the same rows have just answered for taken.
  EXPECT_EQ(listed(), (std::vector<bool>{false, false}));
}

TEST(RowMirror, CheckBoxesSetLaterHoldOverTheStoreUntilWritten) {
  Store s;
  for (int i = 0; i < 6; ++i)
    gtk_list_store_insert_with_values(s.store, nullptr, -1, 1, ("r" + std::to_string(i)).c_str(), 2, TRUE, -1);
  RowMirror mirror(s.model(), {1, 2, 3, 4});
  // Reads the check box from the store, past the mirror, to tell a change still waiting from one
  // that was written.
  const auto stored = [&](int i) {
    GtkTreeIter iter = s.nth(i);
    gboolean selected = FALSE;
    gtk_tree_model_get(s.model(), &iter, 2, &selected, -1);
    return bool(selected);
  };
  for (std::size_t i = 0; i < 6; ++i) mirror.set_selected_later(i, false);
  mirror.set_selected_later(0, false);  // twice is once
  EXPECT_EQ(mirror.selected_unwritten(), 6u);
  // The rows were made with the box checked, so TRUE means that nothing was written yet.
  EXPECT_TRUE(stored(0));
  // Another column changes: the store's old check box is not read back.
  GtkTreeIter second = s.nth(1);
  gtk_list_store_set(s.store, &second, 1, "renamed", -1);
  EXPECT_FALSE(mirror.rows()[1].selected);
  EXPECT_EQ(mirror.rows()[1].name, "renamed");
  // The flag goes with its row when rows move or go.
  gint reversed[6] = {5, 4, 3, 2, 1, 0};
  // The renamed row goes from 1 to 4 and the old row 0 to 5. Removing row 5 then takes its waiting
  // flag along, so six become five.
  gtk_list_store_reorder(s.store, reversed);
  EXPECT_EQ(mirror.rows()[4].name, "renamed");
  GtkTreeIter gone = s.nth(5);
  gtk_list_store_remove(s.store, &gone);
  EXPECT_EQ(mirror.selected_unwritten(), 5u);
  // The end is not included: rows 3 and 4 are written and row 2 keeps its old TRUE. Three rows are
  // left waiting, so the two calls below, of at most two rows each, leave one and then none.
  mirror.write_selected(3, 5);
  EXPECT_FALSE(stored(3));
  EXPECT_FALSE(stored(4));
  EXPECT_TRUE(stored(2));
  mirror.write_some_selected(2);
  EXPECT_EQ(mirror.selected_unwritten(), 1u);
  mirror.write_some_selected(2);
  EXPECT_EQ(mirror.selected_unwritten(), 0u);
  expect_mirrors(s, mirror, "all written");
  // A check box set now clears what was set later.
  mirror.set_selected_later(0, true);
  // The mirror already shows true while the store still holds FALSE, so a comparison with the
  // mirror alone would wrongly skip this write.
  mirror.set_selected(0, true);
  EXPECT_EQ(mirror.selected_unwritten(), 0u);
  EXPECT_TRUE(stored(0));
}

TEST(StoreOrder, ReordersAsGtkDoesKeepingEveryRowsIterator) {
  std::mt19937 random(7);
  // Shuffled rows one by one, then runs of rows kept together, then reversed.
  const auto order_for = [&](int n, int kind) {
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    if (kind == 2) {
      std::reverse(order.begin(), order.end());
      return order;
    }
    std::rotate(order.begin(), order.begin() + 1, order.end());  // never the order it has
    // With so few rows a shuffle would often give back the order they have, for which
    // reorder_store sends no signal. The rotation is used as it is: {1, 2, 0} for three rows.
    if (n <= 3) return order;
    if (kind == 0) {
      std::shuffle(order.begin(), order.end(), random);
      return order;
    }
    std::vector<std::vector<int>> runs;
    // Cuts the rotated order into runs of 1 to 12 rows. The min stops the last run at the end: at
    // place 45 of 50, a length of 12 takes five rows, and i then passes the size and ends the
    // loop.
    for (std::size_t i = 0; i < order.size();) {
      const std::size_t length = std::uniform_int_distribution<std::size_t>(1, 12)(random);
      runs.emplace_back(order.begin() + static_cast<long>(i), order.begin() + static_cast<long>(std::min(order.size(), i + length)));
      i += length;
    }
    std::shuffle(runs.begin(), runs.end(), random);
    order.clear();
    for (const auto& run : runs) order.insert(order.end(), run.begin(), run.end());
    return order;
  };
  // The rows found by a walk along the store, given by a mirror of it, or
  // given plainly out of order, which the reorder must not trust.
  enum Rows { Walked, Mirrored, Reversed };
  // Each size is tried with each kind of order and each way of giving the rows, on a fresh pair of
  // stores, so no result depends on an earlier reorder.
  for (int n : {2, 3, 50, 1000})
  for (int kind : {0, 1, 2})
  for (const Rows rows : {Walked, Mirrored, Reversed}) {
    Store ours, gtks;
    for (int i = 0; i < n; ++i)
      for (Store* s : {&ours, &gtks})
        gtk_list_store_insert_with_values(s->store, nullptr, -1, 1, ("row" + std::to_string(i)).c_str(), -1);
    Reorders seen_ours, seen_gtks;
    g_signal_connect(ours.store, "rows-reordered", G_CALLBACK(Reorders::on_reordered), &seen_ours);
    g_signal_connect(gtks.store, "rows-reordered", G_CALLBACK(Reorders::on_reordered), &seen_gtks);
    std::vector<int> order = order_for(n, kind);
    const int held_row = n / 2;
    GtkTreeIter held = ours.nth(held_row);
    RowMirror mirror(ours.model(), {1, 2, 3, 4});
    std::vector<const GtkTreeIter*> iters;
    // These pointers lead into the mirror's own rows, which the mirror rearranges to follow the
    // store. They are good up to the reorder and are not used after it.
    for (const RowMirror::Row& row : mirror.rows()) iters.push_back(&row.iter);
    if (rows == Reversed) std::reverse(iters.begin(), iters.end());
    if (rows == Walked)
      reorder_store(ours.store, order);
    else
      reorder_store(ours.store, order, iters);
    // GTK's own reorder of the twin store gives the expected rows and signal.
    gtk_list_store_reorder(gtks.store, order.data());
    EXPECT_EQ(names_in_order(ours), names_in_order(gtks)) << n << " rows, order " << kind << ", rows " << rows;
    EXPECT_EQ(seen_ours.orders, seen_gtks.orders) << n << " rows, order " << kind << ", rows " << rows;
    // The iterator was taken before the reorder. ASSERT is used because reading through an
    // iterator that lost its row would be undefined.
    ASSERT_TRUE(gtk_list_store_iter_is_valid(ours.store, &held)) << n << " rows, order " << kind << ", rows " << rows;
    gchar* name = nullptr;
    gtk_tree_model_get(ours.model(), &held, 1, &name, -1);
    EXPECT_EQ(std::string(name), "row" + std::to_string(held_row)) << n << " rows, order " << kind << ", rows " << rows;
    g_free(name);
    // The order lists old positions, so the place of held_row in it is where the row must be now:
    // with {1, 2, 0} and row 1 held, that is 0.
    const auto at = std::find(order.begin(), order.end(), held_row) - order.begin();
    GtkTreePath* path = gtk_tree_model_get_path(ours.model(), &held);
    EXPECT_EQ(gtk_tree_path_get_indices(path)[0], at) << n << " rows, order " << kind << ", rows " << rows;
    gtk_tree_path_free(path);
  }
}

TEST(StoreOrder, MovesARowAsGtkDoesKeepingEveryRowsIterator) {
  // Both numbers are positions before the move, and a before equal to the number of rows means the
  // end.
  struct Move {
    int from, before;
  };
  for (const Move m : {Move{0, 5}, Move{5, 0}, Move{2, 9}, Move{9, 3}, Move{3, 10}, Move{0, 10}, Move{8, 7},
                       Move{4, 6}, Move{6, 4}}) {
    Store ours, gtks;
    for (int i = 0; i < 10; ++i)
      for (Store* s : {&ours, &gtks})
        gtk_list_store_insert_with_values(s->store, nullptr, -1, 1, ("row" + std::to_string(i)).c_str(), -1);
    Reorders seen_ours, seen_gtks;
    g_signal_connect(ours.store, "rows-reordered", G_CALLBACK(Reorders::on_reordered), &seen_ours);
    g_signal_connect(gtks.store, "rows-reordered", G_CALLBACK(Reorders::on_reordered), &seen_gtks);
    GtkTreeIter held = ours.nth(m.from);
    move_row(ours.store, m.from, m.before);
    GtkTreeIter source = gtks.nth(m.from), target;
    // GTK has no iterator for the place after the last row and takes null for it.
    const bool to_end = m.before == 10;
    if (!to_end) target = gtks.nth(m.before);
    gtk_list_store_move_before(gtks.store, &source, to_end ? nullptr : &target);
    const std::string what = std::to_string(m.from) + " before " + std::to_string(m.before);
    EXPECT_EQ(names_in_order(ours), names_in_order(gtks)) << what;
    EXPECT_EQ(seen_ours.orders, seen_gtks.orders) << what;
    ASSERT_TRUE(gtk_list_store_iter_is_valid(ours.store, &held)) << what;
    GtkTreePath* path = gtk_tree_model_get_path(ours.model(), &held);
    // Taking the row out first shifts the rows behind it down by one: 2 before 9 ends at 8, while
    // 9 before 3 ends at 3.
    EXPECT_EQ(gtk_tree_path_get_indices(path)[0], m.before > m.from ? m.before - 1 : m.before) << what;
    gtk_tree_path_free(path);
  }
  // Nowhere to go: nothing moves, nothing is sent.
  Store s;
  for (int i = 0; i < 3; ++i) gtk_list_store_insert_with_values(s.store, nullptr, -1, 1, "r", -1);
  Reorders seen;
  g_signal_connect(s.store, "rows-reordered", G_CALLBACK(Reorders::on_reordered), &seen);
  // Row 1 put before itself or before row 2 stays where it is. The others are out of range for
  // three rows: -1 and 3 name no row, and 4 lies past the end.
  for (const Move m : {Move{1, 1}, Move{1, 2}, Move{-1, 0}, Move{0, 4}, Move{3, 0}}) move_row(s.store, m.from, m.before);
  EXPECT_TRUE(seen.orders.empty());
}

TEST(StoreOrder, AnOrderThatIsNoneOfTheRowsOrMovesNothingChangesAndSendsNothing) {
  Store s;
  for (int i = 0; i < 4; ++i) gtk_list_store_insert_with_values(s.store, nullptr, -1, 1, ("row" + std::to_string(i)).c_str(), -1);
  Reorders seen;
  g_signal_connect(s.store, "rows-reordered", G_CALLBACK(Reorders::on_reordered), &seen);
  const auto before = names_in_order(s);
  // The first order is the one the rows have. The others are too short, too long, repeat a row, or
  // name row 4 or -1, which do not exist. All run on one store, so a single one taken would show
  // in the checks after the loop.
  const std::vector<std::vector<int>> orders = {{0, 1, 2, 3}, {1, 0, 2}, {1, 0, 2, 3, 4}, {1, 1, 2, 3}, {0, 1, 2, 4}, {-1, 0, 1, 2}};
  for (const auto& order : orders) reorder_store(s.store, order);
  EXPECT_EQ(names_in_order(s), before);
  EXPECT_TRUE(seen.orders.empty());
}

TEST(StoreRelease, LetsAStoreGoASliceOfRowsAtATimeWhileIdle) {
  // Two full slices and some more, so the first slice cannot empty the store.
  const int rows = 2 * StoreRelease::rows_per_slice + 500;
  Glib::RefPtr<Gtk::ListStore> store = Glib::wrap(gtk_list_store_new(1, G_TYPE_STRING));
  for (int i = 0; i < rows; ++i)
    gtk_list_store_insert_with_values(store->gobj(), nullptr, -1, 0, ("row" + std::to_string(i)).c_str(), -1);
  gpointer held = store->gobj();
  // GObject sets held to null when the store goes, so rows_left can answer -1 instead of reading
  // freed memory.
  g_object_add_weak_pointer(G_OBJECT(held), &held);
  const auto rows_left = [&] { return held ? gtk_tree_model_iter_n_children(GTK_TREE_MODEL(held), nullptr) : -1; };
  StoreRelease release;
  // Moving the pointer leaves the test without a reference, so how long the store lives is up to
  // release alone.
  release.add(std::move(store));
  EXPECT_EQ(rows_left(), rows) << "nothing is freed before the window is idle";
  // FALSE means not to wait for events, so the test cannot hang here, and one turn must free
  // exactly one slice.
  g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(rows_left(), rows - StoreRelease::rows_per_slice);
  // The limit of ten turns makes a release that never finishes fail the checks below instead of
  // looping for good.
  for (int i = 0; i < 10 && !release.empty(); ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_TRUE(release.empty());
  EXPECT_EQ(held, nullptr) << "the store is still held";
  // If the store outlived the test, GObject would later write null into a local variable that no
  // longer exists.
  if (held) g_object_remove_weak_pointer(G_OBJECT(held), &held);
}

TEST(StoreRelease, WhatIsLeftGoesWithIt) {
  Glib::RefPtr<Gtk::ListStore> store = Glib::wrap(gtk_list_store_new(1, G_TYPE_STRING));
  for (int i = 0; i < StoreRelease::rows_per_slice + 1; ++i)
    gtk_list_store_insert_with_values(store->gobj(), nullptr, -1, 0, "row", -1);
  gpointer held = store->gobj();
  g_object_add_weak_pointer(G_OBJECT(held), &held);
  {
    StoreRelease release;
    release.add(std::move(store));
    // One slice goes and one row stays, so release is destroyed with work still waiting.
    g_main_context_iteration(nullptr, FALSE);
  }
  EXPECT_EQ(held, nullptr);
  if (held) g_object_remove_weak_pointer(G_OBJECT(held), &held);
  // An idle callback left behind would run here, on an object already destroyed.
  g_main_context_iteration(nullptr, FALSE);  // no slice is left to run
}
