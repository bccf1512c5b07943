#include "renaming/name_plan.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string_view>
#include <vector>

#include "names/companions.h"
#include "names/disk_names.h"
#include "names/i18n.h"
#include "names/image_names.h"
#include "renaming/naming_rule.h"

namespace {

// Far more than any folder needs; a bound all the same.
constexpr int max_suffix = 100000;
constexpr std::size_t name_lookahead = 8;

// Names with their hashes, in one flat table from the plan's arena: a
// node-based set made a node per name and linked it, a third of a plan.
class NameTable {
public:
  explicit NameTable(std::pmr::memory_resource* arena) : slots(arena) {}

  void reserve(std::size_t names) {
    if (names * 2 > slots.size()) grow(names * 2);
  }
  // False when the name was in already.
  bool insert(const HashedName& name) {
    if ((count + 1) * 2 > slots.size()) grow(std::max<std::size_t>(16, slots.size() * 2));
    Slot& slot = slots[place_of(name)];
    if (slot.used) return false;
    slot = {name.name.data(), name.hash, static_cast<std::uint32_t>(name.name.size()), true};
    ++count;
    return true;
  }
  bool contains(const HashedName& name) const { return count > 0 && slots[place_of(name)].used; }
  // Asks for the slot a name's look-up starts at: the slots of a plan of
  // 20,000 rows are a megabyte, each probe another miss when cold.
  void prefetch(std::size_t hash) const {
    if (!slots.empty()) __builtin_prefetch(&slots[hash & (slots.size() - 1)]);
  }

private:
  struct Slot {
    const char* data = nullptr;
    std::size_t hash = 0;
    std::uint32_t size = 0;
    bool used = false;
  };
  // Linear probing in a table at most half full: the name's slot, or the
  // free one where it would go.
  std::size_t place_of(const HashedName& name) const {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t at = name.hash & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots[at];
      if (!slot.used || (slot.hash == name.hash && std::string_view(slot.data, slot.size) == name.name)) return at;
    }
  }
  void grow(std::size_t wanted) {
    std::size_t size = 16;
    while (size < wanted) size *= 2;
    std::pmr::vector<Slot> old(size, slots.get_allocator());
    old.swap(slots);
    for (const Slot& slot : old)
      if (slot.used) slots[place_of(HashedName(std::string_view(slot.data, slot.size), slot.hash))] = slot;
  }

  std::pmr::vector<Slot> slots;
  std::size_t count = 0;
};

}  // namespace

NameKind name_kind(std::string_view name) {
  if (!is_one_name(name)) return NameKind::NotAName;
  if (name.front() == '.' || !is_image_name(name)) return NameKind::Unlisted;
  return NameKind::Fine;
}

std::vector<PlannedName> plan_names(const std::vector<PlanRow>& rows, const FolderNames& folder_names,
                                    const PlanOptions& options) {
  std::vector<PlannedName> out;
  plan_names(rows, folder_names, out, options);
  return out;
}

void plan_names(const std::vector<PlanRow>& rows, const FolderNames& folder_names, std::vector<PlannedName>& out,
                const PlanOptions& options) {
  const ExtensionCase letter_case = options.letter_case;
  // The tables hold views of the rows' names and of the names planned,
  // which stay in place: out never grows past what it reserves. Their
  // slots come from one arena, let go at once, and each name is hashed
  // once for all of them.
  std::size_t files = 0;
  for (const PlanRow& r : rows) files += 1 + (r.companions ? r.companions->size() : 0);
  // The arena starts in the buffer of the last plan on this thread, big
  // enough for every table's slots: a new one of megabytes
  // was mapped, faulted in and unmapped again at every keystroke.
  thread_local std::unique_ptr<std::byte[]> spare;
  thread_local std::size_t spare_size = 0;
  if (const std::size_t want = files * 256 + rows.size() * 40 + 4096; spare_size < want) {
    // With room to grow: a load adds rows between plans.
    spare_size = want + want / 2;
    spare.reset(new std::byte[spare_size]);
  }
  std::pmr::monotonic_buffer_resource arena(spare.get(), spare_size);
  NameTable released(&arena), kept_by_checked(&arena), outside(&arena);
  std::pmr::vector<NameKind> kinds(&arena);
  kinds.reserve(rows.size());
  // The new names' hashes, worked out ahead: a row's look-ups are asked for
  // rows before it comes.
  std::pmr::vector<std::size_t> wanted_hashes(&arena);
  wanted_hashes.reserve(rows.size());
  for (const PlanRow& r : rows) {
    const bool renamed = r.selected && r.wanted != r.current;
    NameKind kind = renamed ? name_kind(r.wanted) : NameKind::Fine;
    if (kind != NameKind::NotAName && renamed && options.windows_names && windows_refuses_name(r.wanted))
      kind = NameKind::NotOnDisk;
    kinds.push_back(kind);
    wanted_hashes.push_back(renamed ? HashedName(r.wanted).hash : 0);
  }
  const auto set_of = [&](std::size_t row) -> NameTable& {
    const PlanRow& r = rows[row];
    if (!r.selected) return outside;
    if (r.wanted == r.current || kinds[row] == NameKind::NotAName || kinds[row] == NameKind::NotOnDisk)
      return kept_by_checked;
    return released;
  };
  // A new name meets a row's or a companion's name only where it meets a
  // listed file, and most new names meet none: the listed names join the
  // tables the first time a new name is listed, those not listed at once.
  std::pmr::vector<HashedName> currents(&arena);
  currents.reserve(rows.size());
  std::pmr::vector<bool> listed(&arena);
  listed.reserve(rows.size());
  bool listed_in = false;
  for (const PlanRow& r : rows) {
    const HashedName& current =
        currents.emplace_back(r.current_hash ? HashedName(r.current, *r.current_hash) : HashedName(r.current));
    listed.push_back(r.listed ? *r.listed : folder_names.contains(current));
  }
  // Each table sized once for what joins it now (a companion counted
  // whether listed or not): grown one doubling at a time, the table of
  // released names was built again a dozen times, a tenth of a plan.
  std::size_t to_released = 0, to_kept = 0, to_outside = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::size_t names = (listed[i] ? 0 : 1) + (rows[i].companions ? rows[i].companions->size() : 0);
    const NameTable& set = set_of(i);
    (&set == &released ? to_released : &set == &kept_by_checked ? to_kept : to_outside) += names;
  }
  released.reserve(to_released);
  kept_by_checked.reserve(to_kept);
  outside.reserve(to_outside);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const PlanRow& r = rows[i];
    if (!listed[i]) set_of(i).insert(currents[i]);
    if (r.companions)
      for (const std::string& c : *r.companions)
        if (const HashedName name(c); !folder_names.contains(name)) set_of(i).insert(name);
  }
  const auto add_listed_names = [&] {
    if (listed_in) return;
    listed_in = true;
    released.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const PlanRow& r = rows[i];
      NameTable& set = set_of(i);
      if (listed[i]) set.insert(currents[i]);
      if (r.companions)
        for (const std::string& c : *r.companions)
          if (const HashedName name(c); folder_names.contains(name)) set.insert(name);
    }
  };
  NameTable assigned(&arena);
  assigned.reserve(files);
  // The names wanted so far, kept only where equal ones are meant.
  NameTable wanted_before(&arena);
  if (options.equal_names_meant) wanted_before.reserve(rows.size());
  // The last plan's entries are written over, their strings' room kept:
  // freeing every name and making it again was a third of a plan.
  if (out.size() > rows.size()) out.resize(rows.size());
  out.reserve(rows.size());
  const auto entry = [&](std::size_t i) -> PlannedName& {
    if (i == out.size()) out.emplace_back();
    return out[i];
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The rows' names live apart on the heap: those copied below are asked
    // for ahead, so that their misses overlap.
    if (i + name_lookahead < rows.size()) {
      const PlanRow& ahead = rows[i + name_lookahead];
      if (!ahead.selected || ahead.wanted.size() == ahead.current.size()) __builtin_prefetch(ahead.current.data());
      if (const std::size_t hash = wanted_hashes[i + name_lookahead]) {
        assigned.prefetch(hash);
        folder_names.prefetch(hash);
      }
    }
    const PlanRow& r = rows[i];
    PlannedName& planned = entry(i);
    std::vector<std::string>& members = planned.companions;
    if (!r.selected || r.wanted == r.current) {
      planned.name.assign(r.current);
      planned.state = RowState::Unchanged;
      members.clear();
      continue;
    }
    const NameKind kind = kinds[i];
    if (kind == NameKind::NotAName || kind == NameKind::NotOnDisk) {  // the image keeps its name
      planned.name.assign(r.wanted);
      planned.state = kind == NameKind::NotAName ? RowState::NotAName : RowState::NotOnDisk;
      members.clear();
      continue;
    }
    const auto clash_of = [&](const HashedName& name) {
      if (assigned.contains(name)) return RowState::Conflict;
      const bool listed = folder_names.contains(name);
      if (listed) add_listed_names();
      if (kept_by_checked.contains(name)) return RowState::Conflict;
      if (outside.contains(name) || (listed && !released.contains(name))) return RowState::Taken;
      return RowState::Changed;
    };
    // The worst clash of any member of the group under this image name.
    const auto clash = [&](const std::string& name, const HashedName& hashed) {
      RowState state = clash_of(hashed);
      if (!r.companions) return state;
      const std::string current(r.current);
      members.resize(r.companions->size());
      for (std::size_t m = 0; m < members.size(); ++m) {
        companion_new_name(current, name, (*r.companions)[m], members[m], letter_case);
        if (state == RowState::Conflict) continue;
        const RowState member = clash_of(HashedName(members[m]));
        if (member != RowState::Changed) state = member;
      }
      return state;
    };
    if (!r.companions) members.clear();
    std::string& name = planned.name;
    name.assign(r.wanted);
    HashedName hashed(name, wanted_hashes[i]);
    RowState state = clash(name, hashed);
    // The row's wanted name stays where it is, unlike name.
    if (options.equal_names_meant && !wanted_before.insert(HashedName(r.wanted, wanted_hashes[i])) &&
        state == RowState::Conflict)
      state = RowState::Shared;
    if (state != RowState::Changed) {
      const std::string stem = stem_of(r.wanted), extension = extension_of(r.wanted);
      for (int k = 1; k <= max_suffix; ++k) {
        name = stem + "_" + std::to_string(k) + extension;
        hashed = HashedName(name);
        if (clash(name, hashed) == RowState::Changed) break;
      }
    }
    if (state == RowState::Changed && kind == NameKind::Unlisted) state = RowState::Unlisted;
    if (name == r.current) state = RowState::Unchanged;
    planned.state = state;
    assigned.insert(hashed);  // the name's own text, where it stays
    for (const std::string& member : members) assigned.insert(HashedName(member));
  }
}

std::string clash_summary(int marked, int not_names, int not_on_disk) {
  std::string text;
  if (marked > 0)
    text = counted("%1 name clashes; it gets a _1 suffix", "%1 names clash; they get _1, _2 suffixes",
                   static_cast<unsigned long>(marked));
  const auto add = [&](const std::string& more) { text += (text.empty() ? "" : ". ") + more; };
  if (not_names > 0)
    add(counted("%1 new name is not a file name; that image keeps its name",
                "%1 new names are not file names; those images keep theirs", static_cast<unsigned long>(not_names)));
  if (not_on_disk > 0)
    add(counted("%1 new name cannot be a name on this disk (: ? * < > | \" \\ or a trailing dot or blank); "
                "that photo keeps its name",
                "%1 new names cannot be names on this disk (: ? * < > | \" \\ or a trailing dot or blank); "
                "those photos keep theirs",
                static_cast<unsigned long>(not_on_disk)));
  return text;
}
