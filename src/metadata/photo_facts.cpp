#include "metadata/photo_facts.h"

#include <optional>

#include <glib.h>

#include "metadata/capture_time.h"
#include "metadata/shot_settings.h"
#include "names/field_text.h"
#include "names/i18n.h"

namespace {

std::string trimmed(const std::string& text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\0' || c == '\n' || c == '\r'; };
  std::size_t b = 0, e = text.size();
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

}  // namespace

PhotoFacts photo_facts(const ExifFacts& exif, const struct timespec& mtime) {
  PhotoFacts facts;
  facts.camera = trimmed(exif.model);
  facts.make = trimmed(exif.make);
  facts.serial = trimmed(exif.serial);
  facts.zone = trimmed(exif.offset_time);
  // Kept as a name holds them: the plan then appends them as they are.
  facts.shot_settings = pack_shot_settings(field_text(exif.lens), focal_text(exif.focal_length), iso_text(exif.iso),
                                           aperture_text(exif.f_number), shutter_text(exif.exposure_time));
  const std::pair<const std::string*, const std::string*> tags[] = {
      {&exif.date_original, &exif.subsec_original}, {&exif.date_digitized, &exif.subsec_digitized}};
  for (const auto& [date, subsec] : tags) {
    std::optional<CivilTime> t = parse_exif_time(*date);
    if (!t) continue;
    facts.subsec = subsec_digits(*subsec);
    if (!facts.subsec.empty()) {
      // Milliseconds order a burst within its second.
      const std::string ms = (facts.subsec + "00").substr(0, 3);
      t->millisecond = std::stoi(ms);
    }
    facts.capture_key = capture_key(*t);
    facts.date_text = shown_time(*t);
    return facts;
  }
  const CivilTime file_time = local_civil_time(mtime);
  facts.capture_key = capture_key(file_time);
  // Said so: a file's date is often a copy's, not the shot's.
  facts.date_text = fill(_("%1 (file)"), {shown_time(file_time)});
  return facts;
}

std::string shown_time(const CivilTime& t) {
  // The wall clock as written: taken as UTC, no zone moves it.
  GDateTime* time = g_date_time_new_utc(t.year, t.month, t.day, t.hour, t.minute, t.second);
  if (!time) return {};
  // TRANSLATORS: a capture date in the information line, a g_date_time_format() format.
  gchar* text = g_date_time_format(time, _("%-d %b %Y %H:%M"));
  g_date_time_unref(time);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

bool model_says_make(const std::string& model, const std::string& make) {
  const std::string first = make.substr(0, make.find(' '));
  if (first.empty()) return true;
  return model.size() >= first.size() && g_ascii_strncasecmp(model.c_str(), first.c_str(), first.size()) == 0;
}

std::string_view model_without_make_view(std::string_view model, std::string_view make) {
  const std::string_view first = make.substr(0, make.find(' '));
  if (first.empty() || model.size() <= first.size() ||
      g_ascii_strncasecmp(model.data(), first.data(), first.size()) != 0)
    return model;
  // Only a whole word: "Canonet" is no "Canon" model.
  const char next = model[first.size()];
  if (next != ' ' && next != '-' && next != '_') return model;
  return model.substr(first.size() + 1);
}

std::string model_without_make(const std::string& model, const std::string& make) {
  return trimmed(std::string(model_without_make_view(model, make)));
}
