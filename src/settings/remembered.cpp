/*
 * Keeps the window's state between launches in one group of a GLib key file. Reading starts from a
 * default Remembered and overwrites a field only when its stored value passes that field's check,
 * so a bad entry costs itself and not the rest. Writing builds a new key file from the struct and
 * replaces the one on disk. The list of recent patterns is kept in order in memory by a separate
 * helper.
 */
#include "settings/remembered.h"

#include <algorithm>
#include <filesystem>

#include <glib.h>

#include "names/display_text.h"
#include "names/i18n.h"
#include "settings/naming_keys.h"

namespace {

// Reads and writes share this group: under another name, settings already saved would read back as
// defaults.
constexpr const char* group = "Window";

// A GKeyFile that frees itself.
struct KeyFile {
  GKeyFile* file = g_key_file_new();
  ~KeyFile() { g_key_file_free(file); }
  KeyFile() = default;
  // A copy would hold the same pointer, and the two destructors would free it twice.
  KeyFile(const KeyFile&) = delete;
  KeyFile& operator=(const KeyFile&) = delete;
};

// The key's value, kept only when there and within [low, high].
void read_int(GKeyFile* file, const char* key, int low, int high, int& out) {
  // A failed read returns 0, which is a valid Sort, so only error tells a missing or malformed key
  // from a stored zero. Zoom=700 parses but lies outside 60 to 600, and out keeps its 220.
  GError* error = nullptr;
  const int value = g_key_file_get_integer(file, group, key, &error);
  if (error) {
    g_error_free(error);
    return;
  }
  if (value >= low && value <= high) out = value;
}

void read_bool(GKeyFile* file, const char* key, bool& out) {
  // FALSE is also what a failed read returns, hence the check of error before out is touched.
  GError* error = nullptr;
  const gboolean value = g_key_file_get_boolean(file, group, key, &error);
  if (error) {
    g_error_free(error);
    return;
  }
  out = value;
}

// Plain text only: a pattern or a folder, never bytes that would change
// what they mean.
void read_text(GKeyFile* file, const char* key, std::string& out) {
  gchar* value = g_key_file_get_string(file, group, key, nullptr);
  if (!value) return;
  std::string text = value;
  g_free(value);
  if (is_plain_text(text)) out = std::move(text);
}

}  // namespace

std::string settings_file() {
  return (std::filesystem::path(g_get_user_config_dir()) / "quillmark" / "settings.ini").string();
}

Remembered read_remembered(const std::string& path, std::string& note) {
  Remembered r;
  note.clear();
  std::error_code ec;
  // The error_code overload does not throw; a path that cannot be examined counts as absent and
  // leaves note empty.
  if (path.empty() || !std::filesystem::exists(path, ec)) return r;
  KeyFile keys;
  GError* error = nullptr;
  if (!g_key_file_load_from_file(keys.file, path.c_str(), G_KEY_FILE_NONE, &error)) {
    note = fill(_("quillmark: the settings in %1 cannot be read (%2): starting from the defaults."),
                {path, error ? error->message : "?"});
    if (error) g_error_free(error);
    return r;
  }
  GKeyFile* f = keys.file;
  // The naming is taken whole or not at all: half of it would name the
  // photos in a way nobody chose.
  NamingChoice naming;
  std::string why;
  if (take_naming(f, group, naming, why)) r.naming = std::move(naming);
  read_int(f, "Sort", 0, 3, r.sort);
  read_int(f, "Zoom", 60, 600, r.zoom);
  read_int(f, "Width", 200, 100000, r.width);
  read_int(f, "Height", 150, 100000, r.height);
  read_bool(f, "Maximized", r.maximized);
  read_text(f, "LastFolder", r.last_folder);
  gsize count = 0;
  if (gchar** patterns = g_key_file_get_string_list(f, group, "RecentPatterns", &count, nullptr)) {
    // Entries that are empty or not plain text are skipped without counting towards the limit.
    for (gsize i = 0; i < count && r.recent_patterns.size() < Remembered::recent_limit; ++i)
      if (is_plain_text(patterns[i]) && *patterns[i]) r.recent_patterns.emplace_back(patterns[i]);
    g_strfreev(patterns);
  }
  return r;
}

bool write_remembered(const std::string& path, const Remembered& r, std::string& error_text) {
  KeyFile keys;
  GKeyFile* f = keys.file;
  put_naming(f, group, r.naming);
  g_key_file_set_integer(f, group, "Sort", r.sort);
  g_key_file_set_integer(f, group, "Zoom", r.zoom);
  g_key_file_set_integer(f, group, "Width", r.width);
  g_key_file_set_integer(f, group, "Height", r.height);
  g_key_file_set_boolean(f, group, "Maximized", r.maximized);
  g_key_file_set_string(f, group, "LastFolder", r.last_folder.c_str());
  // These pointers borrow from r's strings, which outlive the call; the key file makes its own
  // copies.
  std::vector<const gchar*> patterns;
  for (const std::string& p : r.recent_patterns) patterns.push_back(p.c_str());
  g_key_file_set_string_list(f, group, "RecentPatterns", patterns.data(), patterns.size());
  std::error_code ec;
  // A failure here is not reported by itself: the save below then fails and gives the reason.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  GError* error = nullptr;
  // Through a temporary file and a rename: the old settings or the new.
  if (!g_key_file_save_to_file(f, path.c_str(), &error)) {
    error_text = error ? error->message : "?";
    if (error) g_error_free(error);
    return false;
  }
  return true;
}

// Removing the old occurrence before inserting keeps entries unique: b used again turns a, b, c
// into b, a, c. An eleventh pattern pushes out the oldest.
void remember_pattern(std::vector<std::string>& patterns, const std::string& pattern) {
  if (pattern.empty()) return;
  patterns.erase(std::remove(patterns.begin(), patterns.end(), pattern), patterns.end());
  patterns.insert(patterns.begin(), pattern);
  if (patterns.size() > Remembered::recent_limit) patterns.resize(Remembered::recent_limit);
}
