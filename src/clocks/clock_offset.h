#pragma once

#include <optional>
#include <string>

// A camera's clock offset, in whole seconds: what is added to the time its
// photos carry to put them on the shoot's one timeline.
inline constexpr long long max_clock_offset = 365LL * 86400 + 23 * 3600 + 59 * 60 + 59;

// "+HH:MM", "-HH:MM:SS" or "+D HH:MM:SS" (days up to 365; the sign may be
// left out for +, and "−" stands for "-"); none for anything else, so that
// a half-typed offset never moves a photo.
std::optional<long long> parse_clock_offset(const std::string& text);

// The form the entry shows and parse_clock_offset reads back: "+01:12:00",
// "-1 02:00:00", "+00:00:00".
std::string clock_offset_text(long long seconds);

// The short form read beside a time: "−1:12:00", "+0:05:00", "+1d 2:00:00".
std::string clock_offset_short(long long seconds);
