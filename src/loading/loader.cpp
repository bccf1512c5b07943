#include "loading/loader.h"

#include "decode/image_formats.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include "thumbnails/decode_budget.h"
#include "loading/folder_scan.h"
#include "metadata/exif_reader.h"

Loader::Loader(std::function<void()> w) : wake(std::move(w)) {
  return_large_blocks();
  dispatcher.connect([this] { wake(); });
}

Loader::~Loader() {
  stop();
  {
    std::lock_guard<std::mutex> lock(dispose_mutex);
    disposer_ends = true;
  }
  dispose_wake.notify_one();
  if (disposer.joinable()) disposer.join();
}

void Loader::dispose(std::deque<LoadedItem> used) {
  if (used.empty()) return;
  {
    std::lock_guard<std::mutex> lock(dispose_mutex);
    to_dispose.push_back(std::move(used));
  }
  if (!disposer.joinable()) disposer = std::thread(&Loader::disposer_loop, this);
  dispose_wake.notify_one();
}

void Loader::disposer_loop() {
  std::unique_lock<std::mutex> lock(dispose_mutex);
  for (;;) {
    dispose_wake.wait(lock, [&] { return disposer_ends || !to_dispose.empty(); });
    std::vector<std::deque<LoadedItem>> batch;
    batch.swap(to_dispose);
    const bool ends = disposer_ends;
    lock.unlock();
    batch.clear();
    lock.lock();
    if (ends && to_dispose.empty()) return;
  }
}

void Loader::start(std::vector<std::filesystem::path> files, int box, bool refresh, std::string folder_to_list,
                   std::shared_ptr<KnownFiles> known, std::shared_ptr<void> leftovers) {
  init_metadata_library();
  init_image_decoders();
  stop();
  const unsigned run = ++current_run;
  link = std::make_shared<LoaderLink>();
  link->loader = this;
  thread = std::thread(&Loader::work, link, std::move(files), box, refresh, run, std::move(folder_to_list),
                       std::move(known), std::move(leftovers));
}

void Loader::stop() {
  if (!link) return;
  link->stop.store(true);
  bool ended = false;
  {
    // Workers between files end at once. One stuck in a read (a hung
    // network folder, a failing card) is let go: it finds the loader gone
    // when the read returns.
    std::unique_lock<std::mutex> lock(link->mutex);
    ended = link->ended_changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return link->ended; });
    link->loader = nullptr;
  }
  if (thread.joinable()) {
    if (ended)
      thread.join();
    else
      thread.detach();
  }
  link.reset();
}

std::deque<LoadedItem> Loader::take(std::size_t most) {
  std::deque<LoadedItem> taken;
  const unsigned run = current_run.load();
  for (std::size_t looked = 0; looked < most;) {
    if (next_ready >= ready.size()) {
      // Only the swap happens under the lock, so workers never wait for
      // the window's store or preview; the husk and its blocks, the
      // workers' memory, go to the disposer.
      dispose(std::move(ready));
      ready = {};
      next_ready = 0;
      std::lock_guard<std::mutex> lock(queue_mutex);
      ready.swap(queue);
    }
    if (ready.empty()) break;
    for (; looked < most && next_ready < ready.size(); ++looked) {
      LoadedItem& item = ready[next_ready++];
      if (item.run == run) taken.push_back(std::move(item));
    }
  }
  return taken;
}

bool Loader::queue_empty() const {
  if (next_ready < ready.size()) return false;
  std::lock_guard<std::mutex> lock(queue_mutex);
  return queue.empty();
}

void Loader::push(LoadedItem item) {
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(queue_mutex);
    first = queue.empty();
    queue.push_back(std::move(item));
  }
  // One wake for what the window has not taken yet: a wake per item keeps
  // the main loop busy at the priority above drawing, and frames wait.
  if (first) dispatcher.emit();
}

namespace {

// Hands an item over, unless the loader has let go of this run.
bool hand_over(LoaderLink& link, LoadedItem&& item) {
  std::lock_guard<std::mutex> lock(link.mutex);
  if (!link.loader) return false;
  link.loader->push(std::move(item));
  return true;
}

}  // namespace

void Loader::work(std::shared_ptr<LoaderLink> link, std::vector<std::filesystem::path> files, int box,
                  bool refresh, unsigned run, std::string folder_to_list, std::shared_ptr<KnownFiles> known,
                  std::shared_ptr<void> leftovers) {
  leftovers.reset();
  bool open = true;
  if (known) known->index();
  if (!folder_to_list.empty()) {
    LoadedItem listing;
    listing.run = run;
    listing.scan = std::make_shared<FolderScan>(scan_folder(folder_to_list));
    files = listing.scan->paths;
    open = hand_over(*link, std::move(listing));
  }
  // Each worker takes the next file; results go out in the listing's
  // order, handed over by whichever worker completes the next one due.
  struct Pool {
    std::mutex mutex;
    std::vector<std::optional<LoadedItem>> done;
    std::size_t next_due = 0;
    std::atomic<std::size_t> next_file{0};
    std::atomic<bool> open{true};
  } pool;
  pool.open = open;
  pool.done.resize(files.size());
  const auto work_on = [&] {
    // Well below the window's thread, which must keep drawing while every
    // core decodes: at nice 5 a preview during a load of 20,000 photos
    // took up to twice its time.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
    for (;;) {
      const std::size_t i = pool.next_file.fetch_add(1);
      if (i >= files.size() || link->stop.load() || !pool.open.load()) return;
      LoadedItem item = load_item(files[i].string(), box, refresh, known.get(), link->stop);
      item.run = run;
      std::lock_guard<std::mutex> lock(pool.mutex);
      pool.done[i] = std::move(item);
      while (pool.open.load() && pool.next_due < files.size() && pool.done[pool.next_due]) {
        if (!hand_over(*link, std::move(*pool.done[pool.next_due]))) pool.open = false;
        pool.done[pool.next_due++].reset();
      }
    }
  };
  const std::size_t workers = std::min<std::size_t>(loader_threads(), files.size());
  std::vector<std::thread> helpers;
  for (std::size_t t = 1; t < workers; ++t) helpers.emplace_back(work_on);
  work_on();
  for (std::thread& t : helpers) t.join();
  {
    std::lock_guard<std::mutex> lock(link->mutex);
    link->ended = true;
  }
  link->ended_changed.notify_all();
}
