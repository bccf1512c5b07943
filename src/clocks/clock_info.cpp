/*
 * Swaps the date at the head of a photo's information line for the corrected one and adds the
 * offset at its end.
 */
#include "clocks/clock_info.h"

#include "clocks/clock_offset.h"
#include "metadata/capture_time.h"
#include "metadata/photo_facts.h"
#include "names/i18n.h"

std::string corrected_info(const Photo& photo) {
  // Both times are in milliseconds: a difference of −4320000 becomes −4320 seconds below, shown as
  // −1:12:00.
  const long long shift = photo.key.date - photo.shot;
  // The line begins with the date as read; what follows it stays.
  if (shift == 0 || photo.info.compare(0, photo.date_text.size(), photo.date_text) != 0) return photo.info;
  const bool file_date = photo.date_text != shown_time(civil_from_key(photo.shot));  // "… (file)"
  const std::string when = shown_time(civil_from_key(photo.key.date));
  return (file_date ? fill(_("%1 (file)"), {when}) : when) + photo.info.substr(photo.date_text.size()) + " | " +
         fill(_("clock %1"), {clock_offset_short(shift / 1000)});
}
