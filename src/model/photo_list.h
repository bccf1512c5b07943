#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <sigc++/signal.h>

#include "model/photo.h"

// Every photo of the folder shown, by value in one flat vector, with the
// order the grid shows them in. Each change is announced once for the
// range it touches, as GTK 4's list models do: Select All is one
// announcement, not one per row, so nothing needs mirroring or writing
// later. A sort or a drag moves places in the order, not the photos: moving
// 20,000 photos took 3-9 ms. Labels lie beside the photos by slot, so that a
// preview's labels come in by one swap instead of one write per row.
//
// A preview is planned on another thread from the photos where they lie:
// slots_changing comes before anything moves, adds or frees a photo, and
// whoever reads them apart waits there.
class PhotoList {
public:
  using Rows = std::vector<Photo>;

  PhotoList() = default;
  PhotoList(const PhotoList&) = delete;
  PhotoList& operator=(const PhotoList&) = delete;

  std::size_t size() const { return order.size(); }
  bool empty() const { return order.empty(); }
  const Photo& operator[](std::size_t i) const { return slots[order[i]]; }
  const PhotoLabel& label(std::size_t i) const { return labels[order[i]]; }
  // photo's label: photo is one of the list's.
  const PhotoLabel& label_of(const Photo& photo) const {
    return labels[static_cast<std::size_t>(&photo - slots.data())];
  }

  class const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Photo;
    using difference_type = std::ptrdiff_t;
    using pointer = const Photo*;
    using reference = const Photo&;
    const_iterator(const PhotoList* list, std::size_t at) : list(list), at(at) {}
    const Photo& operator*() const { return (*list)[at]; }
    const Photo* operator->() const { return &(*list)[at]; }
    const_iterator& operator++() {
      ++at;
      return *this;
    }
    bool operator==(const const_iterator& o) const { return at == o.at; }
    bool operator!=(const const_iterator& o) const { return at != o.at; }

  private:
    const PhotoList* list;
    std::size_t at;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, order.size()}; }
  // Counts the insertions, removals and reorders so far: what was worked
  // out for the rows by their places holds while it stays.
  unsigned structure() const { return structure_changes; }

  // Puts each photo at its place among the rows (place: a row number, or
  // size() and beyond for the end), the places counted in the rows as they
  // are now; photos for one place keep their order. Rows are moved once
  // for the whole batch: one at a time, a sorted load of 100,000 photos
  // moved billions.
  void insert(std::vector<std::pair<std::size_t, Photo>> placed);
  void append(Photo photo);
  // Removes the rows whose numbers are listed, in any order.
  void remove(std::vector<std::size_t> gone);
  // Every row, in order, handed to the caller to free or to read again.
  Rows take_all();
  // new_order[new place] = old place, a permutation of the rows; anything
  // else is ignored. An order that moves nothing announces nothing.
  void reorder(const std::vector<int>& new_order);
  // Row from to just before row before (size() for the end).
  void move(std::size_t from, std::size_t before);

  // Every photo's capture date becomes its camera's clock as written plus
  // offset_ms[its camera_index] (none past its end): a camera's clock set
  // right moves all its photos in one pass. Announces nothing; the sort
  // and the preview that follow do.
  void set_clock_offsets(const std::vector<long long>& offset_ms);

  void set_selected(std::size_t row, bool value);
  void set_all_selected(bool value);
  // The row's thumbnail, made for a square of box pixels; none to let it go.
  void set_thumbnail(std::size_t row, Glib::RefPtr<Gdk::Pixbuf> thumbnail, int box = 0);
  // Gives every row its label, by_slot[slot] for the photo in that slot,
  // and hands the last labels back in by_slot for their room. One
  // announcement; labels of another count of slots are not taken.
  bool relabel(std::vector<PhotoLabel>& by_slot);

  // The photos where they lie, for a plan made apart: slot numbers are
  // order's entries, and stay the photos' until slots_changing.
  std::size_t slot_count() const { return slots.size(); }
  const Photo& in_slot(std::uint32_t slot) const { return slots[slot]; }
  void copy_order(std::vector<std::uint32_t>& out) const { out.assign(order.begin(), order.end()); }

  // The row of a file by its path. The paths' slots are learnt in one pass
  // once photos came or went, the slots' rows once rows moved: after a sort
  // of 100,000 rows the first cost 30 ms, the second a fraction of one.
  std::optional<std::size_t> find(const std::string& path) const;

  // (position, removed, added): the rows [position, position + removed)
  // were replaced by [position, position + added). A change of several
  // runs is announced run by run once it is whole: insertions first to
  // last, each run's rows read at their final places; removals last to
  // first.
  sigc::signal<void(std::size_t, std::size_t, std::size_t)> items_changed;
  // new_order[new place] = old place: every row is still there.
  sigc::signal<void(const std::vector<int>&)> reordered;
  // (first, count): those rows' check boxes, labels or thumbnails changed.
  sigc::signal<void(std::size_t, std::size_t)> checks_changed;
  sigc::signal<void(std::size_t, std::size_t)> labels_changed;
  sigc::signal<void(std::size_t, std::size_t)> thumbnails_changed;
  // Before a photo is added, freed or given another slot, or its capture
  // date changes.
  sigc::signal<void()> slots_changing;

private:
  static void prepare(Photo& photo);
  // Before a photo is added, freed or given another slot.
  void slots_change();
  Photo& at(std::size_t i) { return slots[order[i]]; }
  // A slot for photo: one given up, or a new one.
  std::uint32_t place(Photo photo);

  Rows slots;                       // the photos, where they were put
  std::vector<PhotoLabel> labels;   // labels[slot] is that photo's
  std::vector<std::uint32_t> order;  // order[place] is the slot shown there
  std::vector<std::uint32_t> free_slots;
  unsigned structure_changes = 0;
  unsigned slot_changes = 0;  // photos added, freed or given another slot
  mutable std::unordered_map<std::string, std::uint32_t> slot_by_path;
  mutable unsigned slot_by_path_changes = ~0u;
  mutable std::vector<std::uint32_t> row_of_slot;
  mutable unsigned row_of_slot_structure = ~0u;
};
