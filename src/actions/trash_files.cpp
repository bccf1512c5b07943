/*
 * Sends groups of files to the trash in order and gathers what went. trash_groups runs one shared
 * step per file, which notes the file's identity, tells the log, calls trash_one and records the
 * result; the outcome then feeds trash_text.
 */
#include "actions/trash_files.h"

#include <gio/gio.h>

#include <filesystem>

#include "actions/trash_restore.h"
#include "names/display_text.h"
#include "names/i18n.h"

namespace {

// Empty, or why the file stays, in the words GIO gives.
std::string trash_one(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  GError* error = nullptr;
  std::string why;
  if (!g_file_trash(file, nullptr, &error)) why = error ? error->message : "";
  if (error) g_error_free(error);
  g_object_unref(file);
  return why;
}

}  // namespace

TrashOutcome trash_groups(const std::vector<TrashGroup>& groups, const TrashLog& log, RunWatch* watch) {
  TrashOutcome outcome;
  if (watch) watch->start(groups.size());
  std::size_t seq = 0;
  const auto trash = [&](const std::string& file, const std::string& shown) {
    TrashAction action;
    // Looked up before the move, which leaves nothing at the path. The number is used up even for
    // a file that cannot be looked at, so an image with two companions takes 0, 1 and 2 and the
    // next image 3.
    const bool known = trash_action_for(file, action);
    const std::size_t at = seq++;
    if (known && log.going) log.going(at, action);
    const std::string why = trash_one(file);
    if (!why.empty()) {
      if (known && log.stayed) log.stayed(at);
      outcome.failure = fill(_("\u201c%1\u201d could not be moved to the trash: %2"), {display_text(shown), why});
      return false;
    }
    if (known) outcome.trashed.push_back(action);
    return true;
  };
  for (const TrashGroup& group : groups) {
    if (watch && watch->stopped()) {
      outcome.stopped = true;
      break;
    }
    if (watch) watch->moving(group.name);
    // A failed image leaves its companions untried, so they stay beside it.
    if (!trash(group.path, group.name)) break;
    ++outcome.images;
    // The image is gone: its row goes, whatever becomes of its companions.
    outcome.gone.push_back(group.path);
    const std::string folder = std::filesystem::path(group.path).parent_path().string();
    for (const std::string& companion : group.companions)
      if (trash(folder + "/" + companion, companion)) ++outcome.companions;
    if (watch) watch->group_done();
    // Here a companion failed: the others of its group were still tried, but no further group is.
    if (!outcome.failure.empty()) break;
  }
  return outcome;
}

std::string trash_text(const TrashOutcome& o) {
  std::string done = counted("Moved %1 image to the trash.", "Moved %1 images to the trash.", o.images);
  if (o.companions > 0)
    done += " " + counted("%1 companion file went with them.", "%1 companion files went with them.", o.companions);
  if (!o.failure.empty()) return done + " " + o.failure + ".";
  if (o.stopped) return _("Cancelled:") + std::string(" ") + done + " " + _("Undo brings them back.");
  return done + " " + _("Undo brings them back.");
}
