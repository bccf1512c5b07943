/*
 * Builds the dialog once and refills it for each set of cameras. A typed or suggested offset takes
 * one path: the entry's change signal, the parser, the window's hook, then a redraw of the
 * timeline and the time spans. An offset from two photos is worked out by another hook and only
 * shown here. Rows, timeline strips and the reference list share one order, and positions in one
 * are used to look up another, so they must be filled together.
 */
#include "window/camera_clocks_dialog.h"

#include <utility>

#include "clocks/clock_offset.h"
#include "metadata/capture_time.h"
#include "names/display_text.h"
#include "names/i18n.h"

namespace {

// Escapes the text before it goes into markup, so a translation with & or < still shows. The label
// is managed: the table it is attached to owns it.
Gtk::Label* header(const char* text) {
  auto* label = Gtk::make_managed<Gtk::Label>();
  label->set_markup("<b>" + Glib::Markup::escape_text(text) + "</b>");
  label->set_xalign(0);
  return label;
}

}  // namespace

CameraClocksDialog::CameraClocksDialog(Gtk::Window& parent, Hooks h) : hooks(std::move(h)) {
  set_title(_("Camera Clocks"));
  set_transient_for(parent);
  set_modal(false);
  set_default_size(760, -1);
  add_button(_("_Close"), Gtk::RESPONSE_CLOSE);
  // Any response, the title bar's close included, only hides the dialog, so its rows are still
  // there when it is shown again.
  signal_response().connect([this](int) { hide(); });

  content.set_border_width(10);
  get_content_area()->pack_start(content, Gtk::PACK_EXPAND_WIDGET, 0);
  timeline_scroll.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // The timeline takes the height it needs up to the maximum below and scrolls beyond that.
  timeline_scroll.set_propagate_natural_height(true);
  timeline_scroll.set_max_content_height(260);
  timeline_scroll.set_shadow_type(Gtk::SHADOW_IN);
  timeline_scroll.add(timeline);
  content.pack_start(timeline_scroll, Gtk::PACK_EXPAND_WIDGET, 0);
  timeline_title.set_text(_("Wheel or + and −: zoom; 0: the whole shoot. Click a photo to pick it."));
  timeline_title.set_xalign(0);
  timeline_title.get_style_context()->add_class("dim-label");
  content.pack_start(timeline_title, Gtk::PACK_SHRINK, 0);
  timeline.picked.connect(sigc::mem_fun(*this, &CameraClocksDialog::on_picked));

  table.set_row_spacing(4);
  table.set_column_spacing(12);
  content.pack_start(table, Gtk::PACK_SHRINK, 0);

  reference_label.set_text_with_mnemonic(_("_Reference camera:"));
  reference_label.set_mnemonic_widget(reference_combo);
  reference_combo.get_accessible()->set_name(_("Reference camera"));
  suggest_button.set_label(_("_Suggest"));
  suggest_button.set_use_underline(true);
  suggest_button.set_tooltip_text(_("Finds for each camera the offset at which its bursts meet the reference's"));
  suggest_button.signal_clicked().connect(sigc::mem_fun(*this, &CameraClocksDialog::on_suggest_clicked));
  two_photos_button.set_label(_("Set From _Two Photos…"));
  two_photos_button.set_use_underline(true);
  two_photos_button.set_tooltip_text(_("Two photos of one moment, from two cameras, set the first camera's offset"));
  two_photos_button.signal_clicked().connect([this] {
    two_box.show();
    correct_entry.grab_focus();
  });
  suggest_box.pack_start(reference_label, Gtk::PACK_SHRINK, 0);
  suggest_box.pack_start(reference_combo, Gtk::PACK_SHRINK, 0);
  suggest_box.pack_start(suggest_button, Gtk::PACK_SHRINK, 0);
  suggest_box.pack_end(two_photos_button, Gtk::PACK_SHRINK, 0);
  content.pack_start(suggest_box, Gtk::PACK_SHRINK, 0);

  // The two photos: typed (with their names completed) or clicked on the timeline.
  name_columns.add(name_column);
  // The column has to be in the record before the store is created from it, and both entries
  // complete from this one store.
  photo_names = Gtk::ListStore::create(name_columns);
  for (Gtk::Entry* entry : {&correct_entry, &reference_entry}) {
    auto completion = Gtk::EntryCompletion::create();
    completion->set_model(photo_names);
    completion->set_text_column(name_column);
    completion->set_minimum_key_length(2);
    entry->set_completion(completion);
    entry->set_width_chars(18);
    // Enter in either entry does what the Set Offset button does.
    entry->signal_activate().connect(sigc::mem_fun(*this, &CameraClocksDialog::on_set_from_two_clicked));
  }
  correct_label.set_text_with_mnemonic(_("_Photo to correct:"));
  correct_label.set_mnemonic_widget(correct_entry);
  correct_entry.get_accessible()->set_name(_("Photo to correct"));
  reference_photo_label.set_text_with_mnemonic(_("Same _moment as:"));
  reference_photo_label.set_mnemonic_widget(reference_entry);
  reference_entry.get_accessible()->set_name(_("Photo of the same moment"));
  set_two_button.set_label(_("Set _Offset"));
  set_two_button.set_use_underline(true);
  set_two_button.signal_clicked().connect(sigc::mem_fun(*this, &CameraClocksDialog::on_set_from_two_clicked));
  two_message.set_xalign(0);
  two_message.set_line_wrap(true);
  auto* two_fields = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  two_fields->pack_start(correct_label, Gtk::PACK_SHRINK, 0);
  two_fields->pack_start(correct_entry, Gtk::PACK_SHRINK, 0);
  two_fields->pack_start(reference_photo_label, Gtk::PACK_SHRINK, 0);
  two_fields->pack_start(reference_entry, Gtk::PACK_SHRINK, 0);
  two_fields->pack_start(set_two_button, Gtk::PACK_SHRINK, 0);
  two_box.set_orientation(Gtk::ORIENTATION_VERTICAL);
  two_box.pack_start(*two_fields, Gtk::PACK_SHRINK, 0);
  two_box.pack_start(two_message, Gtk::PACK_SHRINK, 0);
  // Keeps the two-photo fields out of show_all() until the button or a click on the timeline asks
  // for them. The children are shown one by one here, so that a plain show() of the box is then
  // enough.
  two_box.set_no_show_all(true);
  two_fields->show_all();
  two_message.show();
  content.pack_start(two_box, Gtk::PACK_SHRINK, 0);
  content.show_all();
}

// Replaces everything from the folder before. Each strip's camera number must be a valid index
// into cameras.
void CameraClocksDialog::show_cameras(const std::vector<Camera>& cameras, std::vector<TimelineStrip> strips,
                                      std::function<long long(std::uint32_t)> offset_ms) {
  // The names are read before the strips are moved into the timeline; after that, only
  // timeline.strips() has them.
  photo_names->clear();
  for (const TimelineStrip& s : strips)
    for (const std::string& name : s.photos) (*photo_names->append())[name_column] = display_text(name);
  timeline.show(std::move(strips), std::move(offset_ms));
  for (Gtk::Widget* child : table.get_children()) table.remove(*child);
  rows.clear();
  // Picks are positions in the old strips and mean nothing in the new ones.
  picks = {};
  next_pick_is_reference = false;
  reference_combo.remove_all();
  int y = 0;
  table.attach(*header(_("Camera")), 0, y);
  table.attach(*header(_("Photos")), 1, y);
  table.attach(*header(_("Shot")), 2, y);
  table.attach(*header(_("Clock offset")), 3, y);
  table.attach(*header(_("Suggested")), 4, y, 2, 1);
  const std::vector<std::string> names = camera_names(cameras);
  for (const TimelineStrip& s : timeline.strips()) {
    const Camera& c = cameras[s.camera];
    auto row = std::make_unique<Row>();
    row->camera = s.camera;
    row->name = names[s.camera];
    // A zone the photos carry is said beside the camera: names keep the
    // wall clock as written, plus the offset.
    row->title.set_text(c.zone.empty() ? row->name : fill(_("%1 (UTC%2)"), {row->name, c.zone}));
    row->title.set_xalign(0);
    row->count.set_text(std::to_string(s.shots.size()));
    row->count.set_xalign(1);
    row->span.set_xalign(0);
    // Filled in before the change signal is connected below, so showing an offset the window
    // already has does not set it again.
    row->entry.set_text(clock_offset_text(c.offset));
    row->entry.set_width_chars(13);
    row->entry.get_accessible()->set_name(fill(_("Clock offset of %1"), {row->name}));
    row->entry.set_tooltip_text(_("+HH:MM, -HH:MM:SS or +D HH:MM:SS: added to every time this camera wrote"));
    row->message.set_xalign(0);
    row->message.get_style_context()->add_class("error");
    row->suggestion.set_xalign(0);
    row->use.set_label(_("Use"));
    row->use.set_sensitive(false);
    row->use.get_accessible()->set_name(fill(_("Use the suggested offset of %1"), {row->name}));
    // The row lives on the heap, so this reference stays good when the vector grows or the pointer
    // moves into it.
    Row& r = *row;
    row->entry.signal_changed().connect([this, &r] { on_entry_changed(r); });
    row->use.signal_clicked().connect([this, &r] {
      // Writing the entry is enough: its change signal applies the offset just as if it had been
      // typed.
      if (r.suggested) r.entry.set_text(clock_offset_text(*r.suggested));
    });
    // Each camera takes two grid rows, the second for its error message: the first camera is at 1
    // and 2, the next at 3 and 4.
    ++y;
    table.attach(row->title, 0, y);
    table.attach(row->count, 1, y);
    table.attach(row->span, 2, y);
    table.attach(row->entry, 3, y);
    table.attach(row->suggestion, 4, y);
    table.attach(row->use, 5, y);
    table.attach(row->message, 3, y + 1, 3, 1);
    ++y;
    reference_combo.append(row->name);
    rows.push_back(std::move(row));
  }
  reference_combo.set_active(0);
  // With a single camera there is no other clock to compare with.
  suggest_button.set_sensitive(rows.size() > 1);
  two_photos_button.set_sensitive(rows.size() > 1);
  update_spans();
  table.show_all();
}

// Null when the camera has no row, so callers must check.
CameraClocksDialog::Row* CameraClocksDialog::row_of(std::uint32_t camera) {
  for (auto& r : rows)
    if (r->camera == camera) return r.get();
  return nullptr;
}

// Does not call hooks.set_offset: the offset must already be in force, because the timeline and
// the spans below read it through the function given to show_cameras().
void CameraClocksDialog::show_offset(std::uint32_t camera, long long seconds) {
  if (Row* r = row_of(camera)) {
    // set_text() emits the change signal before it returns, so the flag covers just this write.
    // on_entry_changed() then leaves at once, which is why the old error is cleared here.
    showing = true;
    r->entry.set_text(clock_offset_text(seconds));
    r->message.set_text("");
    showing = false;
  }
  timeline.offsets_changed();
  update_spans();
}

void CameraClocksDialog::update_spans() {
  // The first and last times as corrected: a half-typed offset moves nothing.
  std::size_t i = 0;
  for (const TimelineStrip& s : timeline.strips()) {
    if (i >= rows.size()) break;
    // The index moves on before an empty strip is skipped, so later strips still meet their own
    // rows.
    Row& r = *rows[i++];
    if (s.shots.empty()) continue;
    const long long offset_ms = timeline.offset_of(s.camera);
    // The ends are taken as the earliest and latest, so shots must be in time order.
    const long long first = s.shots.front() + offset_ms, last = s.shots.back() + offset_ms;
    // Compared after the offset is added: shots at 21:00 and 23:00 with +2 hours become 23:00 and
    // 01:00, which are on different days.
    const bool days = capture_day(first) != capture_day(last);
    r.span.set_text(timeline_time(first, days) + " \u2013 " + timeline_time(last, days));
  }
}

void CameraClocksDialog::on_entry_changed(Row& row) {
  if (showing) return;
  const std::optional<long long> seconds = parse_clock_offset(row.entry.get_text());
  if (!seconds) {
    // The offset before stays, and with it the order and the labels.
    row.message.set_text(_("Write the offset as +HH:MM, -HH:MM:SS or +D HH:MM:SS, at most 365 days."));
    return;
  }
  row.message.set_text("");
  // The hook goes first, as the redraw and the spans read the offset back.
  hooks.set_offset(row.camera, *seconds);
  timeline.offsets_changed();
  update_spans();
}

void CameraClocksDialog::on_suggest_clicked() {
  const int chosen = reference_combo.get_active_row_number();
  // The row number is -1 when nothing is chosen; otherwise it is also the index into rows.
  if (chosen < 0 || static_cast<std::size_t>(chosen) >= rows.size()) return;
  const std::uint32_t reference = rows[static_cast<std::size_t>(chosen)]->camera;
  for (auto& r : rows) {
    // Dropped before asking again, so a camera without a match now cannot keep an offset found
    // against another reference.
    r->suggested.reset();
    r->use.set_sensitive(false);
    if (r->camera == reference) {
      r->suggestion.set_text(_("reference"));
      continue;
    }
    const std::optional<ClockSuggestion> s = hooks.suggest(r->camera, reference);
    if (!s) {
      r->suggestion.set_text(_("no clear match"));
      continue;
    }
    // Only kept for the Use button; no clock changes until that is clicked.
    r->suggested = s->offset;
    r->use.set_sensitive(true);
    // The burst count picks the singular or plural form and is also filled in as %2, as in "1
    // burst lines up".
    r->suggestion.set_text(fill(ngettext("%1, %2 burst lines up", "%1, %2 bursts line up", static_cast<unsigned long>(s->bursts)),
                                {clock_offset_short(s->offset), std::to_string(s->bursts)}));
  }
}

// Clicks take turns: the first fills the photo to correct, the second the photo of the same
// moment, the third the photo to correct again. A click sets no offset by itself. The tick holds
// the strip's position, then the photo's within that strip.
void CameraClocksDialog::on_picked(TimelineDrawing::Tick tick) {
  const TimelineStrip& s = timeline.strips()[tick.first];
  two_box.show();
  Gtk::Entry& entry = next_pick_is_reference ? reference_entry : correct_entry;
  // Written in the same display form as the completion list, so clicked and typed names reach the
  // hook alike.
  entry.set_text(display_text(s.photos[tick.second]));
  (next_pick_is_reference ? picks.second : picks.first) = tick;
  next_pick_is_reference = !next_pick_is_reference;
  std::vector<TimelineDrawing::Tick> marks;
  // Both picks are passed each time, so the earlier one stays marked beside the new one.
  if (picks.first) marks.push_back(*picks.first);
  if (picks.second) marks.push_back(*picks.second);
  timeline.mark(std::move(marks));
}

void CameraClocksDialog::on_set_from_two_clicked() {
  std::string message;
  const auto set = hooks.from_two_photos(correct_entry.get_text(), reference_entry.get_text(), message);
  // Shown on success too, so an empty message clears the complaint of an earlier try.
  two_message.set_text(message);
  if (set) show_offset(set->first, set->second);
}
