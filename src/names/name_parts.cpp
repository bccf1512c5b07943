/*
 * Splits a name into stem and extension, changes an extension's letter case and checks that a name
 * is a single folder entry. extension_start decides where the split falls, and extension_of and
 * stem_of both cut there, so the two parts joined give the name back.
 */
#include "names/name_parts.h"

#include <string_view>

namespace {

// Only text is lowered; lower must come in lower case already.
bool same_letters(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

std::size_t extension_start(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return name.size();
  const std::string_view last = name.substr(dot);
  // "IMG.MP.jpg" has its last dot at 6 and ".MP" at 3, so the extension starts at 3. The test for
  // dot >= 3 keeps dot - 3 from wrapping below zero.
  if (dot >= 3 && (same_letters(last, ".jpg") || same_letters(last, ".jpeg")) &&
      same_letters(name.substr(dot - 3, 3), ".mp"))
    return dot - 3;
  return dot;
}

std::string extension_of(const std::string& name) { return name.substr(extension_start(name)); }

std::string stem_of(const std::string& name) { return name.substr(0, extension_start(name)); }

void recase_from(std::string& text, std::size_t from, ExtensionCase letter_case) {
  if (letter_case == ExtensionCase::Keep) return;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (letter_case == ExtensionCase::Lower && c >= 'A' && c <= 'Z') text[i] = static_cast<char>(c - 'A' + 'a');
    if (letter_case == ExtensionCase::Upper && c >= 'a' && c <= 'z') text[i] = static_cast<char>(c - 'a' + 'A');
  }
}

std::string with_extension_case(std::string name, ExtensionCase letter_case) {
  const auto dot = name.rfind('.');
  if (dot != std::string::npos) recase_from(name, dot, letter_case);
  return name;
}

bool is_one_name(std::string_view name) {
  // A NUL would end the name early in any call that takes a C string.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}
