#include <cmath>

#include "clocks/clock_offset.h"
#include "clocks/timeline.h"
#include "names/display_text.h"
#include "names/i18n.h"
#include "window/renamer_window.h"

void RenamerWindow::take_kept_clocks(const std::string& folder) {
  clocks.clear();
  clocks.take_kept(session.journal.clock_offsets(folder));
  if (clocks_dialog) clocks_dialog->hide();
}

void RenamerWindow::show_cameras_again() {
  if (clocks_dialog && clocks_dialog->get_visible())
    clocks_dialog->show_cameras(clocks.cameras(), timeline_of(photos, clocks),
                                [this](std::uint32_t camera) { return clocks.offset_ms(camera); });
}

void RenamerWindow::on_camera_clocks_clicked() {
  if (runner.running()) return;  // the journal is the batch's until it ends
  if (!clocks_dialog)
    clocks_dialog = std::make_unique<CameraClocksDialog>(
        *this, CameraClocksDialog::Hooks{
                   [this](std::uint32_t camera, long long seconds) { set_clock_offset(camera, seconds); },
                   [this](std::uint32_t camera, std::uint32_t reference) {
                     return suggest_clock_offset_for(camera, reference);
                   },
                   [this](const std::string& a, const std::string& b, std::string& message) {
                     return offset_from_two_photos(a, b, message);
                   }});
  // The cameras as the rows have them now: a load may have added some.
  clocks_dialog->show_cameras(clocks.cameras(), timeline_of(photos, clocks),
                              [this](std::uint32_t camera) { return clocks.offset_ms(camera); });
  clocks_dialog->present();
}

void RenamerWindow::set_clock_offset(std::uint32_t camera, long long seconds) {
  if (runner.running()) return;
  if (!clocks.set_offset(camera, seconds)) return;
  std::vector<long long> offsets;
  for (std::uint32_t c = 0; c < clocks.cameras().size(); ++c) offsets.push_back(clocks.offset_ms(c));
  photos.set_clock_offsets(offsets);
  // Kept at once, as the way back is: the names a batch gives follow from it.
  if (!session.folder.empty()) session.journal.keep_clock_offsets(session.folder, clocks.offsets());
  retire_report();
  pacer.preview_replaced();
  // The dates moved: a date order sorts again, and every label follows.
  const RowOrder order = row_order();
  if (order == RowOrder::Oldest || order == RowOrder::Newest)
    preview.sort(order);
  else
    update_preview();
}

std::optional<ClockSuggestion> RenamerWindow::suggest_clock_offset_for(std::uint32_t camera,
                                                                       std::uint32_t reference) const {
  // The reference's times as corrected, the other's as its clock wrote them.
  std::vector<long long> ours, theirs;
  for (const Photo& photo : photos) {
    if (photo.camera_index == reference) theirs.push_back(photo.key.date / 1000);
    else if (photo.camera_index == camera) ours.push_back(photo.shot / 1000);
  }
  return suggest_clock_offset(std::move(theirs), std::move(ours));
}

std::optional<std::pair<std::uint32_t, long long>> RenamerWindow::offset_from_two_photos(const std::string& to_correct,
                                                                                         const std::string& reference,
                                                                                         std::string& message) {
  const Photo *a = nullptr, *b = nullptr;
  for (const Photo& photo : photos) {
    const std::string shown = display_text(photo.filename);
    if (!a && shown == to_correct) a = &photo;
    if (!b && shown == reference) b = &photo;
  }
  if (!a || !b) {
    message = fill(_("No photo of this folder is named %1."), {!a ? to_correct : reference});
    return std::nullopt;
  }
  if (a->camera_index == b->camera_index) {
    message = _("Both photos are of one camera: pick one of the camera to correct and one of another.");
    return std::nullopt;
  }
  // To the second: the clocks write no finer than that.
  const long long seconds = static_cast<long long>(std::llround(double(b->key.date - a->shot) / 1000.0));
  if (std::llabs(seconds) > max_clock_offset) {
    message = _("These photos are more than a year apart: they cannot show one moment.");
    return std::nullopt;
  }
  message.clear();
  const std::uint32_t camera = a->camera_index;
  set_clock_offset(camera, seconds);  // the rows move: a and b are read no more
  return std::make_pair(camera, seconds);
}
