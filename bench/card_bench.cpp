/*
 * Times a rename batch, its undo and the fingerprints of its files on a FAT image mounted through
 * FUSE, with a shell loop of mv over the same photos as the baseline. Each run fills the card and
 * drops its pages before the mv loop, then does both again before the batch, so that the two start
 * alike. The mount lives as long as the FatCard in card_rows, and without a mount the rows are
 * skipped.
 */
#include "card_bench.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_util.h"
#include "journal/rename_journal.h"
#include "names/file_identity.h"
#include "renaming/batch.h"
#include "renaming/undo_renames.h"

namespace fs = std::filesystem;

namespace {

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Owns the image file and its mount: the constructor makes both, the destructor takes them down.
// Callers have to look at mounted before they use mnt, since a failed mount leaves it an ordinary
// folder.
class FatCard {
public:
  FatCard(const fs::path& root, int megabytes) : image(root / "card.img"), mnt(root / "card") {
    fs::create_directories(mnt);
    // The chain stops at the first command that fails, so mounted holds only when all three went
    // through. truncate makes a sparse file, which takes disk space only as photos are written.
    mounted = run("truncate -s " + std::to_string(megabytes) + "M '" + image.string() + "'") &&
              run("mkfs.vfat '" + image.string() + "'") &&
              run("fusefat -o rw+,hard_remove '" + image.string() + "' '" + mnt.string() + "'");
  }
  ~FatCard() {
    // The lazy umount is for a card that is still busy. Unmounting comes before the image is
    // removed, as the mount is served from that file.
    if (mounted) run("umount '" + mnt.string() + "' || umount -l '" + mnt.string() + "'");
    fs::remove(image);
  }
  fs::path image, mnt;
  bool mounted = false;
};

// Photos of bytes each (at least their text), all different in their first bytes.
std::vector<BatchRow> fill(const fs::path& dir, int photos, std::size_t bytes) {
  // Names of the step before would stay otherwise: with 100 photos the mv loops leave DSC_0001 to
  // DSC_0100, while this function writes DSC_0000 to DSC_0099.
  for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
  std::vector<BatchRow> rows;
  char name[32];
  const std::string body(bytes, 'x');
  for (int i = 0; i < photos; ++i) {
    std::snprintf(name, sizeof name, "DSC_%04d.JPG", i);
    std::ofstream(dir / name) << "photo " << i << body;
    rows.push_back({(dir / name).string(), name, true});
  }
  return rows;
}

// As after the card was put in: nothing of its files in memory.
void forget_pages(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir)) {
    const int fd = ::open(e.path().c_str(), O_RDONLY);
    if (fd < 0) continue;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

// What a user would type instead: one mv -n a file, the names of the batch.
double mv_loop(const fs::path& dir, const char* from, const char* to) {
  const auto start = Clock::now();
  // The shell expands the glob before the first mv, so no renamed file is visited twice. Counting
  // starts at 1: DSC_0000.JPG becomes trip_0001.JPG, and on the way back DSC_0001.JPG. The text of
  // to lands in printf's format, so it must hold no percent sign.
  run("cd '" + dir.string() + "' && i=1 && for f in " + from + "*; do mv -n \"$f\" \"$(printf '" + to +
      "%04d.JPG' $i)\"; i=$((i+1)); done");
  return ms_since(start);
}

}  // namespace

namespace {

void card_rows(const std::string& work, int photos, std::size_t bytes, int runs) {
  std::string what = "card " + std::to_string(photos);
  if (bytes > 0) what += " x " + std::to_string(bytes >> 20) + " MiB";
  std::printf("\nA FAT card image through FUSE (fusefat), %s: Quillmark against a shell loop of mv -n\n", what.c_str());
  // The photos' size in MiB and a quarter more, on top of 64: 100 photos of 4 MiB give 400, then
  // 500, so a card of 564. Empty bodies give 64.
  const auto megabytes = static_cast<int>(64 + (static_cast<std::size_t>(photos) * bytes >> 20) * 5 / 4);
  FatCard card(fs::path(work) / "fat", megabytes);
  if (!card.mounted) {
    std::printf("(skipped: fusefat could not mount a FAT image here)\n");
    return;
  }
  setenv("XDG_STATE_HOME", (fs::path(work) / "state").c_str(), 1);
  std::vector<double> ours, ours_undo, mv, mv_back, prints;
  NamingSettings settings;
  settings.pattern = "trip_####";
  for (int r = 0; r < runs; ++r) {
    fill(card.mnt, photos, bytes);
    forget_pages(card.mnt);
    mv.push_back(mv_loop(card.mnt, "DSC_", "trip_"));
    mv_back.push_back(mv_loop(card.mnt, "trip_", "DSC_"));
    // Filled anew because the mv loops have shifted the numbers by one.
    std::vector<BatchRow> rows = fill(card.mnt, photos, bytes);
    forget_pages(card.mnt);
    RenameJournal journal;
    journal.open(card.mnt.string());
    // The journal is opened before the clock starts, so its opening is not part of the batch's
    // time.
    auto start = Clock::now();
    BatchOutcome out = rename_batch(rows, settings, &journal);
    ours.push_back(ms_since(start));
    if (out.failures != 0) std::fprintf(stderr, "card bench: %d failures: %s\n", out.failures, out.first_failure.c_str());
    start = Clock::now();
    const UndoOutcome back = undo_renames(out.step, &journal);
    ours_undo.push_back(ms_since(start));
    if (back.moved != photos)
      std::fprintf(stderr, "card bench: the undo moved %d of %d back: %s\n", back.moved, photos,
                   undo_text(back).c_str());
    // What the batch reads of each file to know it after a crash, alone.
    forget_pages(card.mnt);
    start = Clock::now();
    for (const BatchRow& row : rows)
      if (content_fingerprint(row.path) == 0) std::fprintf(stderr, "card bench: %s unread\n", row.path.c_str());
    prints.push_back(ms_since(start));
  }
  print_row(what + ": mv -n loop", median(mv), "ms", "", 0);
  print_row(what + ": Quillmark's batch", median(ours), "ms", "the mv -n loop", median(ours) / median(mv));
  // The ratio here is a share of the batch: 30 ms of fingerprints in a batch of 120 ms shows 0.25.
  // The other ratios compare with the mv loop in the same direction.
  print_row(what + ":   its files' fingerprints alone", median(prints), "ms", "the batch", median(prints) / median(ours));
  print_row(what + ": mv -n loop back", median(mv_back), "ms", "", 0);
  print_row(what + ": Quillmark's undo", median(ours_undo), "ms", "the mv -n loop back",
            median(ours_undo) / median(mv_back));
}

}  // namespace

void bench_card(const std::string& work, int photos, int runs) {
  card_rows(work, photos, 0, runs);
  // Photos of a camera's size: what the batch reads of each to know it
  // again after a crash shows.
  card_rows(work, 100, 4 << 20, runs);
}
