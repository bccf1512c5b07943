#include "window/renamer_window.h"

#include "names/i18n.h"

RenamerWindow::RenamerWindow()
    : main_box(Gtk::ORIENTATION_VERTICAL),
      top_bar(Gtk::ORIENTATION_HORIZONTAL),
      rename_bar(Gtk::ORIENTATION_HORIZONTAL),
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
  set_default_size(1280, 850);
  set_wmclass("quillmark", "quillmark");

  main_box.set_orientation(Gtk::ORIENTATION_VERTICAL);
  add(main_box);
  build_top_bar();
  build_rename_bar();
  build_grid();
  build_context_menu();
  main_box.pack_start(progress_bar, Gtk::PACK_SHRINK, 0);
  main_box.pack_end(status_bar, Gtk::PACK_SHRINK, 0);
  signal_key_press_event().connect(sigc::mem_fun(*this, &RenamerWindow::on_window_key_press),
                                   false);
  signal_realize().connect([this] { pacer.watch(gtk_widget_get_frame_clock(GTK_WIDGET(gobj()))); });
  signal_unrealize().connect([this] { pacer.unwatch(); });

  show_all_children(true);
  progress_bar.hide();
}

RenamerWindow::~RenamerWindow() {
  pacer.unwatch();
  loader.stop();
}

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
  top_bar.pack_start(*Gtk::manage(new Gtk::Label(_("  Sort: "))), Gtk::PACK_SHRINK, 0);
  sort_combo.append(_("Manual (Drag & Drop)"));
  sort_combo.append(_("Name"));
  sort_combo.append(_("Oldest (EXIF/File)"));
  sort_combo.append(_("Newest (EXIF/File)"));
  sort_combo.set_active(0);
  sort_combo.signal_changed().connect(sigc::mem_fun(*this, &RenamerWindow::on_sort_changed), true);
  top_bar.pack_start(sort_combo, Gtk::PACK_SHRINK, 5);
  // Mnemonic labels name their controls for a screen reader too.
  auto* zoom_label = Gtk::manage(new Gtk::Label(_("  _Zoom: "), true));
  zoom_label->set_mnemonic_widget(zoom_scale);
  zoom_scale.get_accessible()->set_name(_("Zoom"));
  top_bar.pack_start(*zoom_label, Gtk::PACK_SHRINK, 0);
  zoom_adjustment = Gtk::Adjustment::create(220, 60, 600, 10, 50, 0);
  zoom_scale.set_adjustment(zoom_adjustment);
  zoom_scale.set_draw_value(false);
  zoom_scale.set_size_request(150, -1);
  // A window moved to a screen of another scale needs thumbnails of its pixels.
  property_scale_factor().signal_changed().connect(sigc::mem_fun(*this, &RenamerWindow::on_size_changed));
  zoom_scale.signal_value_changed().connect(sigc::mem_fun(*this, &RenamerWindow::on_size_changed),
                                            true);
  top_bar.pack_start(zoom_scale, Gtk::PACK_SHRINK, 5);
  undo_button.set_label(_("Undo"));
  undo_button.set_sensitive(false);
  undo_button.signal_clicked().connect(sigc::mem_fun(*this, &RenamerWindow::on_undo_clicked), true);
  top_bar.pack_end(undo_button, Gtk::PACK_SHRINK, 5);
}

void RenamerWindow::build_rename_bar() {
  rename_frame.set_shadow_type(Gtk::SHADOW_ETCHED_IN);
  main_box.pack_start(rename_frame, Gtk::PACK_SHRINK, 0);
  rename_bar.set_margin_top(10);
  rename_bar.set_margin_bottom(10);
  rename_frame.add(rename_bar);

  mode_combo.append(_("Sequential"));
  mode_combo.append(_("Replace"));
  mode_combo.set_active(0);
  mode_combo.signal_changed().connect(sigc::mem_fun(*this, &RenamerWindow::on_mode_changed), true);
  rename_bar.pack_start(mode_combo, Gtk::PACK_SHRINK, 5);

  pattern_entry.set_text("image_###");
  pattern_entry.signal_changed().connect(sigc::mem_fun(*this, &RenamerWindow::on_naming_changed),
                                         true);
  pattern_entry.set_tooltip_text(
      _("Each run of # becomes the number. Fields: {date} {time} {date:%Y%m%d_%H%M%S} "
        "{subsec} {camera} {make} {name} {folder}. With fields and no #, no number is added.\n"
        "Return applies the names; Control+Z undoes the last batch."));
  // Without a visible label beside them, the fields are named for a screen reader.
  pattern_entry.get_accessible()->set_name(_("Pattern"));
  start_number_spin.get_accessible()->set_name(_("Start number"));
  pattern_box.pack_start(pattern_entry, Gtk::PACK_EXPAND_WIDGET, 0);
  build_insert_menu();
  pattern_box.pack_start(insert_button, Gtk::PACK_SHRINK, 5);
  start_adjustment = Gtk::Adjustment::create(1, 0, 100000, 1, 10, 0);
  start_number_spin.set_adjustment(start_adjustment);
  start_number_spin.signal_value_changed().connect(
      sigc::mem_fun(*this, &RenamerWindow::on_naming_changed), true);
  pattern_box.pack_start(start_number_spin, Gtk::PACK_SHRINK, 0);
  number_per_day_check.set_label(_("Number per day"));
  number_per_day_check.set_tooltip_text(_("Start the numbers again for each day the photos were taken"));
  number_per_day_check.signal_toggled().connect(sigc::mem_fun(*this, &RenamerWindow::on_naming_changed),
                                                true);
  pattern_box.pack_start(number_per_day_check, Gtk::PACK_SHRINK, 5);
  mode_stack.add(pattern_box, "Pattern");

  find_entry.set_placeholder_text(_("Find string"));
  find_entry.signal_changed().connect(sigc::mem_fun(*this, &RenamerWindow::on_naming_changed), true);
  const char* field_keys = _("Return applies the names; Control+Z undoes the last batch.");
  find_entry.set_tooltip_text(field_keys);
  auto* find_label = Gtk::manage(new Gtk::Label(_("_Find:"), true));
  find_label->set_mnemonic_widget(find_entry);
  find_entry.get_accessible()->set_name(_("Find"));
  replace_box.pack_start(*find_label, Gtk::PACK_SHRINK, 5);
  replace_box.pack_start(find_entry, Gtk::PACK_EXPAND_WIDGET, 5);
  replace_entry.set_placeholder_text(_("Replacement string"));
  replace_entry.signal_changed().connect(sigc::mem_fun(*this, &RenamerWindow::on_naming_changed),
                                         true);
  replace_entry.set_tooltip_text(field_keys);
  auto* replace_label = Gtk::manage(new Gtk::Label(_("_Replace:"), true));
  replace_label->set_mnemonic_widget(replace_entry);
  replace_entry.get_accessible()->set_name(_("Replace with"));
  replace_box.pack_start(*replace_label, Gtk::PACK_SHRINK, 5);
  replace_box.pack_start(replace_entry, Gtk::PACK_EXPAND_WIDGET, 5);
  mode_stack.add(replace_box, "Replace");
  rename_bar.pack_start(mode_stack, Gtk::PACK_EXPAND_WIDGET, 5);

  apply_button.set_label(_("Apply New Names"));
  apply_button.get_style_context()->add_class("suggested-action");
  apply_button.signal_clicked().connect(sigc::mem_fun(*this, &RenamerWindow::on_rename_execute),
                                        true);
  rename_bar.pack_end(apply_button, Gtk::PACK_SHRINK, 5);

  companions_check.set_label(_("Rename companion files"));
  companions_check.set_tooltip_text(
      _("RAW files and sidecars (.xmp, .pp3, .dop, .on1, .thm, .aae) of the same name are renamed, undone "
        "and moved to the trash with their images"));
  companions_check.set_active(true);
  companions_check.signal_toggled().connect(sigc::mem_fun(*this, &RenamerWindow::on_naming_changed), true);
  rename_bar.pack_end(companions_check, Gtk::PACK_SHRINK, 5);
}

void RenamerWindow::build_grid() {
  scrolled_window.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_ALWAYS);
  grid_overlay.add(scrolled_window);
  placeholder_label.set_text(_("Open a folder of photos to begin"));
  placeholder_label.get_style_context()->add_class("dim-label");
  placeholder_label.set_halign(Gtk::ALIGN_CENTER);
  placeholder_label.set_valign(Gtk::ALIGN_CENTER);
  grid_overlay.add_overlay(placeholder_label);
  grid_overlay.set_overlay_pass_through(placeholder_label, true);
  main_box.pack_start(grid_overlay, Gtk::PACK_EXPAND_WIDGET, 0);

  thumbnails.attach(photos, static_cast<int>(zoom_adjustment->get_value()));
  // Rows that go leave names free for the others.
  rows_removed = photos.items_changed.connect([this](std::size_t, std::size_t removed, std::size_t) {
    if (removed > 0) update_preview();
  });
  check_renderer.property_activatable() = true;
  grid.signal_check_toggled().connect([this](int row) { on_cell_toggled(std::to_string(row)); });
  grid.signal_activated().connect([this](int row) { on_item_activated(Gtk::TreePath(std::to_string(row))); });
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
  trash_item.set_label(_("Move Checked Photos to Trash\u2026"));
  trash_item.signal_activate().connect(sigc::mem_fun(*this, &RenamerWindow::on_delete_selected),
                                       true);
  context_menu.append(trash_item);
  context_menu.show_all();
  context_menu.attach_to_widget(grid);
}

void RenamerWindow::show_status(const std::string& text) {
  status_bar.push(text, 0);
  shown_report = text;
}

void RenamerWindow::show_folder_status(const std::string& text) {
  status_bar.remove_all_messages(0);
  shown_report.clear();
  status_bar.push(text, 0);
}

void RenamerWindow::retire_report() {
  if (shown_report.empty()) return;
  shown_report.clear();
  status_bar.remove_all_messages(0);
  if (!folder_error.empty())
    status_bar.push(folder_error, 0);
  else if (!session.folder.empty())
    status_bar.push(folder_text(), 0);
}
