#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "names/name_parts.h"
#include "names/name_set.h"
#include "renaming/label_markup.h"

struct PlanRow {
  std::string_view current;  // the row's name, which outlives the plan
  std::string wanted;        // the naming rule's name; not read for a row left out
  bool selected = false;
  // Files that take the image's new stem with it; none when null.
  const std::vector<std::string>* companions = nullptr;
  // What a caller may already know of current; worked out when not given.
  std::optional<std::size_t> current_hash;
  std::optional<bool> listed;  // current is among folder_names
};

struct PlannedName {
  std::string name;  // the name the file will really get
  RowState state = RowState::Unchanged;
  std::vector<std::string> companions;  // their new names, in the row's order; empty when they stay
};

enum class NameKind {
  Fine,
  NotAName,  // empty, "." or "..", or holding '/': it would move the file elsewhere
  NotOnDisk,  // a name the folder's disk refuses (FAT, exFAT, NTFS, network shares)
  Unlisted,  // hidden, or without an image extension: not shown next time
};
NameKind name_kind(std::string_view name);

// The names a batch gives, row by row, as the disk will have them: a name
// that another image of the batch gives up is free; one held by an earlier
// checked image, or by a checked image that keeps it, makes a Conflict; one
// held by anything the batch leaves alone (unchecked rows, other files,
// folders: folder_names lists the folder) is Taken. Both then get the first
// free "_k" suffix before the extension. A wanted name that is not a name
// is NotAName and the image keeps its own; a name that will not be listed
// again is Unlisted (it is applied all the same). An image and its
// companions are one group: the suffix is the first under which every
// member's name is free.
struct PlanOptions {
  ExtensionCase letter_case = ExtensionCase::Keep;  // of the companions, as the rule gave the images'
  // Equal wanted names are the pattern's meaning, not a mistake: the later
  // ones are Shared rather than Conflict.
  bool equal_names_meant = false;
  // The folder's disk refuses the names Windows refuses.
  bool windows_names = false;
};
std::vector<PlannedName> plan_names(const std::vector<PlanRow>& rows, const FolderNames& folder_names,
                                    const PlanOptions& options = {});
// The same into out, whose room is used again.
void plan_names(const std::vector<PlanRow>& rows, const FolderNames& folder_names, std::vector<PlannedName>& out,
                const PlanOptions& options = {});

// What a plan's labels show, counted for the status bar.
struct LabelCounts {
  int marked = 0;     // Conflict or Taken
  int not_names = 0;  // NotAName
  int not_on_disk = 0;  // NotOnDisk
  int shared = 0;     // Shared
  bool cut_off = false;  // a regular expression was stopped by the library's limit
};

// "3 names clash; they get _1, _2 suffixes", how many new names are not
// names, and how many the disk refuses, or empty for none.
std::string clash_summary(int marked, int not_names = 0, int not_on_disk = 0);
