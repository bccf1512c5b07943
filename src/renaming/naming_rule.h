#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "metadata/photo_facts.h"
#include "names/name_parts.h"
#include "renaming/name_regex.h"
#include "renaming/pattern_fields.h"

// Where the number goes in a pattern: from the first '#' to the last, all
// included. width 0 means the pattern has no '#'.
struct NumberSpan {
  std::size_t first = 0;
  std::size_t width = 0;
};

NumberSpan number_span(const std::string& pattern);

// The number in decimal, zero-padded to width; a wider number is not cut.
std::string padded_number(long long number, std::size_t width);

// Restore gives each photo the name its camera gave it (kept by the journal
// from the first batch that renamed it); it has no row in the naming box.
enum class NamingMode { Sequential = 0, Replace = 1, Restore = 2 };

struct NamingSettings {
  NamingMode mode = NamingMode::Sequential;
  int start_number = 1;
  std::string pattern;
  std::string find;
  std::string replacement;
  bool find_regex = false;   // find is a regular expression, with groups in the replacement
  bool replace_all = false;  // every match, not only the first
  // Each capture day counts from the start number on its own.
  bool number_per_day = false;
  std::string folder_name;  // for the {folder} field
  // Of every checked name and its companions', in either mode.
  ExtensionCase extension_case = ExtensionCase::Keep;
};

// A word for a pattern that ends in an image's extension ("Wedding_###.jpg"):
// each name keeps its own, so the typed one doubles it. Empty otherwise.
std::string doubled_extension_note(const NamingSettings& settings);
// "5 photos share a second: they get _1, _2 …", by the finest field of the
// pattern; empty for none.
std::string shared_names_note(const NamingSettings& settings, int shared);
// A word for Number per day in a pattern without a date: each day's names
// repeat the day before's, and only suffixes tell them apart.
std::string days_apart_note(const NamingSettings& settings);

// The one rule that both the preview and the batch rename apply, row by row
// in store order, so that every file gets the name its label showed.
class NamingRule {
public:
  explicit NamingRule(NamingSettings settings);

  // The new name of a row with this current name. Only selected rows in
  // Sequential mode with a non-empty pattern use up a number.
  std::string next_name(const std::string& current_name, bool selected,
                        const PhotoFacts& facts = {});

  // Whether next_name reads the facts: when not, callers may pass none.
  bool needs_facts() const;
  // Whether equal names are the pattern's meaning: fields and no number,
  // so that photos of one second share a name and get _1, _2.
  bool equal_names_meant() const;
  // Whether the pattern holds this field, so callers fetch only what is read.
  bool uses(Field field) const;
  bool restores_camera_names() const { return settings.mode == NamingMode::Restore; }
  // Why a regular expression cannot be used, or empty.
  std::string regex_error() const;
  // Whether a match was cut off by the library's limit: from that name on,
  // every name stays as it is.
  bool cut_off() const { return stopped; }

private:
  std::string uncased_name(const std::string& current_name, const PhotoFacts& facts);
  std::string expanded(const std::string& digits, const std::string& current_name,
                       const PhotoFacts& facts);
  const std::string& cached_value(std::size_t piece, const PhotoFacts& facts, const std::string& current_name);
  // Appends a field that the name holds as the file has it; false for one
  // to work out.
  bool append_as_it_is(std::string& name, const PatternPiece& piece, const PhotoFacts& facts,
                       const std::string& current_name) const;

  NamingSettings settings;
  std::shared_ptr<const NameRegex> regex;  // compiled once, shared by copies of the rule
  bool stopped = false;
  NumberSpan span;
  ParsedPattern parsed;
  unsigned used_fields = 0;  // a bit per Field
  long long counter = 0;
  std::unordered_map<long long, long long> day_counters;
  // Neighbouring rows mostly share a day, a second, a camera or a lens,
  // and a date order interleaves a few cameras: each piece's last few
  // values are kept with what they were made from.
  struct Cached {
    long long key = -1;
    std::string from, value;
    bool valid = false;
  };
  struct Ways {
    std::array<Cached, 4> entry;
    std::size_t next = 0;
  };
  std::vector<Ways> cache;
};
