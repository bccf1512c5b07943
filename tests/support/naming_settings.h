/*
 * Builds NamingSettings in one call, for a replacement or for a numbered pattern; fields not set
 * here keep their defaults.
 */
#pragma once

#include <string>

#include "renaming/naming_rule.h"

inline NamingSettings replace_settings(const std::string& find, const std::string& with) {
  NamingSettings s;
  s.mode = NamingMode::Replace;
  s.find = find;
  s.replacement = with;
  return s;
}

inline NamingSettings pattern_settings(const std::string& pattern, int start = 1) {
  NamingSettings s;
  s.pattern = pattern;
  s.start_number = start;
  return s;
}
