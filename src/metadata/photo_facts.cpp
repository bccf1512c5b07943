/*
 * Boils the raw EXIF values and the file's time down to what sorting and naming use. The first
 * date that parses supplies the key, the text and the sub-seconds together; the file's time steps
 * in when neither does.
 */
#include "metadata/photo_facts.h"

#include <optional>

#include "metadata/capture_time.h"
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
  const std::pair<const std::string*, const std::string*> tags[] = {
      {&exif.date_original, &exif.subsec_original}, {&exif.date_digitized, &exif.subsec_digitized}};
  for (const auto& [date, subsec] : tags) {
    std::optional<CivilTime> t = parse_exif_time(*date);
    if (!t) continue;
    // Taken from the same pair as the date, never mixed with the other tag's.
    facts.subsec = subsec_digits(*subsec);
    if (!facts.subsec.empty()) {
      // Milliseconds order a burst within its second.
      const std::string ms = (facts.subsec + "00").substr(0, 3);
      t->millisecond = std::stoi(ms);
    }
    facts.capture_key = capture_key(*t);
    facts.date_text = *date;
    return facts;
  }
  facts.capture_key = capture_key(local_civil_time(mtime));
  facts.date_text = _("File Date");
  return facts;
}
