#include "renaming/name_regex.h"

#include <glib.h>

#include "names/i18n.h"

NameRegex::NameRegex(const std::string& pattern, const std::string& r, bool replace_all)
    : replacement(r), all(replace_all) {
  GError* error = nullptr;
  // Names are bytes: a name that is not UTF-8 is matched as bytes rather
  // than refused.
  const auto flags = static_cast<GRegexCompileFlags>(G_REGEX_OPTIMIZE | G_REGEX_RAW);
  // Compiled as typed first, so that a message points into what the user wrote.
  GRegex* as_typed = g_regex_new(pattern.c_str(), flags, static_cast<GRegexMatchFlags>(0), &error);
  if (!as_typed) {
    why = fill(_("The expression cannot be used: %1"), {error ? error->message : ""});
    g_clear_error(&error);
    return;
  }
  g_regex_unref(as_typed);
  // A name is at most a few hundred bytes: a match that takes more than
  // this many steps backtracks without end. PCRE2's own limit took 20-40 ms
  // to reach on each name, longer than a frame.
  regex = g_regex_new(("(*LIMIT_MATCH=100000)" + pattern).c_str(), flags, static_cast<GRegexMatchFlags>(0), &error);
  if (!regex) {
    why = fill(_("The expression cannot be used: %1"), {error ? error->message : ""});
    g_clear_error(&error);
    return;
  }
  gboolean references = FALSE;
  if (!g_regex_check_replacement(replacement.c_str(), &references, &error)) {
    why = fill(_("The replacement cannot be used: %1"), {error ? error->message : ""});
    g_clear_error(&error);
  }
}

NameRegex::~NameRegex() {
  if (regex) g_regex_unref(regex);
}

std::optional<std::string> NameRegex::apply(const std::string& name) const {
  if (!regex || !why.empty()) return name;
  GError* error = nullptr;
  if (all) {
    gchar* out = g_regex_replace(regex, name.c_str(), static_cast<gssize>(name.size()), 0, replacement.c_str(),
                                 static_cast<GRegexMatchFlags>(0), &error);
    if (!out) {
      g_clear_error(&error);
      return std::nullopt;
    }
    std::string result(out);
    g_free(out);
    return result;
  }
  GMatchInfo* match = nullptr;
  const gboolean found = g_regex_match_full(regex, name.c_str(), static_cast<gssize>(name.size()), 0,
                                            static_cast<GRegexMatchFlags>(0), &match, &error);
  if (error) {
    g_clear_error(&error);
    g_match_info_free(match);
    return std::nullopt;
  }
  std::string result = name;
  gint from = 0, to = 0;
  if (found && g_match_info_fetch_pos(match, 0, &from, &to)) {
    gchar* with = g_match_info_expand_references(match, replacement.c_str(), &error);
    g_clear_error(&error);
    result.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from), with ? with : "");
    g_free(with);
  }
  g_match_info_free(match);
  return result;
}
