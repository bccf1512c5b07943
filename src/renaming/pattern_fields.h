#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/photo_facts.h"
#include "metadata/shot_settings.h"
#include "names/field_text.h"

// The brace fields a sequential pattern may hold. Anything in braces that is
// not one of them is plain text, so patterns written before fields existed
// keep their meaning.
enum class Field {
  Text, Date, Time, DateFormat, Subsec, Camera, Make, Name, Folder,
  Orig, Camnum, Lens, Focal, Iso, Aperture, Shutter, Serial, Model
};

// {camera:lower}, {orig:upper}: a text field's letters as the user wants them.
enum class FieldCase { AsIs, Lower, Upper };

struct PatternPiece {
  Field field = Field::Text;
  std::size_t begin = 0, end = 0;  // where it stands in the pattern as typed
  std::string format;              // of a DateFormat
  FieldCase letter_case = FieldCase::AsIs;
  int width = 0;                   // of {camnum:N}: that many digits; 0 as they are
};

struct ParsedPattern {
  std::vector<PatternPiece> pieces;  // the whole pattern, in order
  bool has_fields = false;
  // The number span, from the first '#' outside the fields to the last.
  std::size_t span_first = 0, span_width = 0;
};

ParsedPattern parse_pattern(const std::string& pattern);

// Whether a {date:FORMAT} format uses only conversions that give digits or
// month and day names.
bool allowed_date_format(const std::string& format);

// A field's value for one photo, safe inside a file name.
std::string field_value(const PatternPiece& piece, const PhotoFacts& facts,
                        const std::string& current_name, const std::string& folder_name);

// The digits that end a name's stem, read in place: "0042" of
// "IMG_0042.JPG"; empty for none.
std::string_view camera_number_view(std::string_view name);
// Appends them as {camnum:width} writes them: padded with zeros or cut to
// their last width digits; as they are for width 0.
void append_camera_number(std::string& out, std::string_view digits, int width);
// Which of the shot's settings a field names, if one.
std::optional<ShotSetting> shot_setting_of(Field field);
