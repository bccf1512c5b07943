/*
 * Turns the bytes of file names into text that can be shown, and tells whether a text can be taken
 * as it is.
 */
#include "names/display_text.h"

#include <glib.h>
#include <glibmm/convert.h>

std::string display_text(const std::string& bytes) {
  if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) return bytes;
  return Glib::filename_display_name(bytes);
}

bool is_plain_text(const std::string& text) {
  // With the length given, an embedded NUL fails this check too.
  if (!g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr)) return false;
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}
