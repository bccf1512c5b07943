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
