#include "names/display_text.h"
#include "names/i18n.h"
#include "window/renamer_window.h"

namespace {
// The status bar's context for the progress of work, apart from reports.
constexpr guint progress_context = 2;
}  // namespace

bool RenamerWindow::work_ended() {
  // A close asked for while the work ran closes now, whether or not its
  // question was answered.
  const bool then_close = runner.closing() || (stop_question && stop_question->is_visible());
  show_batch_running(false);
  return then_close;
}

void RenamerWindow::show_batch_running(bool running) {
  // Scrolling, zoom, tooltips and the grid's keys stay live; what would
  // change the plan of the work, or start other work, waits for its end.
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&naming_box, &preset_bar, &open_folder_button,
                                                             &sort_combo, &clocks_button})
    w->set_sensitive(!running);
  if (clocks_dialog) clocks_dialog->set_sensitive(!running);
  if (running) {
    // The bar counts this work from nothing, whatever a load left in it.
    progress_bar.set_fraction(0);
    undo_button.set_sensitive(false);
    report_details.clear();
    details_button.hide();
    return;
  }
  status_bar.remove_all_messages(progress_context);
  cancel_button.hide();
  cancel_button.set_sensitive(true);
  // A load's progress bar is its own: it shows again when one starts.
  progress_bar.set_show_text(false);
  progress_bar.hide();
  if (stop_question) stop_question->hide();
}

void RenamerWindow::on_batch_progress(const RunWatch::Progress& now, bool shown) {
  if (!shown || now.total == 0) return;
  progress_bar.set_fraction(static_cast<double>(now.done) / static_cast<double>(now.total));
  progress_bar.set_text(fill(_("%1 of %2"), {grouped_number(now.done), grouped_number(now.total)}));
  progress_bar.set_show_text(true);
  progress_bar.show();
  cancel_button.show();
  show_work_line(now.name);
}

void RenamerWindow::show_work_line(const std::string& moving) {
  status_bar.remove_all_messages(progress_context);
  if (runner.stopping())
    status_bar.push(_("Stopping after this photo…"), progress_context);
  else if (!moving.empty())
    status_bar.push(fill(_("Moving \u201c%1\u201d…"), {display_text(moving)}), progress_context);
}

void RenamerWindow::stop_work(bool then_close) {
  if (!runner.running()) return;
  runner.stop(then_close);
  cancel_button.set_sensitive(false);
  show_work_line({});
}

void RenamerWindow::on_cancel_clicked() { stop_work(false); }

void RenamerWindow::show_report(const std::string& text, std::vector<std::string> details) {
  show_status(text);
  report_details = std::move(details);
  details_button.set_visible(!report_details.empty());
}

void RenamerWindow::on_details_clicked() {
  if (report_details.empty()) return;
  Gtk::MessageDialog dialog(*this, counted("%1 failure", "%1 failures", report_details.size()), false,
                            Gtk::MESSAGE_INFO, Gtk::BUTTONS_CLOSE, true);
  dialog.set_secondary_text(_("Each of these kept its name, or where it went is said. Everything else was done."));
  auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
  auto* list = Gtk::manage(new Gtk::Label());
  std::string text;
  for (const std::string& line : report_details) text += (text.empty() ? "" : "\n") + line;
  list->set_text(text);
  list->set_selectable(true);
  list->set_line_wrap(true);
  list->set_xalign(0);
  list->set_yalign(0);
  list->get_accessible()->set_name(_("Failures"));
  scroll->add(*list);
  scroll->set_min_content_height(200);
  scroll->set_min_content_width(480);
  scroll->set_propagate_natural_height(true);
  scroll->set_max_content_height(400);
  dialog.get_message_area()->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
  scroll->show_all();
  dialog.run();
}

bool RenamerWindow::on_delete_event(GdkEventAny* event) {
  if (!runner.running()) return Gtk::Window::on_delete_event(event);
  // A second request while the work stops changes nothing.
  if (runner.closing()) return true;
  if (!stop_question) {
    stop_question = std::make_unique<Gtk::MessageDialog>(*this, _("Stop renaming?"), false, Gtk::MESSAGE_QUESTION,
                                                          Gtk::BUTTONS_NONE, true);
    stop_question->set_secondary_text(
        _("The photo being moved now is finished and recorded, so that Undo can bring back what was done."));
    stop_question->add_button(_("_Keep Renaming"), Gtk::RESPONSE_CANCEL);
    stop_question->add_button(_("_Stop After This Photo"), Gtk::RESPONSE_ACCEPT);
    stop_question->set_default_response(Gtk::RESPONSE_CANCEL);
    stop_question->signal_response().connect([this](int response) {
      stop_question->hide();
      if (response == Gtk::RESPONSE_ACCEPT) stop_work(true);
    });
  }
  stop_question->present();
  return true;
}
