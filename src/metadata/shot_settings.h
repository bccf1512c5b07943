#pragma once

#include <string>
#include <string_view>

// How a photo was shot, as the fields {lens}, {focal}, {iso}, {aperture}
// and {shutter} write it: "35mm", "ISO400", "f2.8", "1-250s", "2s". Kept
// packed in one string per photo (one allocation, none when nothing is
// known): a folder of 100,000 photos holds one each.
enum class ShotSetting { Lens, Focal, Iso, Aperture, Shutter };

// The packed form of the five, each already as a name writes it (as
// field_text() leaves it).
std::string pack_shot_settings(const std::string& lens, const std::string& focal, const std::string& iso,
                               const std::string& aperture, const std::string& shutter);
// One of them from the packed form; empty when unknown.
std::string shot_setting(const std::string& packed, ShotSetting which);
// The same, read in place.
std::string_view shot_setting_view(std::string_view packed, ShotSetting which);

// From EXIF values as Exiv2 writes them ("235/10", "400", "1/250"); empty
// for a value that is absent, zero or no number.
std::string focal_text(const std::string& exif_focal_length);
std::string iso_text(const std::string& exif_iso);
std::string aperture_text(const std::string& exif_f_number);
std::string shutter_text(const std::string& exif_exposure_time);
