/*
 * Valid UTF-8 passes through unchanged; the converted form is for showing, not for opening files.
 */
#include "names/display_text.h"

#include <glib.h>
#include <glibmm/convert.h>

std::string display_text(const std::string& bytes) {
  if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) return bytes;
  return Glib::filename_display_name(bytes);
}
