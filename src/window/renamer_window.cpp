/*
 * Builds the main window and keeps its status line. The constructor first reads the remembered
 * settings, then the build functions fill the top bar, the naming bars, the grid and its menu from
 * them, setting each control before connecting it. From then on the widgets speak through signals:
 * changes that affect names go to on_naming_changed or on_mode_changed, and rows that leave the
 * photo list call update_preview. The status functions at the end share shown_report, which tells
 * a passing report from the folder's own line.
 */
#include "window/renamer_window.h"

#include <cstdio>
#include <utility>

#include "names/i18n.h"

RenamerWindow::RenamerWindow(std::string settings)
    : settings_path(std::move(settings)),
      main_box(Gtk::ORIENTATION_VERTICAL),
      top_bar(Gtk::ORIENTATION_HORIZONTAL),
      naming_box(Gtk::ORIENTATION_VERTICAL),
      rename_bar(Gtk::ORIENTATION_HORIZONTAL),
      options_bar(Gtk::ORIENTATION_HORIZONTAL),
      number_box(Gtk::ORIENTATION_HORIZONTAL),
      pattern_box(Gtk::ORIENTATION_HORIZONTAL),
      replace_box(Gtk::ORIENTATION_HORIZONTAL),
      open_folder_button(_("Open Folder")),
      apply_button(_("Apply New Names")),
      undo_button(_("Undo")),
      zoom_scale(Gtk::ORIENTATION_HORIZONTAL),
      start_number_spin(0.0, 0) {
  // Every value is set before its control is connected, so that building
  // the window runs none of the handlers.
  set_title("Quillmark");
  // An empty path means that nothing is read here and remembered keeps the values it was
  // constructed with. The handlers at the end of the constructor, which call remember_later, are
  // left out under the same condition.
  if (!settings_path.empty()) {
    std::string note;
    // Must run before the build functions, which take their starting values from remembered. A
    // note it leaves goes to stderr, and the window is built all the same.
    remembered = read_remembered(settings_path, note);
    if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
  }
  // Set even when the window starts maximized, so that it has a size to return to when it is
  // unmaximized.
  set_default_size(remembered.width, remembered.height);
  if (remembered.maximized) maximize();
  set_wmclass("quillmark", "quillmark");

  main_box.set_orientation(Gtk::ORIENTATION_VERTICAL);
  add(main_box);
  // The order of these calls is the order from top to bottom, since each packs into main_box.
  // build_grid also reads zoom_adjustment, which build_top_bar creates: called earlier, it would
  // dereference an empty pointer.
  build_top_bar();
  build_rename_bar();
  build_grid();
  build_context_menu();
  // The progress of a load, or of a batch with its Cancel beside it.
  progress_box.pack_start(progress_bar, Gtk::PACK_EXPAND_WIDGET, 0);
  cancel_button.set_label(_("Cancel"));
  cancel_button.set_tooltip_text(_("Stop after the photo being moved now (Escape)"));
  cancel_button.signal_clicked().connect(sigc::mem_fun(*this, &RenamerWindow::on_cancel_clicked));
  progress_box.pack_end(cancel_button, Gtk::PACK_SHRINK, 5);
  // Packed after the grid, so it appears beneath it; the status bar, packed from the other end,
  // stays at the very bottom.
  main_box.pack_start(progress_box, Gtk::PACK_SHRINK, 0);
  details_button.set_label(_("Details"));
  details_button.set_tooltip_text(_("Every photo that could not be renamed, and why"));
  details_button.set_relief(Gtk::RELIEF_NONE);
  details_button.signal_clicked().connect(sigc::mem_fun(*this, &RenamerWindow::on_details_clicked));
  status_bar.pack_end(details_button, Gtk::PACK_SHRINK, 0);
  main_box.pack_end(status_bar, Gtk::PACK_SHRINK, 0);
  // Connected ahead of GTK's own handler, which hands keys to the mnemonics and the focused
  // widget. A key for which on_window_key_press returns true therefore never reaches an entry or
  // the grid.
  signal_key_press_event().connect(sigc::mem_fun(*this, &RenamerWindow::on_window_key_press),
                                   false);
  // A widget has a frame clock only while it is realized, so the pacer gets it here rather than in
  // the constructor, and lets go of it on unrealize.
  signal_realize().connect([this] { pacer.watch(gtk_widget_get_frame_clock(GTK_WIDGET(gobj()))); });
  signal_unrealize().connect([this] { pacer.unwatch(); });

  // Shows every child first and hides some afterwards: in the other order this call would bring
  // the hidden ones back. apply_mode_visibility comes after it for the same reason.
  show_all_children(true);
  progress_bar.hide();
  cancel_button.hide();
  details_button.hide();
  preset_bar.hide();
  apply_mode_visibility();
  // What the user changes is kept for the next launch.
  if (!settings_path.empty()) {
    // Returning false lets GTK go on with its own handling of the event, here and for the state
    // event below. Dragging an edge of the window can send many of these in a row, so the handler
    // only asks for a later save.
    signal_configure_event().connect([this](GdkEventConfigure*) { remember_later(); return false; }, false);
    signal_window_state_event().connect([this](GdkEventWindowState*) { remember_later(); return false; }, false);
  }
}

// All of this runs before the members are destroyed, so the calls still find the widgets, the
// pacer and the loader in place. A save still waiting is disconnected first, as its callback must
// not run once the window is gone; save_settings is called directly instead.
RenamerWindow::~RenamerWindow() {
  if (save_pending.connected()) save_pending.disconnect();
  save_settings();
  pacer.unwatch();
  loader.stop();
}

namespace {

// A visible label that names its control for the keyboard (its mnemonic)
// and for a screen reader (its labelled-by relation).
Gtk::Label& label_for(Gtk::Widget& control, const char* text) {
  // Managed, so the container it is packed into owns it; callers pack the returned label in the
  // same expression. The true turns an underscore into a mnemonic: "S_ort:" answers to Alt+O and
  // moves the focus to sort_combo.
  auto* label = Gtk::manage(new Gtk::Label(text, true));
  label->set_mnemonic_widget(control);
  label->set_margin_start(5);
  return *label;
}

}  // namespace

void RenamerWindow::build_top_bar() {
  top_bar.set_margin_top(5);
  top_bar.set_margin_bottom(5);
  top_bar.set_margin_left(10);
  top_bar.set_margin_right(10);
  main_box.pack_start(top_bar, Gtk::PACK_SHRINK, 0);

  open_folder_button.set_label(_("Open Folder"));
  open_folder_button.signal_clicked().connect(
      sigc::mem_fun(*this, &RenamerWindow::on_open_folder_clicked), true);
  top_bar.pack_start(open_folder_button, Gtk::PACK_SHRINK, 5);
  top_bar.pack_start(label_for(sort_combo, _("S_ort:")), Gtk::PACK_SHRINK, 5);
  // The position of an entry is its value: remembered.sort is an index into this list, 0 for
  // manual and 3 for newest first. An entry put in between would change what a remembered index
  // selects.
  sort_combo.append(_("Manual (Drag & Drop)"));
  sort_combo.append(_("Name"));
  sort_combo.append(_("Oldest (EXIF/File)"));
  sort_combo.append(_("Newest (EXIF/File)"));
  sort_combo.set_active(remembered.sort);
  sort_combo.signal_changed().connect(sigc::mem_fun(*this, &RenamerWindow::on_sort_changed), true);
  sort_combo.get_accessible()->set_name(_("Sort"));
  top_bar.pack_start(sort_combo, Gtk::PACK_SHRINK, 0);
  // Beside the sort, which the cameras' clocks decide for the dates.
  clocks_button.set_label(_("Camera _Clocks…"));
  clocks_button.set_use_underline(true);
  clocks_button.set_tooltip_text(_("Set each camera's clock offset, so that photos of several cameras sort and are "
                                   "named on one timeline (Ctrl+K). No file is changed."));
  clocks_button.signal_clicked().connect(sigc::mem_fun(*this, &RenamerWindow::on_camera_clocks_clicked));
  top_bar.pack_start(clocks_button, Gtk::PACK_SHRINK, 2);
  zoom_scale.get_accessible()->set_name(_("Zoom"));
  top_bar.pack_start(label_for(zoom_scale, _("_Zoom:")), Gtk::PACK_SHRINK, 10);
  // Runs from 60 to 600 in steps of 10 and pages of 50. The page size is 0 because GTK takes it
  // off the top of the range: with 50 the zoom would stop at 550.
  zoom_adjustment = Gtk::Adjustment::create(remembered.zoom, 60, 600, 10, 50, 0);
  zoom_scale.set_adjustment(zoom_adjustment);
  zoom_scale.set_draw_value(false);
  zoom_scale.set_size_request(110, -1);
  // A window moved to a screen of another scale needs thumbnails of its pixels.
  property_scale_factor().signal_changed().connect(sigc::mem_fun(*this, &RenamerWindow::on_size_changed));
  zoom_scale.signal_value_changed().connect(sigc::mem_fun(*this, &RenamerWindow::on_size_changed),
                                            true);
  top_bar.pack_start(zoom_scale, Gtk::PACK_SHRINK, 0);
  undo_button.set_label(_("Undo"));
  undo_button.set_sensitive(false);
  undo_button.signal_clicked().connect(sigc::mem_fun(*this, &RenamerWindow::on_undo_clicked), true);
  top_bar.pack_end(undo_button, Gtk::PACK_SHRINK, 5);
}

// The pattern, find and replacement texts, the start number, the checks and the extension all
// report to on_naming_changed; the mode alone has its own handler. A new control that affects
// names belongs on the same handler, connected after its value is set.
void RenamerWindow::build_rename_bar() {
  // Two rows, so that the window fits 800 pixels: what names the photos,
  // then how (numbers, extensions, companions).
  rename_frame.set_shadow_type(Gtk::SHADOW_ETCHED_IN);
  main_box.pack_start(rename_frame, Gtk::PACK_SHRINK, 0);
  naming_box.set_margin_top(8);
  naming_box.set_margin_bottom(8);
  naming_box.set_spacing(6);
  naming_box.pack_start(rename_bar, Gtk::PACK_SHRINK, 0);
  naming_box.pack_start(options_bar, Gtk::PACK_SHRINK, 0);
  rename_frame.add(naming_box);

  // As with the sort, the index is the value: naming_mode 0 is Sequential and 1 is Replace.
  mode_combo.append(_("Sequential"));
  mode_combo.append(_("Replace"));
  mode_combo.set_active(remembered.naming.naming_mode);
  mode_combo.signal_changed().connect(sigc::mem_fun(*this, &RenamerWindow::on_mode_changed), true);
  mode_combo.get_accessible()->set_name(_("Naming mode"));
  mode_combo.set_tooltip_text(_("Number the photos by a pattern, or replace a text in their names"));
  rename_bar.pack_start(label_for(mode_combo, _("_Naming:")), Gtk::PACK_SHRINK, 5);
  rename_bar.pack_start(mode_combo, Gtk::PACK_SHRINK, 0);

  pattern_entry.set_text(remembered.naming.pattern);
  // Only the width asked for, not a limit on the text: it lets the row shrink on a narrow window,
  // while the expanding pack gives the entry what room is left.
  pattern_entry.set_width_chars(8);
  pattern_entry.signal_changed().connect(sigc::mem_fun(*this, &RenamerWindow::on_naming_changed),
                                         true);
  pattern_entry.set_tooltip_text(
      _("Each run of # becomes the number. Fields: {date} {time} {date:%Y%m%d_%H%M%S} {subsec} "
        "{camera} {make} {model} {serial} {lens} {focal} {iso} {aperture} {shutter} "
        "{orig} (the camera's name) {camnum} {camnum:4} {name} {folder}; {camera:lower} and :upper on text fields. "
        "With fields and no #, no number is added.\n"
        "Return applies the names; Control+Z undoes the last batch."));
  pattern_entry.get_accessible()->set_name(_("Pattern"));
  pattern_box.pack_start(label_for(pattern_entry, _("_Pattern:")), Gtk::PACK_SHRINK, 0);
  pattern_box.pack_start(pattern_entry, Gtk::PACK_EXPAND_WIDGET, 5);
  build_recent_patterns();
  build_insert_menu();
  pattern_box.pack_start(insert_button, Gtk::PACK_SHRINK, 0);
  // The second argument names the page for lookups and is not shown, so it stays untranslated.
  // Code that picks a page by name has to use the same string.
  mode_stack.add(pattern_box, "Pattern");

  find_entry.set_placeholder_text(_("Find string"));
  find_entry.set_text(remembered.naming.find);
  find_entry.set_width_chars(8);
  find_entry.signal_changed().connect(sigc::mem_fun(*this, &RenamerWindow::on_naming_changed), true);
  const char* field_keys = _("Return applies the names; Control+Z undoes the last batch.");
  find_entry.set_tooltip_text(field_keys);
  find_entry.get_accessible()->set_name(_("Find"));
  replace_box.pack_start(label_for(find_entry, _("_Find:")), Gtk::PACK_SHRINK, 0);
  replace_box.pack_start(find_entry, Gtk::PACK_EXPAND_WIDGET, 5);
  replace_entry.set_placeholder_text(_("Replacement string"));
  replace_entry.set_text(remembered.naming.replacement);
  replace_entry.set_width_chars(8);
  replace_entry.signal_changed().connect(sigc::mem_fun(*this, &RenamerWindow::on_naming_changed),
                                         true);
  replace_entry.set_tooltip_text(field_keys);
  replace_entry.get_accessible()->set_name(_("Replace with"));
  replace_box.pack_start(label_for(replace_entry, _("_Replace:")), Gtk::PACK_SHRINK, 0);
  replace_box.pack_start(replace_entry, Gtk::PACK_EXPAND_WIDGET, 5);
  mode_stack.add(replace_box, "Replace");
  rename_bar.pack_start(mode_stack, Gtk::PACK_EXPAND_WIDGET, 0);

  apply_button.set_label(_("Apply New Names"));
  apply_button.get_style_context()->add_class("suggested-action");
  apply_button.signal_clicked().connect(sigc::mem_fun(*this, &RenamerWindow::on_rename_execute),
                                        true);
  rename_bar.pack_end(apply_button, Gtk::PACK_SHRINK, 5);
  build_presets();
  // Packed from the end after apply_button, so it stands to its left.
  rename_bar.pack_end(presets_button, Gtk::PACK_SHRINK, 0);

  // Numbers may start at 0. Arrows step by 1 and the page keys by 10, up to 100000.
  start_adjustment = Gtk::Adjustment::create(remembered.naming.start_number, 0, 100000, 1, 10, 0);
  start_number_spin.set_adjustment(start_adjustment);
  start_number_spin.set_width_chars(5);
  start_number_spin.signal_value_changed().connect(
      sigc::mem_fun(*this, &RenamerWindow::on_naming_changed), true);
  start_number_spin.get_accessible()->set_name(_("Start number"));
  number_box.pack_start(label_for(start_number_spin, _("_Start at:")), Gtk::PACK_SHRINK, 5);
  number_box.pack_start(start_number_spin, Gtk::PACK_SHRINK, 5);
  number_per_day_check.set_label(_("Number per day"));
  number_per_day_check.set_active(remembered.naming.number_per_day);
  number_per_day_check.set_tooltip_text(_("Start the numbers again for each day the photos were taken"));
  number_per_day_check.signal_toggled().connect(sigc::mem_fun(*this, &RenamerWindow::on_naming_changed),
                                                true);
  number_box.pack_start(number_per_day_check, Gtk::PACK_SHRINK, 5);
  options_bar.pack_start(number_box, Gtk::PACK_SHRINK, 0);

  // How Find finds, on the second row where a replacement has no numbers.
  regex_check.set_label(_("Regular e_xpression"));
  regex_check.set_use_underline(true);
  regex_check.set_active(remembered.naming.find_regex);
  // In the example the final \d* takes the digits after the sixth: in PXL_20240101_012612345 it
  // matches 345. Without it those digits would stay behind the replacement, since only the matched
  // text is replaced.
  regex_check.set_tooltip_text(_("Find is a regular expression; \\1, \\2 in the replacement are its groups: "
                                 "PXL_(\\d{8})_(\\d{6})\\d* and \\1-\\2 give 20240101-012612"));
  regex_check.signal_toggled().connect(sigc::mem_fun(*this, &RenamerWindow::on_naming_changed), true);
  replace_all_check.set_label(_("Replace _all"));
  replace_all_check.set_use_underline(true);
  replace_all_check.set_active(remembered.naming.replace_all);
  replace_all_check.set_tooltip_text(_("Every match in a name, not only the first"));
  replace_all_check.signal_toggled().connect(sigc::mem_fun(*this, &RenamerWindow::on_naming_changed), true);
  find_message.get_style_context()->add_class("error");
  // A label asks for room for its whole text unless it may be shortened, so a long message would
  // otherwise force the window wider.
  find_message.set_ellipsize(Pango::ELLIPSIZE_END);
  find_message.set_xalign(0);
  find_box.pack_start(regex_check, Gtk::PACK_SHRINK, 5);
  find_box.pack_start(replace_all_check, Gtk::PACK_SHRINK, 5);
  find_box.pack_start(find_message, Gtk::PACK_EXPAND_WIDGET, 5);
  options_bar.pack_start(find_box, Gtk::PACK_EXPAND_WIDGET, 0);

  extension_combo.append(_("Keep"));
  extension_combo.append(_("lower"));
  extension_combo.append(_("UPPER"));
  // Again an index: 0 keeps the case, 1 is lower and 2 is upper.
  extension_combo.set_active(remembered.naming.extension_case);
  extension_combo.set_tooltip_text(_("The letter case of the extensions, of photos and companions alike: "
                                     "IMG_1.JPG and IMG_1.CR2 become x_1.jpg and x_1.cr2 under lower"));
  extension_combo.get_accessible()->set_name(_("Extension"));
  extension_combo.signal_changed().connect(sigc::mem_fun(*this, &RenamerWindow::on_naming_changed), true);
  options_bar.pack_start(label_for(extension_combo, _("_Extension:")), Gtk::PACK_SHRINK, 5);
  options_bar.pack_start(extension_combo, Gtk::PACK_SHRINK, 0);

  companions_check.set_label(_("Rename companion files"));
  companions_check.set_tooltip_text(
      _("RAW files and sidecars (.xmp, .pp3, .dop, .on1, .thm, .aae) of the same name are renamed, undone "
        "and moved to the trash with their images"));
  companions_check.set_active(remembered.naming.companions);
  companions_check.signal_toggled().connect(sigc::mem_fun(*this, &RenamerWindow::on_naming_changed), true);
  options_bar.pack_start(companions_check, Gtk::PACK_SHRINK, 10);
  // Sits between the naming frame and the grid. The constructor hides it once the children have
  // been shown.
  main_box.pack_start(preset_bar, Gtk::PACK_SHRINK, 0);
}

void RenamerWindow::build_grid() {
  // The vertical bar is always present, so the width left to the grid does not change when the
  // rows begin to need scrolling.
  scrolled_window.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_ALWAYS);
  grid_overlay.add(scrolled_window);
  placeholder_label.set_text(_("Open a folder of photos to begin"));
  placeholder_label.get_style_context()->add_class("dim-label");
  placeholder_label.set_halign(Gtk::ALIGN_CENTER);
  placeholder_label.set_valign(Gtk::ALIGN_CENTER);
  grid_overlay.add_overlay(placeholder_label);
  // The label lies over the grid; without this, pointer events on it would not reach the grid
  // beneath.
  grid_overlay.set_overlay_pass_through(placeholder_label, true);
  main_box.pack_start(grid_overlay, Gtk::PACK_EXPAND_WIDGET, 0);

  // The starting zoom is handed over here because no handler was connected when it was set in
  // build_top_bar.
  thumbnails.attach(photos, static_cast<int>(zoom_adjustment->get_value()));
  grid.get_accessible()->set_name(_("Photos"));
  // Rows that go leave names free for the others.
  rows_removed = photos.items_changed.connect([this](std::size_t, std::size_t removed, std::size_t) {
    // A change that only adds rows reports 0 removed and plans nothing from here.
    if (removed > 0) update_preview();
  });
  check_renderer.property_activatable() = true;
  // The handler takes a path as text, the form in which GTK's toggle renderer reports a row: row
  // 12 becomes "12", a path of one level.
  grid.signal_check_toggled().connect([this](int row) { on_cell_toggled(std::to_string(row)); });
  grid.signal_activated().connect([this](int row) { on_item_activated(Gtk::TreePath(std::to_string(row))); });
  // The false on these connections puts the window's handlers before the grid's own, so one that
  // returns true keeps the event from the grid.
  grid.signal_button_press_event().connect(sigc::mem_fun(*this, &RenamerWindow::on_grid_button_press), false);
  grid.signal_key_press_event().connect(sigc::mem_fun(*this, &RenamerWindow::on_grid_key_press), false);
  grid.signal_popup_menu().connect(sigc::mem_fun(*this, &RenamerWindow::on_grid_popup_menu), false);
  grid.signal_focus_in_event().connect(sigc::mem_fun(*this, &RenamerWindow::on_grid_focus_in), false);
  grid.signal_drag_started().connect(sigc::mem_fun(*this, &RenamerWindow::on_grid_drag_begin));
  grid.signal_dropped().connect(sigc::mem_fun(*this, &RenamerWindow::on_photo_dropped));
  grid.signal_view_moved().connect(sigc::mem_fun(keeper, &ThumbnailKeeper::schedule));
  scrolled_window.add(grid);
}

void RenamerWindow::build_context_menu() {
  select_all_item.set_label(_("Select All"));
  select_all_item.signal_activate().connect([this] { on_selection_change(true); }, true);
  context_menu.append(select_all_item);
  select_none_item.set_label(_("Select None"));
  select_none_item.signal_activate().connect([this] { on_selection_change(false); }, true);
  context_menu.append(select_none_item);
  context_menu.append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
  open_with_item.set_label(_("Open With\u2026"));
  open_with_item.signal_activate().connect(
      sigc::mem_fun(*this, &RenamerWindow::on_open_with_clicked), true);
  context_menu.append(open_with_item);
  terminal_item.set_label(_("Open Terminal Here"));
  terminal_item.signal_activate().connect([this] { launch_terminal(); }, true);
  context_menu.append(terminal_item);
  context_menu.append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
  restore_names_item.set_label(_("Restore Camera Names"));
  restore_names_item.set_tooltip_text(_("Every checked photo and its companions get back the name the camera gave "
                                        "them, in one batch that Undo takes back"));
  restore_names_item.signal_activate().connect(sigc::mem_fun(*this, &RenamerWindow::on_restore_camera_names), true);
  context_menu.append(restore_names_item);
  trash_item.set_label(_("Move Checked Photos to Trash\u2026"));
  trash_item.signal_activate().connect(sigc::mem_fun(*this, &RenamerWindow::on_delete_selected),
                                       true);
  context_menu.append(trash_item);
  // A menu is not a child of the window, so show_all_children in the constructor does not reach
  // these items.
  context_menu.show_all();
  // Ties the menu to the grid, from which it takes its screen and which it is detached from when
  // the grid is destroyed.
  context_menu.attach_to_widget(grid);
}

// Puts the text on top of what the bar holds and records it in shown_report, which is how
// retire_report knows there is something to take down. An empty text counts as no report. The
// details and their button are left as they are.
void RenamerWindow::show_status(const std::string& text) {
  status_bar.push(text, 0);
  shown_report = text;
}

// Replaces everything in the bar, along with the last report and its details. The text is not
// recorded in shown_report, so a later retire_report leaves it standing.
void RenamerWindow::show_folder_status(const std::string& text) {
  status_bar.remove_all_messages(0);
  shown_report.clear();
  report_details.clear();
  details_button.hide();
  status_bar.push(text, 0);
}

// Takes a report down and puts the folder's line back.
void RenamerWindow::retire_report() {
  // With no report showing, the bar is left untouched, so calling this repeatedly does nothing
  // further.
  if (shown_report.empty()) return;
  shown_report.clear();
  report_details.clear();
  details_button.hide();
  status_bar.remove_all_messages(0);
  // An error of the folder goes before its usual text; with neither an error nor a folder the bar
  // stays empty.
  if (!folder_error.empty())
    status_bar.push(folder_error, 0);
  else if (!session.folder.empty())
    status_bar.push(folder_text(), 0);
}
