#include "clocks_bench.h"

#include <cstdio>
#include <random>
#include <vector>

#include "bench_util.h"
#include "clocks/clock_suggestion.h"
#include "renaming/naming_rule.h"

void bench_clocks(int photos, int runs) {
  // Three bodies at a day-long event: a third of each one's shots in bursts
  // all three caught, the rest its own; the second's clock 1 h 12 min fast,
  // the third's 5 min slow.
  std::mt19937 random(42);
  std::uniform_int_distribution<long long> when(0, 14 * 3600);
  std::uniform_int_distribution<int> frames(2, 8);
  const long long skews[] = {0, 4320, -300};
  std::vector<long long> cameras[3];
  const int each = photos / 3;
  while (static_cast<int>(cameras[0].size()) < each / 3) {
    const long long t = 1720094400 + when(random);
    for (int c = 0; c < 3; ++c)
      for (int f = frames(random); f > 0; --f) cameras[c].push_back(t + f / 3 + skews[c]);
  }
  for (int c = 0; c < 3; ++c)
    while (static_cast<int>(cameras[c].size()) < each) cameras[c].push_back(1720094400 + when(random) + skews[c]);
  std::vector<double> times;
  int found = 0;
  long long second = 0;
  for (int r = 0; r < runs; ++r) {
    const auto start = Clock::now();
    found = 0;
    for (int c = 1; c < 3; ++c)
      if (const auto s = suggest_clock_offset(cameras[0], cameras[c])) {
        ++found;
        if (c == 1) second = s->offset;
      }
    times.push_back(ms_since(start));
  }
  std::printf("\nCamera clocks: Suggest for %d photos of three cameras (%d of 2 found; the fast one's %+lld s)\n",
              photos, found, second);
  print_row("suggest, 2 cameras against a reference", median(times), "ms", "the 1 s the photographer waits",
            median(times) / 1000.0);
}

void bench_runaway_regex(int rows, int runs) {
  // (a+)+$ on names of 60 a's backtracks without end: the library's limit
  // stops the first, and the rule leaves the rest alone.
  std::vector<std::string> names;
  for (int i = 0; i < rows; ++i) names.push_back(std::string(60, 'a') + std::to_string(i) + ".jpg");
  NamingSettings s;
  s.mode = NamingMode::Replace;
  s.find = "(a+)+$";
  s.replacement = "x";
  s.find_regex = true;
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    const auto start = Clock::now();
    NamingRule rule(s);
    for (const std::string& name : names) rule.next_name(name, true);
    times.push_back(ms_since(start));
  }
  std::printf("\nA runaway regular expression, (a+)+$ on %d names of 60 a's\n", rows);
  print_row("the labels' names, all rows", median(times), "ms", "a frame (16.7 ms)", median(times) / 16.7);
}
