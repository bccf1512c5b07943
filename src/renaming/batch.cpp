/*
 * Carries a batch from rows to renamed files and words its result. The naming rule gives each row
 * a wanted name, plan_names settles these against the folder's entries, and each row that passes
 * the checks becomes one group of moves for run_groups. The log gets the plan before the first
 * move and is closed after the folder is flushed. Failures found while planning and while moving
 * end up in one BatchOutcome.
 */
#include "renaming/batch.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "names/disk_names.h"
#include "names/i18n.h"
#include "renaming/move_engine.h"
#include "renaming/name_plan.h"

namespace fs = std::filesystem;

namespace {

// A folder that cannot be opened gives an empty set, the same as one with no names.
NameSet entry_names(const std::string& folder) {
  NameSet names;
  if (DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str())) {
    while (const dirent* e = ::readdir(dir)) names.insert(e->d_name);
    ::closedir(dir);
  }
  return names;
}

}  // namespace

void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

BatchOutcome rename_batch(const std::vector<BatchRow>& rows, const NamingSettings& settings,
                          BatchLog* log, const std::function<void(const std::string&)>& before_rename,
                          RunWatch* watch) {
  BatchOutcome outcome;
  if (rows.empty()) return outcome;
  NamingRule rule(settings);
  std::vector<PlanRow> plan_rows;
  plan_rows.reserve(rows.size());
  // A plan row points at its row's companions instead of copying them, so rows must stay as they
  // are until the plan is made.
  for (const BatchRow& row : rows)
    plan_rows.push_back({row.filename, rule.next_name(row.filename, row.selected, row.facts), row.selected,
                         row.companions.empty() ? nullptr : &row.companions, {}, {}});
  // The first row's folder stands for the whole batch: every move is built inside it. It is empty
  // for a bare file name, hence the "." below.
  const std::string folder = fs::path(rows.front().path).parent_path().string();
  const std::vector<PlannedName> names = plan_names(plan_rows, entry_names(folder),
                                                     {settings.extension_case, rule.equal_names_meant(),
                                                      disk_refuses_windows_names(folder.empty() ? "." : folder)});
  std::vector<MoveGroup> groups;
  std::vector<PlannedMove> plan;
  const bool by_inode = inodes_last(folder.empty() ? "." : folder);
  const auto add = [&](MoveGroup& group, const std::string& old_name, const std::string& new_name) {
    if (old_name == new_name) return;
    // plan.size() is read before the entry is added, so each move carries the index of its own
    // plan entry: a first photo with one companion gets 0 and 1.
    Move m{(fs::path(folder) / old_name).string(), (fs::path(folder) / new_name).string(), plan.size(), {}};
    // When the file cannot be looked up, the identity stays unknown and the move is still planned.
    if (std::optional<FileIdentity> id = identity_of(m.from)) m.id = *id;
    // Where inodes do not last, only what a file holds tells it from
    // another of its size and time after a crash.
    if (!by_inode && m.id.known()) m.id.fingerprint = content_fingerprint(m.from);
    plan.push_back({old_name, new_name, m.id});
    group.push_back(std::move(m));
  };
  const auto failed = [&](std::string text) {
    // The text is copied here before the next line moves it away.
    if (outcome.failures++ == 0) outcome.first_failure = text;
    outcome.failure_texts.push_back(std::move(text));
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The row is left out before it has a group, so its companions keep their names too.
    if (names[i].state == RowState::NotAName || names[i].state == RowState::NotOnDisk) {
      failed(fill(names[i].state == RowState::NotAName ? _("%1: %2 is not a file name")
                                                       : _("%1: %2 cannot be a name on this disk"),
                  {quoted_name(rows[i].filename), quoted_name(names[i].name)}));
      continue;
    }
    // An unchanged photo makes no group: its companions are not looked at, and it does not count
    // in to_rename.
    if (names[i].name == rows[i].filename) continue;
    if (rows[i].shown.known()) {
      const std::optional<FileIdentity> now = identity_of(rows[i].path);
      // A file that is no longer found has no identity to compare and goes on to the move.
      if (now && !still_the_file(rows[i].shown, *now, by_inode)) {
        failed(fill(_("%1 changed on the disk since it was shown: it keeps its name"),
                    {quoted_name(rows[i].filename)}));
        continue;
      }
    }
    MoveGroup group;
    add(group, rows[i].filename, names[i].name);
    for (std::size_t c = 0; c < names[i].companions.size(); ++c)
      add(group, rows[i].companions[c], names[i].companions[c]);
    groups.push_back(std::move(group));
  }
  // Groups are photos, not files: three photos with a companion each count as 3, though they make
  // up to six moves.
  outcome.to_rename = static_cast<int>(groups.size());
  if (groups.empty()) return outcome;
  // Without a log, logged keeps its default of true. When begin fails, the batch still runs, but
  // no move is reported and end is not called.
  if (log) outcome.logged = log->begin(plan);
  MoveRun run = run_groups(groups, true, outcome.logged ? log : nullptr, before_rename, watch);
  // The new names are flushed before the log is told that the batch is complete.
  sync_folder(folder);
  if (log && outcome.logged) outcome.logged = log->end();
  outcome.step.actions = std::move(run.done);
  // Planning failures came earlier, so the run's first failure is used only when there were none.
  // This must stay ahead of the addition below, which would hide that.
  if (outcome.failures == 0) outcome.first_failure = std::move(run.first_failure);
  outcome.failures += run.failures;
  outcome.failure_texts.insert(outcome.failure_texts.end(), std::make_move_iterator(run.failure_texts.begin()),
                               std::make_move_iterator(run.failure_texts.end()));
  outcome.renamed = run.groups_done;
  outcome.stopped = run.stopped;
  return outcome;
}

std::string batch_stopped_text(const BatchOutcome& outcome) {
  std::string text = fill(_("Cancelled: %1 of %2 renamed."),
                          {grouped_number(static_cast<unsigned long>(outcome.renamed)),
                           grouped_number(static_cast<unsigned long>(outcome.to_rename))});
  // Failures are added as a second sentence, so a stopped batch still tells of them.
  if (outcome.failures > 0)
    text += " " + counted("%1 image could not be renamed.", "%1 images could not be renamed.",
                          static_cast<unsigned long>(outcome.failures));
  return text;
}

std::string batch_failure_text(int failures, const std::string& first_failure) {
  // counted has already put the number in place of %1; it is listed again so that first_failure is
  // second and fills %2.
  return fill(counted("%1 image could not be renamed. %2.", "%1 images could not be renamed. %2.",
                      static_cast<unsigned long>(failures)),
              {std::to_string(failures), first_failure});
}
