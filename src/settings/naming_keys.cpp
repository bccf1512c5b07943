/*
 * Stores a naming choice in one group of a GKeyFile and reads it back over the values the caller
 * passes in. Texts are strict: one that is not plain, or a mode or extension word not in the
 * tables, fails the whole read with a reason. The start number and the switches are lenient, and a
 * bad one leaves the value as it was.
 */
#include "settings/naming_keys.h"

#include <algorithm>
#include <utility>

#include "names/display_text.h"
#include "names/i18n.h"

namespace {

// A word's position is the number kept in NamingChoice, and the word itself is what files hold.
// Reordering changes what the numbers mean, renaming makes existing files unreadable, and adding
// one needs the clamps below widened.
const char* const modes[] = {"Sequential", "Replace"};
const char* const cases[] = {"Keep", "Lower", "Upper"};

// Which of names text is, or -1.
template <std::size_t N>
int index_of(const char* const (&names)[N], const std::string& text) {
  for (std::size_t i = 0; i < N; ++i)
    if (text == names[i]) return static_cast<int>(i);
  return -1;
}

}  // namespace

void put_naming(GKeyFile* f, const char* group, const NamingChoice& n) {
  g_key_file_set_string(f, group, "NamingMode", modes[std::clamp(n.naming_mode, 0, 1)]);
  g_key_file_set_string(f, group, "Pattern", n.pattern.c_str());
  g_key_file_set_string(f, group, "Find", n.find.c_str());
  g_key_file_set_string(f, group, "Replacement", n.replacement.c_str());
  g_key_file_set_boolean(f, group, "FindRegex", n.find_regex);
  g_key_file_set_boolean(f, group, "ReplaceAll", n.replace_all);
  g_key_file_set_integer(f, group, "StartNumber", n.start_number);
  g_key_file_set_boolean(f, group, "NumberPerDay", n.number_per_day);
  g_key_file_set_boolean(f, group, "Companions", n.companions);
  g_key_file_set_string(f, group, "Extension", cases[std::clamp(n.extension_case, 0, 2)]);
}

bool take_text(GKeyFile* f, const char* group, const char* key, std::string& out, std::string& why) {
  // An absent key is no error: out keeps what the caller put there, which serves as the default.
  if (!g_key_file_has_key(f, group, key, nullptr)) return true;
  gchar* value = g_key_file_get_string(f, group, key, nullptr);  // none when not UTF-8
  std::string text = value ? value : "";
  g_free(value);
  if (!value || !is_plain_text(text)) {
    why = fill(_("its %1 is not plain text"), {key});
    return false;
  }
  out = std::move(text);
  return true;
}

bool take_naming(GKeyFile* f, const char* group, NamingChoice& n, std::string& why) {
  // Starts from the words for the present values, so a missing key finds its way back to the same
  // number: extension_case 1 becomes "Lower" and then 1 again.
  std::string mode = modes[std::clamp(n.naming_mode, 0, 1)], extension = cases[std::clamp(n.extension_case, 0, 2)];
  // Stops at the first text refused, by which time earlier ones may already be in n. After false,
  // the caller should not use n.
  if (!take_text(f, group, "NamingMode", mode, why) || !take_text(f, group, "Pattern", n.pattern, why) ||
      !take_text(f, group, "Find", n.find, why) || !take_text(f, group, "Replacement", n.replacement, why) ||
      !take_text(f, group, "Extension", extension, why))
    return false;
  n.naming_mode = index_of(modes, mode);
  if (n.naming_mode < 0) {
    why = fill(_("its naming mode \u201c%1\u201d is not one this program knows"), {mode});
    return false;
  }
  n.extension_case = index_of(cases, extension);
  if (n.extension_case < 0) {
    why = fill(_("its extension \u201c%1\u201d is not one this program knows"), {extension});
    return false;
  }
  GError* error = nullptr;
  const int start = g_key_file_get_integer(f, group, "StartNumber", &error);
  // Zero and 100000 are both accepted; 100001 leaves the number as it was.
  if (!error && start >= 0 && start <= 100000) n.start_number = start;
  g_clear_error(&error);
  // A switch that is missing or not a boolean keeps its default.
  for (const auto& [key, value] : {std::pair<const char*, bool*>{"NumberPerDay", &n.number_per_day},
                                   {"Companions", &n.companions},
                                   {"FindRegex", &n.find_regex},
                                   {"ReplaceAll", &n.replace_all}}) {
    // The call returns false on failure too, so only error tells an unreadable switch from one
    // that is off. It is cleared on each turn because GLib expects it empty at the next call.
    const gboolean on = g_key_file_get_boolean(f, group, key, &error);
    if (!error) *value = on;
    g_clear_error(&error);
  }
  return true;
}
