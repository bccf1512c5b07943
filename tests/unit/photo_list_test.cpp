// The photo list: each change lands where it should and is announced once
// for its range, so that a view that follows the announcements alone shows
// the rows as they are.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/photo_list.h"

namespace {

Photo photo(const std::string& name, bool selected = true) {
  Photo p;
  p.filename = name;
  p.path = "/f/" + name;
  p.selected = selected;
  return p;
}

std::vector<std::string> names_of(const PhotoList& list) {
  std::vector<std::string> out;
  for (const Photo& p : list) out.push_back(p.filename);
  return out;
}

// What a view knows of the list from its announcements alone, reading only
// the rows an announcement names, as the grid and its readers do.
struct Follower {
  explicit Follower(PhotoList& list) : list(list) {
    for (const Photo& p : list) shown.push_back({p.filename, p.selected});
    list.items_changed.connect([this](std::size_t at, std::size_t removed, std::size_t added) {
      ++announcements;
      ASSERT_LE(at + removed, shown.size());
      // The rows a run brings are read at their final places.
      if (added > 0) {
        ASSERT_LE(at + added, this->list.size());
      }
      shown.erase(shown.begin() + static_cast<long>(at), shown.begin() + static_cast<long>(at + removed));
      for (std::size_t i = 0; i < added; ++i)
        shown.insert(shown.begin() + static_cast<long>(at + i), {this->list[at + i].filename, this->list[at + i].selected});
    });
    list.reordered.connect([this](const std::vector<int>& order) {
      ++announcements;
      ASSERT_EQ(order.size(), shown.size());
      std::vector<Row> moved;
      for (const int from : order) moved.push_back(shown[static_cast<std::size_t>(from)]);
      shown = moved;
    });
    list.checks_changed.connect([this](std::size_t first, std::size_t count) {
      ++announcements;
      ASSERT_LE(first + count, shown.size());
      for (std::size_t i = first; i < first + count; ++i) shown[i].selected = this->list[i].selected;
    });
  }
  struct Row {
    std::string name;
    bool selected;
    bool operator==(const Row& o) const { return name == o.name && selected == o.selected; }
  };
  std::vector<Row> now() const {
    std::vector<Row> out;
    for (const Photo& p : list) out.push_back({p.filename, p.selected});
    return out;
  }
  PhotoList& list;
  std::vector<Row> shown;
  int announcements = 0;
};

}  // namespace

TEST(PhotoList, AViewFollowingTheAnnouncementsAloneShowsTheRowsAsTheyAre) {
  struct Case {
    const char* what;
    std::vector<std::string> start;
    std::function<void(PhotoList&)> change;
    std::vector<std::string> after;
    int announcements;
  };
  const auto batch = [](std::vector<std::pair<std::size_t, std::string>> placed) {
    return [placed](PhotoList& l) {
      std::vector<std::pair<std::size_t, Photo>> p;
      for (const auto& [at, name] : placed) p.emplace_back(at, photo(name));
      l.insert(std::move(p));
    };
  };
  const std::vector<Case> cases = {
      {"a batch at the end is one run", {"a", "b"}, batch({{2, "c"}, {9, "d"}}), {"a", "b", "c", "d"}, 1},
      {"into an empty list", {}, batch({{0, "a"}, {0, "b"}}), {"a", "b"}, 1},
      {"places apart are runs of their own", {"a", "c", "e"}, batch({{1, "b"}, {2, "d"}, {3, "f"}}),
       {"a", "b", "c", "d", "e", "f"}, 3},
      {"given out of order, and two for one place", {"a", "d"}, batch({{1, "c"}, {0, "0"}, {1, "cc"}}),
       {"0", "a", "c", "cc", "d"}, 2},
      {"removals of neighbours are one run", {"a", "b", "c", "d", "e"},
       [](PhotoList& l) { l.remove({3, 1, 2}); }, {"a", "e"}, 1},
      {"removals apart, one twice, one past the end", {"a", "b", "c", "d", "e"},
       [](PhotoList& l) { l.remove({4, 0, 2, 2, 7}); }, {"b", "d"}, 3},
      {"a reorder", {"a", "b", "c"}, [](PhotoList& l) { l.reorder({2, 0, 1}); }, {"c", "a", "b"}, 1},
      {"a reorder that moves nothing", {"a", "b"}, [](PhotoList& l) { l.reorder({0, 1}); }, {"a", "b"}, 0},
      {"an order of other rows", {"a", "b"}, [](PhotoList& l) { l.reorder({1, 1}); }, {"a", "b"}, 0},
      {"an order too short", {"a", "b"}, [](PhotoList& l) { l.reorder({0}); }, {"a", "b"}, 0},
      {"a move back", {"a", "b", "c", "d"}, [](PhotoList& l) { l.move(3, 1); }, {"a", "d", "b", "c"}, 1},
      {"a move on", {"a", "b", "c", "d"}, [](PhotoList& l) { l.move(0, 3); }, {"b", "c", "a", "d"}, 1},
      {"a move to the end", {"a", "b", "c"}, [](PhotoList& l) { l.move(0, 3); }, {"b", "c", "a"}, 1},
      {"a move onto itself", {"a", "b", "c"}, [](PhotoList& l) { l.move(1, 2); }, {"a", "b", "c"}, 0},
      {"a move from past the end", {"a", "b"}, [](PhotoList& l) { l.move(5, 0); }, {"a", "b"}, 0},
      {"every row taken", {"a", "b", "c"}, [](PhotoList& l) { l.take_all(); }, {}, 1},
      {"one check box", {"a", "b"}, [](PhotoList& l) { l.set_selected(1, false); }, {"a", "b"}, 1},
      {"a check box as it was", {"a", "b"}, [](PhotoList& l) { l.set_selected(1, true); }, {"a", "b"}, 0},
      {"Select None is one change", {"a", "b", "c"}, [](PhotoList& l) { l.set_all_selected(false); },
       {"a", "b", "c"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PhotoList list;
    for (const std::string& name : c.start) list.append(photo(name));
    Follower view(list);
    // A reader of the photos apart hears of a photo added or freed before
    // it happens, once a change.
    std::vector<std::size_t> sizes_warned;
    list.slots_changing.connect([&] { sizes_warned.push_back(list.size()); });
    const unsigned structure = list.structure();
    c.change(list);
    const bool resized = c.after.size() != c.start.size();
    EXPECT_EQ(sizes_warned, resized ? std::vector<std::size_t>{c.start.size()} : std::vector<std::size_t>{});
    EXPECT_EQ(names_of(list), c.after);
    EXPECT_EQ(view.shown, view.now());
    EXPECT_EQ(view.announcements, c.announcements);
    // What moved rows counts as a structural change; check boxes do not.
    const bool moved = c.announcements > 0 && c.what != std::string("one check box") &&
                       c.what != std::string("Select None is one change");
    EXPECT_EQ(list.structure() != structure, moved);
  }
}

TEST(PhotoList, LabelsAndThumbnailsAreAnnouncedForTheirRange) {
  PhotoList list;
  for (const char* name : {"a", "b", "c"}) list.append(photo(name));
  std::vector<std::pair<std::size_t, std::size_t>> labels, thumbnails;
  list.labels_changed.connect([&](std::size_t first, std::size_t count) { labels.emplace_back(first, count); });
  list.thumbnails_changed.connect([&](std::size_t first, std::size_t count) { thumbnails.emplace_back(first, count); });
  // Labels come by the photos' slots, here the rows' first places, and
  // the last ones go back.
  std::vector<PhotoLabel> by_slot(list.slot_count());
  for (std::size_t i = 0; i < by_slot.size(); ++i) by_slot[i] = {"n" + std::to_string(i), RowState::Changed, true};
  std::vector<PhotoLabel> wrong(2);
  EXPECT_FALSE(list.relabel(wrong));  // for another count of photos
  EXPECT_TRUE(list.relabel(by_slot));
  EXPECT_EQ(labels, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 3}}));
  EXPECT_EQ(list.label(2).name, "n2");
  EXPECT_EQ(list.label_of(list[1]).name, "n1");
  ASSERT_EQ(by_slot.size(), 3u);
  EXPECT_FALSE(by_slot[0].planned);
  // A label moves with its row; a row removed takes its label along, and
  // the next photo in its slot has none.
  list.move(2, 0);
  EXPECT_EQ(list.label(0).name, "n2");
  list.remove({1});
  list.append(photo("d"));  // in the slot a left
  EXPECT_EQ(list[1].filename, "b");
  EXPECT_EQ(list.label(1).name, "n1");
  EXPECT_FALSE(list.label(2).planned);
  EXPECT_EQ(list[0].filename, "c");
  auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 4, 4);
  list.set_thumbnail(1, pixbuf, 220);
  list.set_thumbnail(1, pixbuf, 220);  // the same again changes nothing
  list.set_thumbnail(1, {});
  EXPECT_EQ(thumbnails, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 1}, {1, 1}}));
  EXPECT_FALSE(list[1].thumbnail);
}

TEST(PhotoList, FindsARowByItsPathAfterRowsMoved) {
  PhotoList list;
  for (const char* name : {"a", "b", "c", "d"}) list.append(photo(name));
  EXPECT_EQ(list.find("/f/c"), 2u);
  list.reorder({3, 2, 1, 0});
  EXPECT_EQ(list.find("/f/c"), 1u);
  list.remove({0});
  EXPECT_EQ(list.find("/f/c"), 0u);
  EXPECT_EQ(list.find("/f/d"), std::nullopt);
  list.insert({{0, photo("e")}});
  EXPECT_EQ(list.find("/f/c"), 1u);
  EXPECT_EQ(list.find("/f/e"), 0u);
}

TEST(PhotoList, KnowsWhetherTheFolderListsARowsNameUntilEitherChanges) {
  PhotoList list;
  list.append(photo("a.jpg"));
  list.append(photo("b.jpg"));
  FolderNames names(NameSet{"a.jpg"});
  const auto listed = [&] { return std::vector<bool>{list[0].listed_in(names), list[1].listed_in(names)}; };
  EXPECT_EQ(listed(), (std::vector<bool>{true, false}));
  names = NameSet{"b.jpg"};
  EXPECT_EQ(listed(), (std::vector<bool>{false, true}));
  names.clear();
  EXPECT_EQ(listed(), (std::vector<bool>{false, false}));
  // Names taken whole keep what was known of them, and leave none behind.
  names = NameSet{"a.jpg", "b.jpg"};
  EXPECT_EQ(listed(), (std::vector<bool>{true, true}));
  FolderNames taken(std::move(names));
  EXPECT_EQ(list[0].listed_in(taken), true);
  EXPECT_EQ(listed(), (std::vector<bool>{false, false}));
  // A row's name hash is its own, whatever the row was given.
  Photo wrong = photo("c.jpg");
  wrong.name_hash = 12345;
  list.append(std::move(wrong));
  EXPECT_EQ(list[2].name_hash, HashedName("c.jpg").hash);
}

TEST(PhotoList, ARowRemovedLetsGoOfItsThumbnailAndItsRoomIsTakenAgain) {
  PhotoList list;
  auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 4, 4);
  gpointer held = pixbuf->gobj();
  g_object_add_weak_pointer(G_OBJECT(pixbuf->gobj()), &held);
  for (const char* name : {"a", "b", "c", "d"}) list.append(photo(name));
  list.set_thumbnail(1, pixbuf);
  pixbuf.reset();
  list.set_selected(3, false);
  list.reorder({3, 2, 1, 0});  // d c b a
  list.remove({2});             // b goes, and its thumbnail with it
  EXPECT_EQ(held, nullptr);
  Follower view(list);
  list.insert({{1, photo("e", false)}, {3, photo("f")}});
  EXPECT_EQ(names_of(list), (std::vector<std::string>{"d", "e", "c", "a", "f"}));
  EXPECT_EQ(view.shown, view.now());
  EXPECT_FALSE(list[0].selected);  // d kept its box through it all
  EXPECT_FALSE(list[1].selected);
  EXPECT_TRUE(list[2].selected);
  EXPECT_FALSE(list[1].thumbnail);  // e is new, not b's slot as b left it
  const PhotoList::Rows all = list.take_all();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[4].filename, "f");  // in their order
  EXPECT_TRUE(list.empty());
}
