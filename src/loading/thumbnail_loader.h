#pragma once

#include <atomic>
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
  std::atomic<unsigned> current_run{0};
  std::shared_ptr<LoaderLink> link;
  std::thread thread;  // lists, then works with the others and joins them
};
