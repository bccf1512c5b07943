#pragma once

#include <string>
#include <vector>

#include "metadata/photo_facts.h"
#include "names/name_set.h"
#include "renaming/name_plan.h"
#include "renaming/naming_rule.h"

// How many rows ahead a preview asks for the next row's memory: rows and
// their names live apart on the heap, and misses asked for ahead overlap
// instead of coming one after another.
constexpr std::size_t preview_lookahead = 8;

// One row as the preview plans it.
struct PreviewRow {
  const std::string* name = nullptr;  // outlives the plan
  std::size_t hash = 0;               // of *name, as HashedName has it
  bool listed = false;                // *name is among the folder's names
  bool selected = false;
  const std::vector<std::string>* companions = nullptr;  // none when null
  const PhotoFacts* facts = nullptr;  // null when the rule reads none
};

// What a preview is planned from. Rows may point at the window's own
// names, or, for a plan made while those change, at copies held here.
struct PreviewInput {
  NamingSettings settings;
  std::vector<PreviewRow> rows;
  std::vector<std::string> names;  // reserved before rows point into it
  std::vector<PhotoFacts> facts;   // likewise
};

// The row as the plan reads it, with the rule's name when it is checked.
PlanRow plan_row(NamingRule& rule, const PreviewRow& row);

// The labels' names: the naming rule's name for each row, then the name a
// batch would really give it. scratch keeps its room for the next plan, and
// out is written over.
void plan_preview(const PreviewInput& input, const FolderNames& folder_names, std::vector<PlanRow>& scratch,
                  std::vector<PlannedName>& out);
