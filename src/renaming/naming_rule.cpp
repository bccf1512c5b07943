/*
 * Turns each row's current name into its new one: by counting into a pattern, by find and replace,
 * or by going back to the camera's name. next_name is the way in; it hands the row to
 * uncased_name, then settles the extension's letter case. For a pattern with fields, expanded
 * walks the parsed pieces and takes each value straight from the facts or through a small cache.
 * Counters, cache and stop flag carry over between calls, so a rule must see each row once and in
 * order, and a fresh pass needs fresh counters. The notes at the end need no rule object.
 */
#include "renaming/naming_rule.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "metadata/capture_time.h"
#include "names/i18n.h"
#include "names/image_names.h"

// Text between two '#' belongs to the span and is lost when the number goes in: "a#b#c" gives
// first 1 and width 3, so number 1 makes "a001c".
NumberSpan number_span(const std::string& pattern) {
  const auto first = pattern.find('#');
  if (first == std::string::npos) return {};
  const auto last = pattern.rfind('#');
  return {first, last - first + 1};
}

// Width 3 turns 7 into "007" and leaves 1234 whole. The sizes are compared first because the
// subtraction is unsigned and would wrap round to a huge count.
std::string padded_number(long long number, std::size_t width) {
  std::string digits = std::to_string(number);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// span and parsed read the member settings, not the moved-from argument; this works because
// settings is declared before them in the class.
NamingRule::NamingRule(NamingSettings s)
    : settings(std::move(s)), span(number_span(settings.pattern)), parsed(parse_pattern(settings.pattern)) {
  // number_span also counts a '#' inside a field. For "{date:%Y#}_##" it gives first 8 and width
  // 5, while the parser, which looks at plain text alone, gives 11 and 2.
  if (parsed.has_fields) span = {parsed.span_first, parsed.span_width};
  for (const PatternPiece& piece : parsed.pieces) used_fields |= 1u << static_cast<unsigned>(piece.field);
  // A null regex tells uncased_name to search literally. An expression that cannot be used still
  // makes an object here, whose error() then keeps the names as they are.
  if (settings.mode == NamingMode::Replace && settings.find_regex && !settings.find.empty())
    regex = std::make_shared<const NameRegex>(settings.find, settings.replacement, settings.replace_all);
}

std::string NamingRule::regex_error() const { return regex ? regex->error() : std::string(); }

// Number per day reads the capture time even in a pattern without fields, to pick the day's
// counter.
bool NamingRule::needs_facts() const {
  return settings.mode == NamingMode::Restore ||
         (settings.mode == NamingMode::Sequential && (parsed.has_fields || settings.number_per_day));
}

bool NamingRule::equal_names_meant() const {
  return settings.mode == NamingMode::Sequential && parsed.has_fields && span.width == 0;
}

// False in Restore mode, although that mode reads facts.camera_name: a caller that fetches facts
// one by one has to ask restores_camera_names as well.
bool NamingRule::uses(Field field) const {
  return settings.mode == NamingMode::Sequential && (used_fields >> static_cast<unsigned>(field) & 1u);
}

std::string NamingRule::next_name(const std::string& current_name, bool selected,
                                  const PhotoFacts& facts) {
  // Leaving here, before uncased_name, keeps an unchecked row from using up a number.
  if (!selected) return current_name;
  if (settings.extension_case == ExtensionCase::Keep) return uncased_name(current_name, facts);
  return with_extension_case(uncased_name(current_name, facts), settings.extension_case);
}

// Sequential sets the row's extension apart and puts it back. Find and replace works on the whole
// name, so a search for "jpg" can change the extension too.
std::string NamingRule::uncased_name(const std::string& current_name, const PhotoFacts& facts) {
  if (settings.mode == NamingMode::Restore) return facts.camera_name.empty() ? current_name : facts.camera_name;
  if (settings.mode == NamingMode::Sequential) {
    if (settings.pattern.empty()) return current_name;
    // A reference, so that the increment below lands in the right counter: the shared one, or the
    // day's own, which starts at 0 when that day is first met. With start number 5, the first
    // photo of each day gets 5 and the second 6. The sum is made in long long, so a start near the
    // top of int does not overflow.
    long long& used = settings.number_per_day ? day_counters[capture_day(facts.capture_key)] : counter;
    const long long number = static_cast<long long>(settings.start_number) + used;
    ++used;
    const std::string digits = padded_number(number, span.width);
    const std::string extension = extension_of(current_name);
    if (parsed.has_fields) return expanded(digits, current_name, facts) + extension;
    if (span.width == 0) return settings.pattern + "_" + digits + extension;
    std::string name = settings.pattern;
    name.replace(span.first, span.width, digits);
    return name + extension;
  }
  if (settings.find.empty()) return current_name;
  if (regex) {
    // stopped stays set for the life of this rule object, so after one cut-off match later names
    // are not even tried.
    if (stopped || !regex->error().empty()) return current_name;
    std::optional<std::string> name = regex->apply(current_name);
    if (!name) {
      // One name took the library to its limit: the rest would too, each
      // holding the window as long.
      stopped = true;
      return current_name;
    }
    return *name;
  }
  std::string name = current_name;
  if (settings.replace_all) {
    // The search goes on after the replacement, not inside it: "a" to "aa" turns "cat" into "caat"
    // and ends. An empty find, which would match everywhere, has already returned above.
    for (std::size_t at = 0; (at = name.find(settings.find, at)) != std::string::npos;
         at += settings.replacement.size())
      name.replace(at, settings.find.size(), settings.replacement);
    return name;
  }
  const auto at = current_name.find(settings.find);
  if (at == std::string::npos) return current_name;
  name.replace(at, settings.find.size(), settings.replacement);
  return name;
}

// Builds the name without its extension. The span may swallow whole fields: in "#{iso}#" it is 7
// wide, so number 1 gives "0000001" and the field is skipped.
std::string NamingRule::expanded(const std::string& digits, const std::string& current_name,
                                 const PhotoFacts& facts) {
  const std::string& pattern = settings.pattern;
  const std::size_t span_end = span.first + span.width;
  std::string name;
  name.reserve(pattern.size() + 32);
  for (std::size_t p = 0; p < parsed.pieces.size(); ++p) {
    const PatternPiece& piece = parsed.pieces[p];
    if (piece.field != Field::Text) {
      // A field between the first and the last '#' goes with the span.
      if ((span.width == 0 || piece.end <= span.first || piece.begin >= span_end) &&
          !append_as_it_is(name, piece, facts, current_name))
        name += cached_value(p, facts, current_name);
      continue;
    }
    if (span.width == 0 || piece.end <= span.first || piece.begin >= span_end) {
      name.append(pattern, piece.begin, piece.end - piece.begin);
      continue;
    }
    // Text that meets the span: what lies before it is copied, the digits go in with the piece
    // holding the first '#', and what lies after it is copied. A later piece within the span
    // begins past span.first, so the digits are written once.
    if (piece.begin < span.first) name.append(pattern, piece.begin, span.first - piece.begin);
    if (piece.begin <= span.first) name += digits;
    if (piece.end > span_end) name.append(pattern, span_end, piece.end - span_end);
  }
  // Fields name the photo: with no '#' they stand alone, and photos that
  // come out equal are told apart by the usual suffixes.
  return name;
}

// On false nothing has been added to name, so expanded can append the cached value instead. True
// with nothing added is a result too: a camera name without final digits gives an empty {camnum}.
bool NamingRule::append_as_it_is(std::string& name, const PatternPiece& piece, const PhotoFacts& facts,
                                  const std::string& current_name) const {
  // Most values of the camera and the shot go into the name as the file
  // has them: appended from where they lie, with no value made or looked up.
  if (piece.letter_case != FieldCase::AsIs) return false;
  const std::string& named = facts.camera_name.empty() ? current_name : facts.camera_name;
  std::string_view value;
  bool clean = false;  // the shot's settings were made fit for names when read
  switch (piece.field) {
    case Field::Camera: value = facts.camera; break;
    case Field::Make: value = facts.make; break;
    case Field::Model: value = model_without_make_view(facts.camera, facts.make); break;
    case Field::Serial: value = facts.serial; break;
    case Field::Lens:
    case Field::Focal:
    case Field::Iso:
    case Field::Aperture:
    case Field::Shutter:
      // The cases above are the very fields shot_setting_of maps; for another field this would
      // dereference an empty optional.
      value = shot_setting_view(facts.shot_settings, *shot_setting_of(piece.field));
      clean = true;
      break;
    case Field::Camnum:
      append_camera_number(name, camera_number_view(named), piece.width);
      return true;
    default: return false;
  }
  if (!clean && !clean_field_text(value)) return false;
  name.append(value);
  return true;
}

// The reference points into the cache, and a later miss on the same piece may overwrite it, so it
// is to be used at once, as expanded does.
const std::string& NamingRule::cached_value(std::size_t p, const PhotoFacts& facts,
                                            const std::string& current_name) {
  if (cache.size() != parsed.pieces.size()) cache.resize(parsed.pieces.size());
  const PatternPiece& piece = parsed.pieces[p];
  long long key = 0;
  // What the value is made of, read in place: most rows share it with one
  // of the last few (their day, camera, lens), and nothing is copied to
  // find out.
  std::string_view from;
  const std::string& named = facts.camera_name.empty() ? current_name : facts.camera_name;
  // key and from together must cover whatever field_value reads that differs between rows;
  // anything left out would hand one photo another's value.
  switch (piece.field) {
    case Field::Date: key = capture_day(facts.capture_key); break;
    case Field::Time:
    // Whole seconds, rounded down: -1 and -1000 both give -1. Plain division would turn -1 into 0
    // and mix it with the second after.
    case Field::DateFormat: key = (facts.capture_key - (facts.capture_key < 0 ? 999 : 0)) / 1000; break;
    case Field::Subsec: from = facts.subsec; break;
    case Field::Camera: from = facts.camera; break;
    case Field::Make: from = facts.make; break;
    case Field::Name: from = current_name; break;
    // The model's value leaves out its maker's name: both make it.
    case Field::Model: from = facts.camera; key = static_cast<long long>(std::hash<std::string>()(facts.make)); break;
    case Field::Serial: from = facts.serial; break;
    case Field::Lens:
    case Field::Focal:
    case Field::Iso:
    case Field::Aperture:
    case Field::Shutter: from = shot_setting_view(facts.shot_settings, *shot_setting_of(piece.field)); break;
    case Field::Orig: from = named; break;
    case Field::Camnum: from = camera_number_view(named); break;
    // key and from keep their starting values, since the folder's name is the same for every row
    // of a rule.
    case Field::Folder:
    case Field::Text: break;
  }
  Ways& ways = cache[p];
  for (Cached& c : ways.entry)
    if (c.valid && c.key == key && c.from == from) return c.value;
  Cached& c = ways.entry[ways.next];
  // Slots are refilled in turn, and a hit does not change the turn: the fifth different value
  // takes the place of the first.
  ways.next = (ways.next + 1) % ways.entry.size();
  c.value = field_value(piece, facts, current_name, settings.folder_name);
  c.key = key;
  // from looks into the row's own strings, which need not last until the next call, so the entry
  // keeps a copy.
  c.from.assign(from.data(), from.size());
  c.valid = true;
  return c.value;
}

std::string doubled_extension_note(const NamingSettings& settings) {
  if (settings.mode != NamingMode::Sequential) return {};
  const std::string& pattern = settings.pattern;
  const std::size_t dot = pattern.rfind('.');
  if (dot == std::string::npos || dot == 0 || !is_image_name(pattern)) return {};
  return fill(_("Each name keeps its own extension: the %1 at the end of the pattern doubles it."),
              {pattern.substr(dot)});
}

namespace {

// Ordered from coarse to fine: finest_grain takes the maximum and days_apart_note compares with
// >=.
enum class Grain { Name, Day, Hour, Minute, Second };

// How finely the pattern's dates tell photos apart.
Grain finest_grain(const ParsedPattern& parsed) {
  Grain grain = Grain::Name;
  for (const PatternPiece& piece : parsed.pieces) {
    Grain g = Grain::Name;
    if (piece.field == Field::Time) g = Grain::Second;
    if (piece.field == Field::Date) g = Grain::Day;
    if (piece.field == Field::DateFormat) {
      const std::string& f = piece.format;
      // The finest is looked for first, as "%H%M" holds two of these and must give Minute.
      g = f.find("%S") != std::string::npos   ? Grain::Second
          : f.find("%M") != std::string::npos ? Grain::Minute
          : f.find("%H") != std::string::npos ? Grain::Hour
                                              : Grain::Day;
    }
    grain = std::max(grain, g);
  }
  return grain;
}

}  // namespace

// The grain picks the unit in the message: "{date}_{time}" speaks of a second, and a pattern
// without dates of a name.
std::string shared_names_note(const NamingSettings& settings, int shared) {
  if (shared <= 0 || settings.mode != NamingMode::Sequential) return {};
  const auto n = static_cast<unsigned long>(shared);
  switch (finest_grain(parse_pattern(settings.pattern))) {
    case Grain::Second:
      return counted("%1 photo shares a second with another: it gets _1",
                     "%1 photos share a second: they get _1, _2 \u2026", n);
    case Grain::Minute:
      return counted("%1 photo shares a minute with another: it gets _1",
                     "%1 photos share a minute: they get _1, _2 \u2026", n);
    case Grain::Hour:
      return counted("%1 photo shares an hour with another: it gets _1",
                     "%1 photos share an hour: they get _1, _2 \u2026", n);
    case Grain::Day:
      return counted("%1 photo shares a day with another: it gets _1",
                     "%1 photos share a day: they get _1, _2 \u2026", n);
    case Grain::Name: break;
  }
  return counted("%1 photo shares its name with another: it gets _1",
                 "%1 photos share a name: they get _1, _2 \u2026", n);
}

// With "Trip_##" and start 1, the first photo of every day asks for "Trip_01". An empty pattern
// renames nothing and gets no note.
std::string days_apart_note(const NamingSettings& settings) {
  if (settings.mode != NamingMode::Sequential || !settings.number_per_day || settings.pattern.empty()) return {};
  if (finest_grain(parse_pattern(settings.pattern)) >= Grain::Day) return {};
  return _("Number per day starts again each day: add {date} to tell the days apart");
}
