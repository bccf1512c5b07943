#include "renaming/preview_plan.h"

PlanRow plan_row(NamingRule& rule, const PreviewRow& row) {
  PlanRow r;
  r.current = *row.name;
  r.current_hash = row.hash;
  r.listed = row.listed;
  r.selected = row.selected;
  r.companions = row.companions;
  // A row left out keeps its name, which the plan reads from current.
  if (row.selected) r.wanted = row.facts ? rule.next_name(*row.name, true, *row.facts) : rule.next_name(*row.name, true);
  return r;
}

void plan_preview(const PreviewInput& input, const FolderNames& folder_names, std::vector<PlanRow>& scratch,
                  std::vector<PlannedName>& out) {
  NamingRule rule(input.settings);
  scratch.clear();
  scratch.reserve(input.rows.size());
  const std::vector<PreviewRow>& rows = input.rows;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A name longer than a string holds in itself lies apart from its
    // string: the string is asked for first, and its text once the string
    // has come.
    if (i + 2 * preview_lookahead < rows.size()) __builtin_prefetch(rows[i + 2 * preview_lookahead].name);
    if (i + preview_lookahead < rows.size()) __builtin_prefetch(rows[i + preview_lookahead].name->data());
    scratch.push_back(plan_row(rule, rows[i]));
  }
  plan_names(scratch, folder_names, out);
  scratch.clear();
}
