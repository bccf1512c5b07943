#include "loading/folder_watch.h"

#include <giomm/file.h>
#include <glibmm/main.h>

namespace {
constexpr auto longest_wait = std::chrono::seconds(3);
}

FolderWatch::FolderWatch(PacerTimers& timers, Changed changed, std::chrono::milliseconds quiet)
    : timers(timers), changed(std::move(changed)), quiet(quiet) {}

FolderWatch::~FolderWatch() { watch({}); }

void FolderWatch::watch(const std::string& f) {
  if (f == folder && (monitor || f.empty())) return;
  if (monitor) monitor->cancel();
  monitor.reset();
  forget_heard();
  folder = f;
  if (folder.empty()) return;
  try {
    monitor = Gio::File::create_for_path(folder)->monitor_directory(Gio::FILE_MONITOR_WATCH_MOVES);
    monitor->signal_changed().connect(sigc::mem_fun(*this, &FolderWatch::on_changed));
  } catch (const Glib::Error&) {
    monitor.reset();
  }
}

void FolderWatch::on_changed(const Glib::RefPtr<Gio::File>& file, const Glib::RefPtr<Gio::File>& other,
                             Gio::FileMonitorEvent event) {
  // A file's attributes alone (an access time, a mode) change nothing shown.
  if (event == Gio::FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED || event == Gio::FILE_MONITOR_EVENT_PRE_UNMOUNT) return;
  if (file) heard(file->get_basename());
  if (other) heard(other->get_basename());
}

void FolderWatch::heard(const std::string& name) {
  if (name.empty()) return;
  const auto now = std::chrono::steady_clock::now();
  if (names.empty()) first_heard = now;
  names.insert(name);
  // Each event puts the look off, so that a copy of a thousand files is
  // looked at when it is over; a folder that never rests, now and then.
  if (timer && now - first_heard > longest_wait) return;
  if (timer) timers.cancel(timer);
  timer = timers.after(quiet, G_PRIORITY_DEFAULT_IDLE, [this] { quiet_now(); });
}

void FolderWatch::forget_heard() {
  if (timer) timers.cancel(timer);
  timer = 0;
  names.clear();
}

void FolderWatch::quiet_now() {
  timer = 0;
  std::set<std::string> heard_names;
  heard_names.swap(names);
  if (!heard_names.empty()) changed(std::move(heard_names));
}
