/*
 * Runs one job on a worker thread and brings its end back to the window's thread through a
 * dispatcher. The watch links the two sides: the worker gets it as its argument, the timer reads
 * progress from it, stop() signals through it, and its presence means that a run is on.
 */
#include "renaming/batch_runner.h"

#include <glibmm/main.h>

namespace {
constexpr auto tick = std::chrono::milliseconds(100);
constexpr auto shown_after = std::chrono::milliseconds(500);
}  // namespace

BatchRunner::BatchRunner(Hooks h) : hooks(std::move(h)) {
  dispatcher.connect(sigc::mem_fun(*this, &BatchRunner::on_done));
}

BatchRunner::~BatchRunner() {
  // The order matters: no more ticks, then the stop request, then the wait, as destroying a thread
  // that is still joinable ends the program.
  ticks.disconnect();
  if (watch) watch->stop();
  if (worker.joinable()) worker.join();
}

bool BatchRunner::start(std::function<void(RunWatch&)> work, std::function<void()> done) {
  if (watch) return false;
  watch = std::make_unique<RunWatch>();
  finished = std::move(done);
  close_asked = false;
  started = std::chrono::steady_clock::now();
  ticks = Glib::signal_timeout().connect(sigc::mem_fun(*this, &BatchRunner::on_tick), tick.count());
  // The watch outlives the worker: it goes only after the join.
  worker = std::thread([this, work = std::move(work), w = watch.get()] {
    work(*w);
    dispatcher.emit();
  });
  return true;
}

void BatchRunner::stop(bool then_close) {
  if (!watch) return;
  // A plain stop after one that asked to close does not take the closing back.
  close_asked = close_asked || then_close;
  watch->stop();
}

bool BatchRunner::on_tick() {
  if (watch && hooks.progress)
    hooks.progress(watch->progress(), std::chrono::steady_clock::now() - started >= shown_after);
  // True keeps the timer going; on_done ends it.
  return true;
}

void BatchRunner::on_done() {
  // The worker holds a bare pointer to the watch, so it is joined before the watch goes. With the
  // watch gone, start() accepts a new run.
  if (worker.joinable()) worker.join();
  ticks.disconnect();
  watch.reset();
  // Taken out first: what it does may start the next run.
  std::function<void()> done = std::move(finished);
  finished = nullptr;
  if (done) done();
}
