#pragma once

#include <optional>
#include <vector>

// An offset that lines one camera's shots up with a reference camera's.
struct ClockSuggestion {
  long long offset = 0;  // seconds to add to the other camera's times
  int bursts = 0;        // the other camera's bursts that then meet one of the reference's
};

// How far a suggestion looks: a clock more than a day off is a wrong date,
// which the user sees at once.
inline constexpr long long suggestion_reach = 86400;

// Two bodies at one event shoot the same moments, so their bursts line up
// once their clocks agree. The offset within a day either way at which the
// two cameras' shot seconds coincide most, to the second; none when no
// offset stands out (fewer than three bursts meet, or another offset does
// nearly as well), as for cameras that never shot together. Times are
// seconds on one scale, in any order: the reference's as corrected, the
// other's as its clock wrote them.
std::optional<ClockSuggestion> suggest_clock_offset(std::vector<long long> reference, std::vector<long long> other);
