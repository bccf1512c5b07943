#pragma once

#include "window/renamer_window.h"

// The window's parts as the tests (and the benchmark) drive and read them,
// the way a user's actions reach them; nothing in the program uses it.
class WindowProbe {
public:
  explicit WindowProbe(RenamerWindow& w) : window(w) {}
  RenamerWindow& window;

#define QUILLMARK_PROBE(member) decltype(RenamerWindow::member)& member = window.member
  QUILLMARK_PROBE(open_folder_button);
  QUILLMARK_PROBE(apply_button);
  QUILLMARK_PROBE(undo_button);
  QUILLMARK_PROBE(pattern_entry);
  QUILLMARK_PROBE(find_entry);
  QUILLMARK_PROBE(replace_entry);
  QUILLMARK_PROBE(regex_check);
  QUILLMARK_PROBE(replace_all_check);
  QUILLMARK_PROBE(find_message);
  QUILLMARK_PROBE(sort_combo);
  QUILLMARK_PROBE(mode_combo);
  QUILLMARK_PROBE(extension_combo);
  QUILLMARK_PROBE(presets_button);
  QUILLMARK_PROBE(presets);
  QUILLMARK_PROBE(recent_store);
  QUILLMARK_PROBE(preset_bar);
  QUILLMARK_PROBE(preset_bar_label);
  QUILLMARK_PROBE(number_box);
  QUILLMARK_PROBE(zoom_scale);
  QUILLMARK_PROBE(start_number_spin);
  QUILLMARK_PROBE(number_per_day_check);
  QUILLMARK_PROBE(companions_check);
  QUILLMARK_PROBE(insert_menu);
  QUILLMARK_PROBE(start_adjustment);
  QUILLMARK_PROBE(zoom_adjustment);
  QUILLMARK_PROBE(mode_stack);
  QUILLMARK_PROBE(placeholder_label);
  QUILLMARK_PROBE(grid);
  QUILLMARK_PROBE(progress_bar);
  QUILLMARK_PROBE(cancel_button);
  QUILLMARK_PROBE(details_button);
  QUILLMARK_PROBE(report_details);
  QUILLMARK_PROBE(status_bar);
  QUILLMARK_PROBE(thumbnail_renderer);
  QUILLMARK_PROBE(label_renderer);
  QUILLMARK_PROBE(check_renderer);
  QUILLMARK_PROBE(context_menu);
  QUILLMARK_PROBE(trash_item);
  QUILLMARK_PROBE(open_with_item);
  QUILLMARK_PROBE(restore_names_item);
  QUILLMARK_PROBE(photos);
  QUILLMARK_PROBE(thumbnails);
  QUILLMARK_PROBE(clocks);
  QUILLMARK_PROBE(clocks_button);
  QUILLMARK_PROBE(clocks_dialog);
  decltype(FolderSession::folder)& current_folder = window.session.folder;
  QUILLMARK_PROBE(loader);
  QUILLMARK_PROBE(preview);
  decltype(FolderSession::items_total)& items_total = window.session.items_total;
  decltype(FolderSession::items_done)& items_done = window.session.items_done;
  decltype(FolderSession::undo_stack)& undo_stack = window.session.undo_stack;
  decltype(FolderSession::scan_pending)& scan_pending = window.session.scan_pending;
  decltype(FolderSession::names)& folder_names = window.session.names;
#undef QUILLMARK_PROBE
  // A batch, an undo or a trash runs on its worker.
  bool working() const { return window.runner.running(); }
  // What opening the context menu does first.
  void name_menu_entries() { window.name_menu_entries(); }
  // What a scroll or a drain leads to once its bursts are over.
  void keep_thumbnails_near_view() { window.keeper.keep_near_view(); }
  bool fetching_thumbnails() const { return window.keeper.fetching(); }
};
