#pragma once

#include <chrono>
#include <filesystem>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <gtkmm.h>

#include "clocks/camera_clocks.h"
#include "clocks/clock_suggestion.h"
#include "loading/folder_session.h"
#include "loading/frame_pacer.h"
#include "loading/load_item.h"
#include "loading/loaded_item.h"
#include "loading/folder_watch.h"
#include "loading/loader.h"
#include "model/photo_list.h"
#include "model/row_order.h"
#include "render/cell_renderer_frame.h"
#include "render/cell_renderer_label.h"
#include "render/thumbnail_grid.h"
#include "render/thumbnail_view.h"
#include "actions/trash_files.h"
#include "actions/trash_restore.h"
#include "renaming/batch.h"
#include "renaming/batch_runner.h"
#include "renaming/undo_renames.h"
#include "renaming/naming_rule.h"
#include "renaming/row_places.h"
#include "renaming/undo_step.h"
#include "settings/presets.h"
#include "settings/remembered.h"
#include "thumbnails/thumbnail_keeper.h"
#include "thumbnails/thumbnail_mover.h"
#include "window/camera_clocks_dialog.h"
#include "window/preview_controller.h"

// The one window: it owns every widget and the few collaborators that own
// the rest (the photo list, the folder session, the loader, the pacer of
// its drains, the thumbnail keeper, the preview). Each handler reads
// widgets, calls one of them and writes widgets; handlers are defined in
// the folder of their subsystem.
class RenamerWindow : public Gtk::Window {
public:
  // settings_path: where the window's settings live from one launch to the
  // next; none, as in the tests, and it starts from the defaults and keeps
  // nothing.
  explicit RenamerWindow(std::string settings_path = {});
  ~RenamerWindow() override;

  // ---- Settings and start-up (src/window/settings_handlers.cpp)
  // Opens what the command line or a file manager gave: a folder, or a
  // file's folder with that file focused once it is in.
  void open_given(const std::string& path);

  // ---- Presets (src/window/preset_handlers.cpp)
  void on_save_preset_clicked();
  void on_manage_presets_clicked();
  // Keeps the widgets' naming under name (a preset of that name is
  // replaced), offered for camera or prefix when given.
  void save_preset(const std::string& name, const std::string& camera = {}, const std::string& prefix = {});
  void apply_preset(const Preset& preset);
  // A preset file written or read; plain words in message either way.
  bool export_preset(const std::string& name, const std::string& file, std::string& message);
  bool import_preset(const std::string& file, std::string& message);
  // Another preset of the new name gives way to the one renamed.
  void rename_preset(std::size_t index, const std::string& name);
  void delete_preset(std::size_t index);
  RenamerWindow(const RenamerWindow&) = delete;
  RenamerWindow& operator=(const RenamerWindow&) = delete;

  // ---- Application shell: selection, context menu, keys (src/window/)
  void on_selection_change(bool value);
  void on_cell_toggled(const Glib::ustring& path);
  bool on_grid_button_press(GdkEventButton* event);
  bool on_grid_popup_menu();
  bool on_grid_key_press(GdkEventKey* event);
  bool on_grid_focus_in(GdkEventFocus* event);
  bool on_window_key_press(GdkEventKey* event);
  // A drag under a sorted order switches to the manual one first.
  void on_grid_drag_begin();
  // The photo dropped moves to just before row before.
  void on_photo_dropped(int from, int before);

  // ---- Image loading (src/loading/)
  void on_open_folder_clicked();
  void start_loading_folder(std::string folder);
  void on_worker_notification();
  void on_sort_changed();
  RowOrder row_order() const;
  void on_size_changed();

  // ---- Renaming (src/renaming/)
  void update_preview();
  // The user changed how the photos are named: a report of what was done
  // before gives way to the folder's status, and the preview follows.
  void on_naming_changed();
  void on_mode_changed();
  void on_rename_execute();
  // One batch that gives every checked photo and its companions back the
  // name its camera gave, undone as any batch.
  void on_restore_camera_names();
  void on_undo_clicked();
  // Stops a batch, an undo or a trash after the photo in flight.
  void on_cancel_clicked();
  // Lists every failure of the last batch, undo or trash.
  void on_details_clicked();
  // Puts a pattern field at the cursor of the pattern entry.
  void insert_pattern_field(const std::string& field);

  // ---- Camera clocks (src/window/clock_handlers.cpp)
  void on_camera_clocks_clicked();
  // A camera's offset, in seconds: the order and the labels follow, and
  // the folder's journal keeps it.
  void set_clock_offset(std::uint32_t camera, long long seconds);
  std::optional<ClockSuggestion> suggest_clock_offset_for(std::uint32_t camera, std::uint32_t reference) const;
  // The offset that puts the photo to correct at the reference photo's
  // moment, both named as shown; none, with why in message.
  std::optional<std::pair<std::uint32_t, long long>> offset_from_two_photos(const std::string& to_correct,
                                                                            const std::string& reference,
                                                                            std::string& message);

  // ---- File actions (src/actions/)
  void on_item_activated(const Gtk::TreePath& path);
  void on_open_with_clicked();
  void launch_terminal();
  void on_delete_selected();

  // While a load runs, a batch would see only the rows loaded so far.
  bool load_running() const { return session.loading(); }

private:
  // The tests reach the parts below through it, as a user's actions do.
  friend class WindowProbe;

  // ---- Settings (src/window/settings_handlers.cpp)
  std::string settings_path;
  Remembered remembered;  // as read at start, then as last written
  sigc::connection save_pending;
  std::string focus_when_loaded;  // a file given to open, focused once its row is in
  Glib::RefPtr<Gtk::ListStore> recent_store;
  Gtk::TreeModelColumnRecord recent_columns;
  Gtk::TreeModelColumn<Glib::ustring> recent_pattern;
  // The settings the widgets hold now, with the window's size.
  Remembered current_settings() const;
  // The naming row as it is set, and set to a choice: what the settings
  // and the presets keep.
  NamingChoice naming_shown() const;
  void show_naming(const NamingChoice& naming);
  // The recent patterns offered by the pattern field, from remembered.
  void fill_recent_patterns();
  // Writes them half a second after the last change: a slider dragged
  // writes once.
  void remember_later();
  void save_settings();
  void build_recent_patterns();
  void apply_mode_visibility();
  void focus_given_file();

  // ---- Presets (src/window/preset_handlers.cpp)
  std::string presets_path;  // beside the settings; none keeps them for this run only
  std::vector<Preset> presets;
  Gtk::MenuButton presets_button;
  Gtk::Menu presets_menu;
  // "Apply preset 'Drone'?" for a folder mostly of its camera.
  Gtk::InfoBar preset_bar;
  Gtk::Label preset_bar_label;
  std::string preset_bar_offers;
  void build_presets();
  Preset* preset_named(const std::string& name);
  void rebuild_presets_menu();
  bool keep_presets(std::string& error);
  void offer_preset();

  // ---- Camera clocks (src/window/clock_handlers.cpp)
  CameraClocks clocks;  // the folder's cameras and their offsets
  Gtk::Button clocks_button;
  std::unique_ptr<CameraClocksDialog> clocks_dialog;  // made when first opened
  // The offsets of a folder opened anew, as its journal kept them.
  void take_kept_clocks(const std::string& folder);
  // An open dialog shows the cameras and names of the rows as a load left
  // them: new cameras, and the names a batch gave.
  void show_cameras_again();

  // ---- Widgets
  Gtk::Box main_box;
  Gtk::Box top_bar;
  Gtk::Box naming_box;
  Gtk::Box rename_bar;
  Gtk::Box options_bar;
  Gtk::Box number_box;  // shown for Sequential only
  Gtk::Box find_box;    // shown for Replace only
  Gtk::CheckButton regex_check, replace_all_check;
  Gtk::Label find_message;  // why a regular expression cannot be used
  Gtk::Box pattern_box;
  Gtk::Box replace_box;
  Gtk::Frame rename_frame;
  Gtk::Button open_folder_button;
  Gtk::Button apply_button;
  Gtk::Button undo_button;
  Gtk::Entry pattern_entry;
  Gtk::Entry find_entry;
  Gtk::Entry replace_entry;
  Gtk::ComboBoxText sort_combo;
  Gtk::ComboBoxText mode_combo;
  Gtk::ComboBoxText extension_combo;  // in ExtensionCase's order
  Gtk::Scale zoom_scale;
  Gtk::SpinButton start_number_spin;
  Gtk::CheckButton number_per_day_check;
  // On: RAWs and sidecars are renamed and trashed with their images.
  Gtk::CheckButton companions_check;
  Gtk::MenuButton insert_button;
  Gtk::Menu insert_menu;
  Glib::RefPtr<Gtk::Adjustment> start_adjustment;
  Glib::RefPtr<Gtk::Adjustment> zoom_adjustment;
  Gtk::Stack mode_stack;
  Gtk::ScrolledWindow scrolled_window;
  // Over the grid until a folder is open.
  Gtk::Overlay grid_overlay;
  Gtk::Label placeholder_label;
  // One row per photo of the folder shown. The grid shows it, so it comes
  // before the grid and goes after it.
  PhotoList photos;
  ThumbnailGrid grid;
  Gtk::Box progress_box;
  Gtk::ProgressBar progress_bar;
  Gtk::Button cancel_button;  // beside the progress bar while a batch runs
  Gtk::Statusbar status_bar;
  Gtk::Button details_button;  // in the status bar, when the report has failures
  std::vector<std::string> report_details;  // each failure the report counts
  // "Stop renaming?", while a close waits on a batch.
  std::unique_ptr<Gtk::MessageDialog> stop_question;
  CellRendererFrame thumbnail_renderer;
  CellRendererLabel label_renderer;
  Gtk::CellRendererToggle check_renderer;
  Gtk::Menu context_menu;
  Gtk::MenuItem select_all_item;
  Gtk::MenuItem select_none_item;
  Gtk::MenuItem trash_item;
  Gtk::MenuItem open_with_item;
  Gtk::MenuItem terminal_item;
  Gtk::MenuItem restore_names_item;
  // How the grid shows the photos (src/render/).
  ThumbnailView thumbnails{grid, thumbnail_renderer, check_renderer, label_renderer};
  std::string shown_clash_summary;  // what the status bar's clash line says
  static constexpr guint clash_context = 1;
  // Why the folder shown could not be listed, and a report of an action
  // shown over the folder's status ("Rename Finished.") until the user
  // changes something.
  std::string folder_error, shown_report;

  // ---- Collaborators, in the order they may be let go in reverse
  // The folder shown: its listing, its load, its history.
  FolderSession session;
  // When drains of loaded rows and their preview run, between frames.
  MainLoopTimers pacer_timers;
  FramePacer pacer{pacer_timers, &g_get_monotonic_time,
                   {[this] { return preview.busy(); }, [this](std::chrono::microseconds room) { return drain(room); },
                    [this] { on_drained_preview(); }}};
  // What other programs do to the folder shown, looked at once it rests.
  FolderWatch folder_watch{pacer_timers, [this](std::set<std::string> names) { on_folder_changed(std::move(names)); }};
  // Batches, undos and trashes, on a worker of their own. After the
  // session: its journal outlives the work that writes it.
  BatchRunner runner{{[this](const RunWatch::Progress& now, bool shown) { on_batch_progress(now, shown); }}};
  // The loading pipeline: threads, runs, the queue of finished items.
  Loader loader{[this] { pacer.loader_woke(); }};
  ThumbnailMover thumbnail_mover;  // the desktop's cached thumbnails follow renames
  // The thumbnails kept near the screen, within their memory budget.
  ThumbnailKeeper keeper{photos,
                         {[this] { return grid.visible_range(); }, [this] { return thumbnails.pixel_box(); },
                          [this] { return load_running(); },
                          [this](std::vector<std::filesystem::path> paths, int box) {
                            loader.start(std::move(paths), box, true, {}, {});
                          }}};
  // The labels, worked out here or, while a load adds rows, apart. After
  // the session, whose names and companions its planner reads: it is gone,
  // its thread joined, before they are.
  PreviewController preview{photos, session,
                            {[this] { return naming_settings(); }, [this] { return companions_check.get_active(); },
                             [this](const LabelCounts& counts) { on_preview_shown(counts); },
                             [this] { pacer.released(); }}};
  sigc::connection rows_removed;  // a preview for each removal of rows

  // ---- Construction (src/window/), in the order the window is built
  void build_top_bar();
  void build_rename_bar();
  void build_insert_menu();
  void build_grid();
  void build_context_menu();
  // The menu's entries name how many checked photos they act on.
  void name_menu_entries();
  // A report of what an action did, shown until the user changes something.
  void show_status(const std::string& text);
  // The same, with each failure it counts for the Details button.
  void show_report(const std::string& text, std::vector<std::string> details);
  // What the status bar says of the folder itself, under any report:
  // "23 photos (33 companion files with them); 2 other files not shown", or why it could not be listed.
  std::string folder_text() const;
  void show_folder_status(const std::string& text);
  void retire_report();

  // ---- Loading (src/loading/, src/window/load_drain.cpp)
  // Opens folder, its camera names read from the journal unless given.
  // Names another program changed in the folder shown: the folder is
  // shown again when any of them is not as its row or listing has it.
  void on_folder_changed(std::set<std::string> names);
  void load_folder(std::string folder,
                   std::optional<std::unordered_map<std::string, RenameJournal::CameraName>> camera_names = {});
  void run_loader(std::vector<std::filesystem::path> files, int thumbnail_size, bool refresh,
                  std::string folder_to_list = {}, std::shared_ptr<KnownFiles> known = {},
                  std::shared_ptr<void> leftovers = {});
  // Takes what the loader queued, for at most room.
  FramePacer::Drained drain(std::chrono::microseconds room);
  // Turns a folder load's item into a row to add to made, or a refresh's
  // into a thumbnail; the item's texts move out of it.
  void apply_loaded_item(LoadedItem& item, std::vector<Photo>& made);
  // Puts the photos a drain made among the rows, each where the order
  // shown wants it; whether one lands on the screen.
  bool add_photos(std::vector<Photo> made);
  void apply_scan(const std::shared_ptr<FolderScan>& scan);
  void finish_progress();
  void resume_pending_load();
  // Once the rows of a folder opened anew are in: how many images show.
  void announce_folder();

  // ---- Renaming (src/renaming/, src/window/batch_handlers.cpp)
  NamingSettings naming_settings() const;
  // The preview of drains' rows: planned apart while the load goes on.
  void on_drained_preview();
  // A preview was shown: the status bar counts its clashes.
  void on_preview_shown(const LabelCounts& counts);
  void show_clash_summary(const std::string& text);
  // What a batch's worker makes ready for the reload after it, so that
  // the window does not walk every row or read the journal itself.
  struct AfterWork {
    std::unordered_map<std::string, std::pair<int, bool>> places;  // the rows' places and boxes, by new path
    std::unordered_map<std::string, RenameJournal::CameraName> camera_names;
  };
  RowsShown rows_shown() const;
  void reload_after(AfterWork& after);
  // The batch of the checked rows by settings, as Apply runs it.
  void rename_with(const NamingSettings& settings);
  void restore_row_order();
  // What follows each kind of work once its worker is done.
  void batch_finished(BatchOutcome& outcome, const NamingSettings& settings, AfterWork& after);
  void undo_finished(const UndoStep& step, UndoOutcome& outcome, AfterWork& after);
  void restore_finished(const UndoStep& step, RestoreOutcome& outcome, AfterWork& after);
  void trash_finished(long long journal_step, TrashOutcome& outcome);
  // While work runs, what would change its plan cannot be reached
  // (src/window/batch_progress.cpp).
  void show_batch_running(bool running);
  // The work is over: the controls come back. Whether a close waits on it.
  bool work_ended();
  void on_batch_progress(const RunWatch::Progress& now, bool shown);
  // The status bar's line for the work: the file being moved, or that it
  // stops after it.
  void show_work_line(const std::string& moving);
  // Asks the work to stop after the photo in flight (then_close: to close).
  void stop_work(bool then_close);
  bool on_delete_event(GdkEventAny* event) override;
  // The desktop's cached thumbnails follow the files a batch or an undo moved.
  void move_thumbnails_after(const UndoStep& step, bool undone);

  // ---- Journal (src/journal/)
  // Reads the history of a folder opened anew into the undo stack.
  void open_journal(const std::string& folder);
};
