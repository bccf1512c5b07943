#include "names/name_parts.h"

std::string extension_of(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string stem_of(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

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
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}
