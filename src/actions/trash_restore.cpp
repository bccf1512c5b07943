/*
 * Finds trashed files again and moves them back, and words the question before a trash and the
 * report after a restore. trash_action_for records a file's identity before it goes;
 * restore_from_trash later reads the home trash and those of the mounts concerned into a map keyed
 * by original path, picks the entry is_trashed_file recognises, and moves it to a free name. Its
 * RestoreOutcome counts the results, keeps what a later undo can retry, and feeds restore_text.
 */
#include "actions/trash_restore.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include <glib.h>

#include "names/display_text.h"
#include "names/i18n.h"
#include "renaming/free_name.h"
#include "renaming/rename_file.h"

namespace {

std::string quoted(const std::string& name) { return "\u201c" + display_text(name) + "\u201d"; }


struct TrashedFile {
  std::string file_path, info_path;
  struct stat entry {};
};

// The top of the mount that holds path: the trash of a removable disk is
// there, not in the home.
std::string mount_top(const std::string& path) {
  struct stat st {};
  std::filesystem::path at = std::filesystem::path(path).parent_path();
  if (::stat(at.c_str(), &st) != 0) return {};
  // Climbs while the parent is on the same device. For /media/usb/a/b.jpg with the disk mounted at
  // /media/usb, it starts at /media/usb/a, moves up to /media/usb and stops there, as /media has
  // another device.
  while (at.has_parent_path() && at != at.parent_path()) {
    struct stat up {};
    if (::stat(at.parent_path().c_str(), &up) != 0 || up.st_dev != st.st_dev) break;
    at = at.parent_path();
  }
  return at.string();
}

// Reads one trash folder's info files into what each trashed file came from.
void read_trash(const std::string& trash, const std::string& top,
                std::multimap<std::string, TrashedFile>& into) {
  const std::string info_dir = trash + "/info";
  DIR* dir = ::opendir(info_dir.c_str());
  if (!dir) return;
  const std::string suffix = ".trashinfo";
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    // A bare ".trashinfo" is skipped too, as it names no file. "a.jpg.trashinfo" has 15 characters
    // and the suffix 10, so the first 5, "a.jpg", name the file under files/.
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string info_path = info_dir + "/" + name;
    GKeyFile* key_file = g_key_file_new();
    gchar* escaped = nullptr;
    if (g_key_file_load_from_file(key_file, info_path.c_str(), G_KEY_FILE_NONE, nullptr))
      escaped = g_key_file_get_string(key_file, "Trash Info", "Path", nullptr);
    g_key_file_free(key_file);
    if (!escaped) continue;
    // The path is stored percent-escaped: "my%20cat.jpg" becomes "my cat.jpg". A malformed escape
    // gives null and the entry is passed over.
    gchar* original = g_uri_unescape_string(escaped, nullptr);
    g_free(escaped);
    if (!original) continue;
    std::string path = original;
    g_free(original);
    if (path.empty()) continue;
    if (path[0] != '/') path = top + "/" + path;  // the trash of a mount names paths from its top
    TrashedFile file;
    file.info_path = info_path;
    file.file_path = trash + "/files/" + name.substr(0, name.size() - suffix.size());
    // An info file whose trashed file is gone is passed over. lstat looks at a link itself, which
    // lets is_trashed_file refuse it.
    if (::lstat(file.file_path.c_str(), &file.entry) != 0) continue;
    into.emplace(path, file);
  }
  ::closedir(dir);
}

}  // namespace

std::string trash_question_detail(const std::vector<std::string>& names, std::size_t companion_files) {
  const int n = static_cast<int>(names.size());
  std::string text = counted("Move %1 checked image to the trash?", "Move %1 checked images to the trash?",
                             static_cast<unsigned long>(n));
  if (n <= 5) {
    text += "\n";
    for (int i = 0; i < n; ++i) text += (i ? ", " : "") + quoted(names[static_cast<std::size_t>(i)]);
  }
  if (companion_files > 0)
    text += "\n" + counted("%1 companion file (RAW or sidecar) goes with them.",
                           "%1 companion files (RAW or sidecars) go with them.", companion_files);
  return text + "\n" + _("Undo brings them back from the trash.");
}

bool trash_action_for(const std::string& path, TrashAction& action) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  // The values fill TrashAction by position, so their order must follow its fields. The time is in
  // nanoseconds: 2 s and 5 ns give 2000000005.
  action = {path, static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
            static_cast<long long>(st.st_size),
            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
  return true;
}

bool is_trashed_file(const TrashAction& a, const struct stat& entry) {
  if (S_ISLNK(entry.st_mode)) return false;
  // A rename within one file system keeps device and inode, so they find the file under its trash
  // name. An inode number can be reused once freed, so size and time must agree as well.
  if (static_cast<unsigned long long>(entry.st_dev) != a.device ||
      static_cast<unsigned long long>(entry.st_ino) != a.inode)
    return false;
  if (a.size < 0) return true;  // journaled before sizes were kept
  const long long mtime_ns = static_cast<long long>(entry.st_mtim.tv_sec) * 1000000000LL + entry.st_mtim.tv_nsec;
  return entry.st_size == a.size && mtime_ns == a.mtime_ns;
}

RestoreOutcome restore_from_trash(const std::vector<TrashAction>& trashed, RunWatch* watch) {
  RestoreOutcome outcome;
  std::multimap<std::string, TrashedFile> found;
  std::set<std::string> read;
  const std::string uid = std::to_string(::getuid());
  // Many files can share a mount, and reading a trash twice would enter its files twice.
  const auto read_once = [&](const std::string& trash, const std::string& top) {
    if (read.insert(trash).second) read_trash(trash, top, found);
  };
  read_once(std::string(g_get_user_data_dir()) + "/Trash", "/");
  for (const TrashAction& a : trashed) {
    const std::string top = mount_top(a.original_path);
    if (top.empty()) continue;
    read_once(top + "/.Trash/" + uid, top);
    read_once(top + "/.Trash-" + uid, top);
  }
  outcome.total = static_cast<int>(trashed.size());
  if (watch) watch->start(trashed.size());
  for (const TrashAction& a : trashed) {
    if (watch && watch->stopped()) {
      // What was not tried stays for a later undo.
      outcome.stopped = true;
      outcome.kept.push_back(a);
      // Going on rather than breaking off puts the other untried files into kept as well.
      continue;
    }
    if (watch) watch->moving(std::filesystem::path(a.original_path).filename().string());
    const TrashedFile* file = nullptr;
    // One path may have been trashed several times, so each entry under it is checked. found no
    // longer changes, which keeps the pointer good.
    for (auto [it, end] = found.equal_range(a.original_path); it != end; ++it)
      if (is_trashed_file(a, it->second.entry)) file = &it->second;
    if (!file) {
      ++outcome.missing;
      if (watch) watch->group_done();
      continue;
    }
    const std::filesystem::path original(a.original_path);
    const std::string folder = original.parent_path().string();
    FreeNameSearch search(folder, original.filename().string(), "");
    // EEXIST gets the loop started and keeps it going while the name tried is taken. Success or
    // another error ends it; when the names run out EEXIST remains and counts as a failure.
    int error = EEXIST;
    std::string name;
    while (error == EEXIST) {
      std::optional<std::string> next = search.next();
      if (!next) break;
      name = *next;
      error = move_file(file->file_path, (original.parent_path() / name).string()).error;
    }
    if (watch) watch->group_done();
    // The info file is left in place on a failure, as a later try finds the entry through it.
    if (error != 0) {
      std::string text = quoted(original.filename().string()) + ": " + failure_reason(error);
      if (outcome.failures++ == 0) outcome.first_failure = text;
      outcome.failure_texts.push_back(std::move(text));
      outcome.kept.push_back(a);
      continue;
    }
    ::unlink(file->info_path.c_str());
    ++outcome.restored;
    if (name != original.filename().string()) ++outcome.renamed;
  }
  return outcome;
}

std::string restore_text(const RestoreOutcome& o) {
  const auto n = [](int v) { return static_cast<unsigned long>(v); };
  std::string text = counted("Brought back %1 image from the trash.", "Brought back %1 images from the trash.",
                             n(o.restored));
  // This replaces the sentence above. total counts the whole step, missing and failed files too,
  // so 3 restored out of 10 reads "3 of 10".
  if (o.stopped)
    text = fill(_("Cancelled: %1 of %2 brought back from the trash. Undo brings back the rest."),
                {grouped_number(n(o.restored)), grouped_number(n(o.total))});
  if (o.renamed > 0)
    text += " " + counted("%1 image got a new name with a suffix: the old one was taken.",
                          "%1 images got new names with a suffix: the old one was taken.", n(o.renamed));
  if (o.missing > 0)
    text += " " + counted("%1 image is no longer in the trash.", "%1 images are no longer in the trash.",
                          n(o.missing));
  if (o.failures > 0)
    text += " " + fill(counted("%1 image could not be moved back. %2.", "%1 images could not be moved back. %2.",
                               n(o.failures)),
                       {std::to_string(o.failures), o.first_failure});
  return text;
}
