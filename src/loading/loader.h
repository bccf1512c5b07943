#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <glibmm/dispatcher.h>

#include "loading/load_item.h"
#include "loading/loaded_item.h"
#include "loading/loader_link.h"

// The loading pipeline: lists a folder and loads its files on a pool of
// worker threads, and hands the window what they made, in the listing's
// order, on the window's thread. Each start is a run of its own; items of
// earlier runs are never handed over.
class Loader {
public:
  // wake runs on the thread that built the loader whenever items are queued.
  explicit Loader(std::function<void()> wake);
  ~Loader();
  Loader(const Loader&) = delete;
  Loader& operator=(const Loader&) = delete;

  // Stops the run before, then loads files (or, with folder_to_list, that
  // folder's listing first and then its images) at thumbnails of box.
  // leftovers is let go on the run's thread.
  void start(std::vector<std::filesystem::path> files, int box, bool refresh, std::string folder_to_list,
             std::shared_ptr<KnownFiles> known, std::shared_ptr<void> leftovers = {});
  // Waits for the workers to end their current files, at most 100 ms; a
  // worker stuck in a read is let go and its items are never seen.
  void stop();

  // What the current run has queued, in order, other runs' items dropped:
  // of the first most queued; the rest stay for the next take.
  std::deque<LoadedItem> take(std::size_t most = SIZE_MAX);
  bool queue_empty() const;
  // Lets go of items taken, on a thread of the loader's. What the workers
  // made lives in their heaps: freed on the window's thread, it waited for
  // the heaps' locks while the workers decoded, tens of milliseconds a
  // drain.
  void dispose(std::deque<LoadedItem> used);
  // Queues an item as a worker does (from any thread).
  void push(LoadedItem item);
  unsigned run() const { return current_run.load(); }
  bool active() const { return thread.joinable(); }

private:
  static void work(std::shared_ptr<LoaderLink> link, std::vector<std::filesystem::path> files, int box,
                   bool refresh, unsigned run, std::string folder_to_list, std::shared_ptr<KnownFiles> known,
                   std::shared_ptr<void> leftovers);

  std::function<void()> wake;
  Glib::Dispatcher dispatcher;  // built on the window's thread, before any worker
  mutable std::mutex queue_mutex;
  std::deque<LoadedItem> queue;
  // Taken from queue whole and handed out from next on, on the window's
  // thread; the husk goes to the disposer once all of it is handed out.
  std::deque<LoadedItem> ready;
  std::size_t next_ready = 0;
  void disposer_loop();
  std::mutex dispose_mutex;
  std::condition_variable dispose_wake;
  std::vector<std::deque<LoadedItem>> to_dispose;
  bool disposer_ends = false;
  std::thread disposer;
  std::atomic<unsigned> current_run{0};
  std::shared_ptr<LoaderLink> link;
  std::thread thread;  // lists, then works with the others and joins them
};
