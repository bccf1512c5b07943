// The thumbnail keeper on a list of its own: what it lets go and what it
// fetches, from the rows a screen shows.
#include <gtest/gtest.h>

#include <glibmm/main.h>

#include <set>
#include <string>

#include "thumbnails/thumbnail_keep.h"
#include "thumbnails/thumbnail_keeper.h"

namespace {

struct Folder {
  PhotoList photos;
  ItemRange shown{0, 10};
  bool loading = false;
  std::vector<std::set<int>> fetches;
  ThumbnailKeeper keeper{photos,
                         {[this] { return shown; }, [] { return 600; }, [this] { return loading; },
                          [this](std::vector<std::filesystem::path> paths, int box) {
                            EXPECT_EQ(box, 600);
                            std::set<int> rows;
                            for (const auto& p : paths) rows.insert(std::stoi(p.filename().string()));
                            fetches.push_back(rows);
                          }}};

  // count rows, each with a thumbnail but those listed.
  Folder(int count, const std::set<int>& without) {
    auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 4, 4);
    for (int i = 0; i < count; ++i) {
      Photo photo;
      photo.filename = std::to_string(i);
      photo.path = "/f/" + photo.filename;
      if (!without.count(i)) photo.thumbnail = pixbuf;
      photos.append(std::move(photo));
    }
  }
  std::set<int> with_thumbnails() const {
    std::set<int> out;
    for (std::size_t i = 0; i < photos.size(); ++i)
      if (photos[i].thumbnail) out.insert(static_cast<int>(i));
    return out;
  }
};

std::set<int> range(int first, int last) {
  std::set<int> out;
  for (int i = first; i < last; ++i) out.insert(i);
  return out;
}

}  // namespace

TEST(ThumbnailKeeper, LetsGoFarFromTheScreenAndFetchesWhatTheScreenLacks) {
  // Squares of 600 pixels: the budget holds 46 of them. The first ten rows
  // show: 46 are kept, and the first thirty (a screen on either side, as
  // far as they go) are fetched when they lack one.
  ASSERT_EQ(thumbnails_in_budget(600, thumbnail_memory_budget), 46u);
  struct Case {
    const char* what;
    ItemRange shown;
    std::set<int> without, failed;
    bool loading;
    std::set<int> fetched, kept;
  };
  const std::vector<Case> cases = {
      {"the top shown", {0, 10}, {5, 20, 25, 35, 60}, {25}, false, {5, 20}, range(0, 46)},
      {"while a load brings its own", {0, 10}, {5}, {}, true, {}, range(0, 46)},
      {"the middle shown", {50, 60}, {39, 40, 55, 69, 70, 80}, {}, false, {40, 55, 69}, range(32, 78)},
      {"nothing lacking", {0, 10}, {}, {}, false, {}, range(0, 46)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder folder(100, c.without);
    folder.shown = c.shown;
    folder.loading = c.loading;
    for (const int i : c.failed) folder.keeper.came_back("/f/" + std::to_string(i), false);
    folder.keeper.keep_near_view();
    if (c.fetched.empty()) {
      EXPECT_TRUE(folder.fetches.empty());
      EXPECT_FALSE(folder.keeper.fetching());
    } else {
      ASSERT_EQ(folder.fetches.size(), 1u);
      EXPECT_EQ(folder.fetches[0], c.fetched);
      EXPECT_TRUE(folder.keeper.fetching());
    }
    // The sweep lets go of the rest, slice by slice.
    while (folder.keeper.sweep()) {
    }
    std::set<int> kept;
    for (const int i : c.kept)
      if (!c.without.count(i)) kept.insert(i);
    EXPECT_EQ(folder.with_thumbnails(), kept);
  }
}

TEST(ThumbnailKeeper, ARowThatCouldNotBeHadIsAskedForAgainOnceForgotten) {
  Folder folder(20, {3});
  folder.keeper.came_back("/f/3", false);
  folder.keeper.keep_near_view();
  EXPECT_TRUE(folder.fetches.empty());
  folder.keeper.other_run_started();
  folder.keeper.forget_failures();
  folder.keeper.keep_near_view();
  ASSERT_EQ(folder.fetches.size(), 1u);
  EXPECT_EQ(folder.fetches[0], std::set<int>{3});
  folder.keeper.other_run_started();
  EXPECT_FALSE(folder.keeper.fetching());
}
