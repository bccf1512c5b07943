#include "renaming/naming_rule.h"

#include <utility>

NumberSpan number_span(const std::string& pattern) {
  const auto first = pattern.find('#');
  if (first == std::string::npos) return {};
  const auto last = pattern.rfind('#');
  return {first, last - first + 1};
}

std::string extension_of(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string stem_of(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string padded_number(long long number, std::size_t width) {
  std::string digits = std::to_string(number);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

NamingRule::NamingRule(NamingSettings s) : settings(std::move(s)), span(number_span(settings.pattern)) {}

std::string NamingRule::next_name(const std::string& current_name, bool selected) {
  if (!selected) return current_name;
  if (settings.mode == NamingMode::Sequential) {
    if (settings.pattern.empty()) return current_name;
    const long long number = static_cast<long long>(settings.start_number) + counter;
    ++counter;
    const std::string digits = padded_number(number, span.width);
    const std::string extension = extension_of(current_name);
    if (span.width == 0) return settings.pattern + "_" + digits + extension;
    std::string name = settings.pattern;
    name.replace(span.first, span.width, digits);
    return name + extension;
  }
  if (settings.find.empty()) return current_name;
  const auto at = current_name.find(settings.find);
  if (at == std::string::npos) return current_name;
  std::string name = current_name;
  name.replace(at, settings.find.size(), settings.replacement);
  return name;
}
