#include "clocks/clock_suggestion.h"

#include <algorithm>
#include <cstdint>

namespace {

// Shots closer than this belong to one burst.
constexpr long long burst_gap = 2;
// Two cameras' shots of one moment differ by a second or two: their own
// clocks tick apart, and one fires a frame later.
constexpr long long tolerance = 2;

// The distinct seconds shot, ascending.
std::vector<long long> seconds_of(std::vector<long long> times) {
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  return times;
}

struct Burst {
  long long first, last;
};

std::vector<Burst> bursts_of(const std::vector<long long>& seconds) {
  std::vector<Burst> out;
  for (const long long s : seconds) {
    if (!out.empty() && s - out.back().last <= burst_gap)
      out.back().last = s;
    else
      out.push_back({s, s});
  }
  return out;
}

// How many of other's bursts, moved by offset, meet one of reference's.
int bursts_met(const std::vector<Burst>& reference, const std::vector<Burst>& other, long long offset) {
  int met = 0;
  std::size_t r = 0;
  for (const Burst& b : other) {
    const long long first = b.first + offset - tolerance, last = b.last + offset + tolerance;
    while (r < reference.size() && reference[r].last < first) ++r;
    if (r < reference.size() && reference[r].first <= last) ++met;
  }
  return met;
}

}  // namespace

std::optional<ClockSuggestion> suggest_clock_offset(std::vector<long long> reference, std::vector<long long> other) {
  const std::vector<long long> a = seconds_of(std::move(reference)), b = seconds_of(std::move(other));
  if (a.empty() || b.empty()) return std::nullopt;
  // Votes for each offset: one per pair of shot seconds it makes meet. A
  // burst in both cameras gives an offset many votes, a chance pair one.
  const long long span = suggestion_reach + tolerance;
  std::vector<std::uint32_t> votes(static_cast<std::size_t>(2 * span + 1), 0);
  std::size_t from = 0;
  for (const long long sa : a) {
    while (from < b.size() && b[from] < sa - span) ++from;
    for (std::size_t j = from; j < b.size() && b[j] <= sa + span; ++j) ++votes[static_cast<std::size_t>(sa - b[j] + span)];
  }
  // Summed over the tolerance, as the two clocks' shots of a moment spread;
  // and what chance alone gives there: shots all over a long day meet at
  // small offsets more often than at large ones, so each offset is weighed
  // against the votes around it, not against the busiest offset of all.
  std::vector<std::uint64_t> sums(votes.size() + 1, 0);
  for (std::size_t i = 0; i < votes.size(); ++i) sums[i + 1] = sums[i] + votes[i];
  const auto summed = [&](long long from, long long to) {  // votes for offsets [from, to]
    from = std::max(from, -span);
    to = std::min(to, span);
    return from > to ? 0.0 : double(sums[static_cast<std::size_t>(to + span + 1)] - sums[static_cast<std::size_t>(from + span)]);
  };
  constexpr long long around = 300;
  const double width = 2 * tolerance + 1;
  const auto excess = [&](long long d) {
    const double window = summed(d - tolerance, d + tolerance);
    const double near = summed(d - around, d + around) - window;
    const double spread = double(std::min(d + around, span) - std::max(d - around, -span) + 1) - width;
    return window - (spread > 0 ? near / spread * width : 0.0);
  };
  std::vector<double> lift(votes.size(), 0);
  long long best = 0;
  for (long long d = -suggestion_reach; d <= suggestion_reach; ++d) {
    lift[static_cast<std::size_t>(d + span)] = excess(d);
    if (lift[static_cast<std::size_t>(d + span)] > lift[static_cast<std::size_t>(best + span)]) best = d;
  }
  // To the second: the single offset with the most votes near the best window.
  long long exact = best;
  for (long long d = best - tolerance; d <= best + tolerance; ++d)
    if (d >= -span && d <= span && votes[static_cast<std::size_t>(d + span)] > votes[static_cast<std::size_t>(exact + span)])
      exact = d;
  // Stands out: at least twice any offset away from it, above chance.
  double runner_up = 0;
  for (long long d = -suggestion_reach; d <= suggestion_reach; ++d)
    if (d < best - 3 * tolerance || d > best + 3 * tolerance)
      runner_up = std::max(runner_up, lift[static_cast<std::size_t>(d + span)]);
  const double peak = lift[static_cast<std::size_t>(best + span)];
  const int met = bursts_met(bursts_of(a), bursts_of(b), exact);
  if (met < 3 || peak <= 0 || peak < 2 * runner_up) return std::nullopt;
  return ClockSuggestion{exact, met};
}
