/*
 * Times one batch rename with a journal, the same batch without one, and the journal's calls
 * alone, then prints three table rows with ratios to the batch without a journal. Each timed
 * function builds its input and opens the journal first, calls sync, and only then starts its
 * clock, so setup stays out of the figure. bench_batch repeats the three and reports medians.
 */
#include "batch_bench.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "journal/rename_journal.h"
#include "renaming/batch.h"
#include "renaming/undo_renames.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Deletes folder with everything in it first, because the batch of the run before left its files
// renamed. The files hold only a few bytes, so a batch is almost purely work on names.
std::vector<BatchRow> make_folder(const fs::path& folder, int count) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::vector<BatchRow> rows;
  rows.reserve(static_cast<std::size_t>(count));
  char name[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "DSC_%05d.JPG", i);
    std::ofstream(folder / name) << "photo " << i;
    rows.push_back({(folder / name).string(), name, true});
  }
  return rows;
}

double timed_batch(const fs::path& folder, int count, RenameJournal* journal) {
  std::vector<BatchRow> rows = make_folder(folder, count);
  NamingSettings settings;
  settings.pattern = "trip_####";
  if (journal) journal->open(folder.string());
  // Photos on a disk were written long before: their creation is not the
  // batch's to flush.
  ::sync();
  const auto start = Clock::now();
  BatchOutcome out = rename_batch(rows, settings, journal);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  // A wrong result is reported on stderr, which keeps the table on stdout intact; the time is
  // returned either way.
  if (out.failures != 0 || static_cast<int>(out.step.actions.size()) != count)
    std::fprintf(stderr, "batch bench: %d failures\n", out.failures);
  if (journal) journal->close();
  return ms;
}

// The journal's own work for such a batch, without the renames.
double timed_journal_alone(const fs::path& folder, int count) {
  fs::create_directories(folder);
  std::vector<PlannedMove> plan;
  char name[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "DSC_%05d.JPG", i);
    // No file stands behind these moves: the numbers are made up, and three of the four differ
    // from move to move.
    PlannedMove p{name, "", {1, static_cast<unsigned long long>(i), 4000000 + i, 1700000000000000000LL + i}};
    // New names count from 1, so DSC_00000.JPG is planned as trip_0001.JPG.
    std::snprintf(name, sizeof name, "trip_%04d.JPG", i + 1);
    p.new_name = name;
    plan.push_back(std::move(p));
  }
  RenameJournal journal;
  journal.open(folder.string());
  ::sync();
  const auto start = Clock::now();
  // One begin with the whole plan, one moved per entry in plan order, then end. Opening the
  // journal is not in the time.
  journal.begin(plan);
  for (int i = 0; i < count; ++i) journal.moved(static_cast<std::size_t>(i), plan[static_cast<std::size_t>(i)].new_name);
  journal.end();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's vector alone. Four values give the third smallest,
// and an empty vector gives 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

void bench_batch(const std::string& work, int count, int runs) {
  const fs::path folder = fs::path(work) / "batch";
  const fs::path state = fs::path(work) / "batch-state";
  // Holds for the rest of the process: state kept by the XDG rules lands below work, where it can
  // be deleted between runs.
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  std::vector<double> plain, journaled, alone;
  for (int run = 0; run < runs; ++run) {
    fs::remove_all(state);
    // Alternating, so that neither order favours one of the two.
    if (run % 2 == 0) plain.push_back(timed_batch(folder, count, nullptr));
    RenameJournal journal;
    journaled.push_back(timed_batch(folder, count, &journal));
    if (run % 2 == 1) plain.push_back(timed_batch(folder, count, nullptr));
    // The journal alone must not find what the journaled batch has just left.
    fs::remove_all(state);
    alone.push_back(timed_journal_alone(folder, count));
  }
  fs::remove_all(folder);
  fs::remove_all(state);
  const double base = median(plain), with = median(journaled);
  const std::string label = "batch " + std::to_string(count) + " files";
  std::printf("| %-44s | %12.2f %-6s | %-34s | %8.2f |\n", (label + ", no journal").c_str(), base, "ms", "", 1.0);
  // Without any runs base is 0, and the ratio prints as 0 instead of dividing by it.
  std::printf("| %-44s | %12.2f %-6s | %-34s | %8.2f |\n", (label + ", journal").c_str(), with, "ms",
              "the same batch without it", base > 0 ? with / base : 0);
  std::printf("| %-44s | %12.2f %-6s | %-34s | %8.2f |\n", "the journal's own work for it", median(alone), "ms",
              "the batch without a journal", base > 0 ? median(alone) / base : 0);
  std::fflush(stdout);
}
