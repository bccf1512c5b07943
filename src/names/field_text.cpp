/*
 * Makes values fit to stand in a file name. field_text returns a value at once if clean_field_text
 * accepts it, and otherwise replaces, trims and cuts it.
 */
#include "names/field_text.h"

std::string safe_field_text(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '/' || u < 0x20 || u == 0x7f) {
      out += '-';
    } else if (c == ' ') {
      if (out.empty() || out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

bool clean_field_text(std::string_view value) {
  // These tests mirror the steps of field_text: a rule added there but not here would be skipped
  // by its early return.
  bool clean = value.size() <= 64 && (value.empty() || (value.front() != ' ' && value.back() != ' '));
  for (std::size_t i = 0; clean && i < value.size(); ++i) {
    const unsigned char u = static_cast<unsigned char>(value[i]);
    clean = u != '/' && u >= 0x20 && u != 0x7f && !(u == ' ' && i > 0 && value[i - 1] == ' ');
  }
  return clean;
}

std::string field_text(const std::string& value) {
  // Most values are clean already: one pass to say so, and no copies.
  if (clean_field_text(value)) return value;
  std::string out = safe_field_text(value);
  std::size_t b = 0, e = out.size();
  while (b < e && out[b] == ' ') ++b;
  while (e > b && out[e - 1] == ' ') --e;
  out = out.substr(b, e - b);
  if (out.size() > 64) {
    // With 63 ASCII bytes and a two-byte character, out[64] is a continuation byte, so cut goes
    // back to 63 and the character is dropped whole.
    std::size_t cut = 64;
    // Not inside a character: continuation bytes are 10xxxxxx.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    while (!out.empty() && out.back() == ' ') out.pop_back();
  }
  return out;
}
