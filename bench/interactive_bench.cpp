#include "interactive_bench.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "bench_util.h"
#include "corpus.h"
#include "metadata/capture_time.h"
#include "metadata/shot_settings.h"
#include "model/row_order.h"
#include "support/window_probe.h"

namespace fs = std::filesystem;

namespace {

// Rows as a load makes them, without the disk.
void fill_rows(RenamerWindow& w, int n) {
  WindowProbe p(w);
  auto thumb = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 220, 165);
  thumb->fill(0x406080ffu);
  std::vector<std::pair<std::size_t, Photo>> rows;
  rows.reserve(static_cast<std::size_t>(n));
  // Three cameras, as at an event shot on two bodies and a phone.
  const std::uint32_t cameras[] = {p.clocks.camera_of("Canon", "Canon EOS R5", "1234"),
                                   p.clocks.camera_of("NIKON CORPORATION", "NIKON Z 6_2", ""),
                                   p.clocks.camera_of("Apple", "iPhone 15", "")};
  for (int i = 0; i < n; ++i) {
    const std::string name = "IMG_" + std::to_string(100000 + (i * 7919) % 100000) + "_" + std::to_string(i) + ".JPG";
    Photo photo;
    photo.path = "/nonexistent/" + name;
    photo.filename = name;
    photo.key.name_key = name_sort_key(name);
    photo.thumbnail = thumb;
    photo.info = "2024:06:12 09:30:00 | 4000x3000 | 3912KB";
    photo.key.date = capture_key({2024, 6, 12, 9, 30, 0, 0}) + 1000LL * ((i * 31) % n);
    photo.shot = photo.key.date;
    photo.camera_index = cameras[i % 3];
    photo.camera = p.clocks.cameras()[photo.camera_index].model;
    photo.make = p.clocks.cameras()[photo.camera_index].make;
    photo.serial = p.clocks.cameras()[photo.camera_index].serial;
    photo.shot_settings = pack_shot_settings("RF24-70mm F2.8 L IS USM", std::to_string(24 + i % 47) + "mm",
                                             "ISO" + std::to_string(100 << (i % 5)), "f2.8", "1-250s");
    rows.emplace_back(p.photos.size(), std::move(photo));
  }
  p.photos.insert(std::move(rows));
}

// Answers Yes to the next question the window asks, once it shows.
class YesToQuestions {
public:
  // The timer belongs to the default main context, so it also fires while a dialog runs a main
  // loop of its own inside the window's code.
  YesToQuestions() : source(g_timeout_add(5, &YesToQuestions::poll, nullptr)) {}
  // poll asks to be kept each time, so the source still exists here and must be removed by hand.
  ~YesToQuestions() { g_source_remove(source); }
  // A copy would remove the same source a second time.
  YesToQuestions(const YesToQuestions&) = delete;
  YesToQuestions& operator=(const YesToQuestions&) = delete;

private:
  static gboolean poll(gpointer) {
    GList* windows = gtk_window_list_toplevels();
    // Only a message dialog already on the screen is answered; one not mapped yet is left to a
    // later poll.
    for (GList* l = windows; l; l = l->next)
      if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
        gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_YES);
    g_list_free(windows);
    return G_SOURCE_CONTINUE;
  }
  guint source;
};

}  // namespace

int child_interactive(const std::string& work, const std::vector<int>& sizes, int runs) {
  for (int n : sizes) {
    RenamerWindow w;
    WindowProbe p(w);
    show_window(w);
    // Load stalls first, on a real folder of small photos.
    const std::string folder = make_folder(work, "interactive" + std::to_string(n), n, 4000, 3000, 64);
    std::vector<double> stalls;
    for (int r = 0; r < std::min(runs, 2); ++r) stalls.push_back(timed_load_with_blocks(w, folder).longest_block_ms);
    std::printf("load-stall %d %.3f\n", n, median(stalls));
    {
      // Ten checked photos to the trash, from the question's Yes to the painted rows.
      const YesToQuestions yes;
      std::vector<double> times;
      for (int r = 0; r < runs && p.photos.size() >= 10; ++r) {
        w.on_selection_change(false);
        const std::size_t step = p.photos.size() / 10;
        for (std::size_t i = 0; i < 10; ++i) w.on_cell_toggled(std::to_string(i * step));
        until_idle();
        times.push_back(until_painted(w, [&] { w.on_delete_selected(); }));
      }
      std::printf("trash-ten %d %.3f\n", n, median(times));
    }
    w.start_loading_folder((fs::path(work) / "empty").string());
    iterate_until([&] { return load_over(w); });
    fill_rows(w, n);
    until_painted(w, [&] { w.update_preview(); });
    const auto timed = [&](const char* action, const std::function<void(int)>& change) {
      std::vector<double> times;
      for (int r = 0; r < runs + 1; ++r) {
        until_idle();
        const double t = until_painted(w, [&] { change(r); });
        if (r > 0) times.push_back(t);  // the first warms up
      }
      std::printf("%s %d %.3f\n", action, n, median(times));
      std::fflush(stdout);
    };
    const auto keystroke = [&](int r) { p.pattern_entry.set_text(r % 2 ? "trip_####" : "day_####"); };
    const auto check = [&](int) { w.on_cell_toggled("0"); };
    // The other of Select All and Select None from what the first row shows:
    // each run changes rows on the screen, whatever ran before.
    const auto select = [&](int) {
      w.on_selection_change(!p.photos[0].selected);
    };
    const auto sort = [&](int r) { p.sort_combo.set_active(r % 2 ? 1 : 3); };
    const auto drag = [&](int r) {
      // What a drop does: the row leaves its place and lands in another.
      w.on_photo_dropped(r % 2 ? n / 2 : 0, r % 2 ? 0 : n / 2);
    };
    timed("keystroke", keystroke);
    // The same with the fields of the camera and the shot in the pattern.
    const auto keystroke_fields = [&](int r) {
      p.pattern_entry.set_text(r % 2 ? "{date}_{model}_{lens}_{focal}_{iso}_{camnum}_####"
                                     : "{date}_{model:lower}_{aperture}_{shutter}_{orig}_####");
    };
    // A camera's clock offset typed, as the dialog sets it: under the
    // manual order, then under the date order it re-sorts, beside a
    // keystroke there.
    const auto offset = [&](int r) { w.set_clock_offset(1, r % 2 ? -4320 : -4319); };
    timed("clock-offset", offset);
    p.sort_combo.set_active(2);
    until_painted(w, [] {});
    timed("keystroke-oldest", keystroke);
    timed("clock-offset-oldest", offset);
    p.sort_combo.set_active(0);
    timed("keystroke-fields", keystroke_fields);
    keystroke(runs);  // back to the plain pattern the keystroke's runs left
    timed("check-one-box", check);
    timed("select-all-or-none", select);
    timed("sort", sort);
    p.sort_combo.set_active(0);
    timed("drag-one-row", drag);
    timed("zoom", [&](int r) {
      p.zoom_scale.set_value(r % 2 ? 220 : 200);
      iterate_until([&] { return load_over(w); });
    });
    // The handlers alone, without the frame, the least of twenty from an
    // idle window: a host that takes cores back only ever adds time.
    const auto least = [&](const char* action, const std::function<void(int)>& change) {
      double best = 1e9;
      for (int r = 0; r < 20; ++r) {
        until_idle();
        const auto start = Clock::now();
        change(r);
        best = std::min(best, ms_since(start));
      }
      std::printf("%s-handler-least %d %.3f\n", action, n, best);
      std::fflush(stdout);
    };
    // From the text after the last timed run's: the same text again
    // changes nothing, and the least of twenty was then a no-op.
    least("keystroke", [&](int r) { keystroke(r + runs + 1); });
    least("keystroke-fields", [&](int r) { keystroke_fields(r + runs + 1); });
    keystroke(runs);
    least("clock-offset", [&](int r) { offset(r + runs + 1); });
    least("check-one-box", check);
    least("select-all-or-none", select);
    least("sort", sort);
    p.sort_combo.set_active(0);
    least("drag-one-row", drag);
  }
  return 0;
}

void bench_interactive(const std::string& work, const std::string& self, const std::vector<int>& sizes, int runs) {
  std::string list;
  // The sizes travel as one argument: 1000 and 10000 become "1000,10000".
  for (int n : sizes) list += (list.empty() ? "" : ",") + std::to_string(n);
  // The child loads this folder to clear its window before it makes rows.
  fs::create_directories(fs::path(work) / "empty");
  // The trash of the child's own home, on the disk of the photos.
  const fs::path data = fs::path(work) / "data";
  // Emptied, so that the trash of earlier runs does not grow from one benchmark to the next.
  fs::remove_all(data);
  fs::create_directories(data);
  // The client subscribes to the events and ignores them. Its presence is what counts: the window
  // then has someone to send them to.
  const std::string client = (fs::path(work) / "atspi_client.py").string();
  std::ofstream(client) << "import pyatspi\n"
                           "def seen(event):\n    pass\n"
                           "pyatspi.Registry.registerEventListener(seen, 'object:children-changed', "
                           "'object:property-change', 'object:state-changed', 'object:text-changed', "
                           "'object:visible-data-changed', 'object:selection-changed')\n"
                           "pyatspi.Registry.start()\n";
  for (const bool assistive : {false, true}) {
    pid_t listener = -1;
    std::string env = "NO_AT_BRIDGE=1 ";
    if (assistive) {
      // If the switch cannot be set there is no bus to listen on. The figures without a client are
      // already printed by then.
      if (std::system("gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method "
                      "org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null") != 0) {
        std::printf("\n  (no accessibility bus: the figures with a client are left out)\n");
        return;
      }
      listener = fork();
      if (listener == 0) {
        execl("/usr/bin/python3", "python3", client.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit skips the exit handlers and the output buffers copied
        // from the parent, which would otherwise be flushed twice.
        _exit(127);
      }
      // Gives the client time to register before the child opens its window.
      sleep(2);
      // Removes a NO_AT_BRIDGE inherited from the caller, which would keep the bridge off in this
      // pass as well.
      env = "env -u NO_AT_BRIDGE ";
    }
    const std::string cmd = env + "XDG_DATA_HOME='" + data.string() + "' '" + self + "' --child-interactive '" + work +
                            "' " + list + " " + std::to_string(runs);
    std::map<std::string, std::map<int, double>> figures;
    // The map sorts actions by name; this keeps the order in which the child printed them.
    std::vector<std::string> order;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char action[64];
      int n = 0;
      double ms = 0;
      // 63 characters and the closing zero fill action. Reading stops at the end of the output or
      // at the first line of another shape.
      while (std::fscanf(p, "%63s %d %lf", action, &n, &ms) == 3) {
        if (!figures.count(action)) order.push_back(action);
        figures[action][n] = ms;
      }
      pclose(p);
    }
    if (listener > 0) {
      kill(listener, SIGTERM);
      // Waits for the ended client, so that it does not remain as a zombie.
      waitpid(listener, nullptr, 0);
      std::system("gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method "
                  "org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<false>' >/dev/null");
    }
    std::printf("\nInteractive figures, %s, to the painted frame (\"handler-least\": the handler alone, least of 20)\n",
                assistive ? "with a client of the accessibility bus" : "with the accessibility bridge off");
    for (const std::string& action : order) {
      const auto& by_rows = figures[action];
      // The inner map is sorted by row count, so the smallest size is the baseline and its own
      // ratio is 1.00.
      const double base = by_rows.begin()->second;
      for (const auto& [n, ms] : by_rows)
        print_row(action + " at " + std::to_string(n) + (assistive ? ", AT" : ""), ms, "ms",
                  "the same at " + std::to_string(by_rows.begin()->first) + " rows", ms / base);
    }
  }
}
