#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "loading/row_mirror.h"

namespace {

struct Store {
  GtkListStore* store = gtk_list_store_new(5, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_BOOLEAN, G_TYPE_STRING, G_TYPE_INT64);
  GtkTreeModel* model() { return GTK_TREE_MODEL(store); }
  ~Store() { g_object_unref(store); }
  int size() { return gtk_tree_model_iter_n_children(model(), nullptr); }
  GtkTreeIter nth(int i) {
    GtkTreeIter iter;
    EXPECT_TRUE(gtk_tree_model_iter_nth_child(model(), &iter, nullptr, i));
    return iter;
  }
};

// The mirror against the store itself, row by row.
void expect_mirrors(Store& s, const RowMirror& mirror, const std::string& after) {
  ASSERT_EQ(mirror.rows().size(), static_cast<std::size_t>(s.size())) << after;
  GtkTreeIter iter;
  std::size_t i = 0;
  for (bool more = gtk_tree_model_get_iter_first(s.model(), &iter); more; more = gtk_tree_model_iter_next(s.model(), &iter), ++i) {
    gchar* name = nullptr;
    gchar* key = nullptr;
    gboolean selected = FALSE;
    gint64 date = 0;
    gtk_tree_model_get(s.model(), &iter, 1, &name, 2, &selected, 3, &key, 4, &date, -1);
    const RowMirror::Row& row = mirror.rows()[i];
    EXPECT_EQ(row.name, name ? name : "") << after << ", row " << i;
    EXPECT_EQ(row.name_key, key ? key : "") << after << ", row " << i;
    EXPECT_EQ(row.date, date) << after << ", row " << i;
    g_free(key);
    EXPECT_EQ(row.selected, bool(selected)) << after << ", row " << i;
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
    const int op = pick(n == 0 ? 2 : 9);
    std::string done;
    GtkTreeIter iter;
    const std::string name = "IMG_" + std::to_string(named++) + ".JPG";
    switch (op) {
      case 0:
        gtk_list_store_insert_with_values(s.store, nullptr, pick(n + 1), 1, name.c_str(), 2, TRUE, 3,
                                          ("key " + name).c_str(), 4, gint64(step), -1);
        done = "insert with values";
        break;
      case 1:  // an empty row first, its values after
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
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), random);
        gtk_list_store_reorder(s.store, order.data());
        done = "reorder";
        break;
      }
      case 7: {
        iter = s.nth(pick(n));
        GtkTreeIter other = s.nth(pick(n));
        if (pick(2)) gtk_list_store_move_before(s.store, &iter, &other);
        else gtk_list_store_move_after(s.store, &iter, &other);
        done = "move";
        break;
      }
      case 8: {
        const int row = pick(n);
        mirror.set_selected(static_cast<std::size_t>(row), !mirror.rows()[static_cast<std::size_t>(row)].selected);
        done = "check box through the mirror";
        break;
      }
    }
    expect_mirrors(s, mirror, "step " + std::to_string(step) + ": " + done);
    if (::testing::Test::HasFailure()) return;
  }
  gtk_list_store_clear(s.store);
  expect_mirrors(s, mirror, "clear");
}
