/*
 * Turns presets into key file text and back, for a single shared preset and for the program's own
 * list, and picks the preset that suits a folder. Both forms go through the same put and take, so
 * they hold the same keys and differ in their group names and in how strictly they are read. A
 * shared file is refused with a reason at the first fault, while the list keeps whichever presets
 * can be read.
 */
#include "settings/presets.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include <glib.h>

#include "names/display_text.h"
#include "names/i18n.h"
#include "settings/naming_keys.h"

namespace {

constexpr const char* file_group = "Quillmark Preset";
constexpr const char* store_group = "Quillmark Presets";

using KeyFile = std::unique_ptr<GKeyFile, decltype(&g_key_file_free)>;
KeyFile new_key_file() { return {g_key_file_new(), &g_key_file_free}; }

void put(GKeyFile* f, const char* group, const Preset& p) {
  g_key_file_set_string(f, group, "Name", p.name.c_str());
  put_naming(f, group, p.naming);
  // Camera and prefix are written only when set; take leaves them empty when their keys are
  // missing, so the round trip holds.
  if (!p.camera.empty()) g_key_file_set_string(f, group, "Camera", p.camera.c_str());
  if (!p.prefix.empty()) g_key_file_set_string(f, group, "Prefix", p.prefix.c_str());
}

// The preset of group, or the reason it is not one.
std::optional<Preset> take(GKeyFile* f, const char* group, std::string& why) {
  // These are checked up front because take_text and take_naming accept a missing key, and a
  // preset without a pattern would quietly get the default one.
  for (const char* key : {"Name", "NamingMode", "Pattern"})
    if (!g_key_file_has_key(f, group, key, nullptr)) {
      why = fill(_("it has no %1"), {key});
      return std::nullopt;
    }
  Preset p;
  if (!take_text(f, group, "Name", p.name, why) || !take_naming(f, group, p.naming, why) ||
      !take_text(f, group, "Camera", p.camera, why) || !take_text(f, group, "Prefix", p.prefix, why))
    return std::nullopt;
  // The key can be there with nothing after it, which the check for its presence lets through.
  if (p.name.empty()) {
    why = _("its name is empty");
    return std::nullopt;
  }
  return p;
}

// Gives none both for a missing version and for one that is not a whole number.
std::optional<int> version_of(GKeyFile* f, const char* group) {
  GError* error = nullptr;
  const int version = g_key_file_get_integer(f, group, "Version", &error);
  if (error) {
    g_error_free(error);
    return std::nullopt;
  }
  return version;
}

}  // namespace

std::string preset_file_text(const Preset& preset) {
  KeyFile f = new_key_file();
  g_key_file_set_integer(f.get(), file_group, "Version", preset_version);
  put(f.get(), file_group, preset);
  gchar* data = g_key_file_to_data(f.get(), nullptr, nullptr);
  std::string out = data ? data : "";
  g_free(data);
  return out;
}

std::optional<Preset> preset_from_file_text(const std::string& text, std::string& why) {
  KeyFile f = new_key_file();
  GError* error = nullptr;
  if (!g_key_file_load_from_data(f.get(), text.data(), text.size(), G_KEY_FILE_NONE, &error)) {
    why = fill(_("The file is not a Quillmark preset: %1."), {error ? error->message : "?"});
    if (error) g_error_free(error);
    return std::nullopt;
  }
  if (!g_key_file_has_group(f.get(), file_group)) {
    why = _("The file is not a Quillmark preset.");
    return std::nullopt;
  }
  // The version is judged before the contents, so that a preset of another version is refused for
  // that and not for a mode or key it happens to have.
  const std::optional<int> version = version_of(f.get(), file_group);
  if (!version) {
    why = _("The preset file is not whole: it has no version.");
    return std::nullopt;
  }
  if (*version != preset_version) {
    why = fill(_("The preset is of version %1, which this Quillmark does not know (it reads version %2)."),
               {std::to_string(*version), std::to_string(preset_version)});
    return std::nullopt;
  }
  // take gives only a clause, such as "it has no Pattern", which is set into the full sentence
  // here.
  std::string reason;
  std::optional<Preset> p = take(f.get(), file_group, reason);
  if (!p) why = fill(_("The preset file is not whole: %1."), {reason});
  return p;
}

std::vector<Preset> read_presets(const std::string& file, std::string& note) {
  std::vector<Preset> presets;
  note.clear();
  std::error_code ec;
  // The error code keeps exists from throwing; a path that cannot be examined counts as missing
  // and gives no note.
  if (file.empty() || !std::filesystem::exists(file, ec)) return presets;
  KeyFile f = new_key_file();
  GError* error = nullptr;
  if (!g_key_file_load_from_file(f.get(), file.c_str(), G_KEY_FILE_NONE, &error)) {
    note = fill(_("quillmark: the presets in %1 cannot be read (%2)."), {file, error ? error->message : "?"});
    if (error) g_error_free(error);
    return presets;
  }
  const std::optional<int> version = version_of(f.get(), store_group);
  // Unlike a shared file, a list without a readable version is still read.
  if (version && *version != preset_version) {
    note = fill(_("quillmark: the presets in %1 are of a newer version: left as they are."), {file});
    return presets;
  }
  gsize count = 0;
  gchar** groups = g_key_file_get_groups(f.get(), &count);
  for (gsize i = 0; i < count; ++i) {
    // Only a match at position 0 counts. The trailing space matters: it keeps out groups that
    // merely start with the same word.
    if (std::string(groups[i]).rfind("Preset ", 0) != 0) continue;
    std::string why;
    // A preset that is refused is left out, and the rest are still returned.
    if (std::optional<Preset> p = take(f.get(), groups[i], why)) presets.push_back(std::move(*p));
  }
  g_strfreev(groups);
  return presets;
}

bool write_presets(const std::string& file, const std::vector<Preset>& presets, std::string& error_text) {
  KeyFile f = new_key_file();
  g_key_file_set_integer(f.get(), store_group, "Version", preset_version);
  // Groups are numbered from 1 by position, so a preset's number is not a lasting identity:
  // removing the first renumbers the others.
  for (std::size_t i = 0; i < presets.size(); ++i)
    put(f.get(), ("Preset " + std::to_string(i + 1)).c_str(), presets[i]);
  std::error_code ec;
  // A failure here is not checked, as saving into a missing folder then fails and gives the
  // reason.
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  GError* error = nullptr;
  if (!g_key_file_save_to_file(f.get(), file.c_str(), &error)) {
    error_text = error ? error->message : "?";
    if (error) g_error_free(error);
    return false;
  }
  return true;
}

// The result points into presets and is valid only while that vector is unchanged. The camera and
// filename pointers of each photo must not be null.
const Preset* preset_offered(const std::vector<Preset>& presets, const std::vector<ShotBy>& photos) {
  if (photos.empty()) return nullptr;
  for (const Preset& p : presets) {
    // A preset with neither camera nor prefix is not tied to any photos, so it is never offered.
    if (p.camera.empty() && p.prefix.empty()) continue;
    std::size_t matching = 0;
    for (const ShotBy& photo : photos)
      if ((!p.camera.empty() && *photo.camera == p.camera) ||
          (!p.prefix.empty() && photo.filename->rfind(p.prefix, 0) == 0))
        ++matching;
    // Strictly more than half, without the rounding of a division: of 10 photos 5 are not enough
    // and 6 are, of 5 it takes 3. A photo that matches by both camera and prefix counts once. The
    // first preset to pass wins, even if a later one matches more photos.
    if (matching * 2 > photos.size()) return &p;
  }
  return nullptr;
}
