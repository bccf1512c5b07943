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

// The row as the plan reads it, with the rule's name when it is checked.
PlanRow plan_row(NamingRule& rule, const PreviewRow& row);
