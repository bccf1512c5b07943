#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "clocks/camera_clocks.h"
#include "clocks/clock_suggestion.h"
#include "clocks/timeline.h"
#include "render/timeline_drawing.h"

// "Camera Clocks": a row per camera of the folder with its clock offset,
// the cameras' timeline above them, offsets suggested from shots the
// cameras share, and one set from two photos of the same moment. It holds
// widgets only; the window sets the offsets, and the order and the labels
// follow as an offset is typed.
class CameraClocksDialog : public Gtk::Dialog {
public:
  struct Hooks {
    // A camera's offset, typed or taken from a suggestion: valid only.
    std::function<void(std::uint32_t camera, long long seconds)> set_offset;
    std::function<std::optional<ClockSuggestion>(std::uint32_t camera, std::uint32_t reference)> suggest;
    // The offset that makes the photo to correct show the reference's
    // moment; none, with plain words in message, when it cannot be.
    std::function<std::optional<std::pair<std::uint32_t, long long>>(const std::string& to_correct,
                                                                       const std::string& reference,
                                                                       std::string& message)>
        from_two_photos;
  };

  CameraClocksDialog(Gtk::Window& parent, Hooks hooks);

  // The folder's cameras, their offsets, and their shots for the timeline.
  void show_cameras(const std::vector<Camera>& cameras, std::vector<TimelineStrip> strips,
                    std::function<long long(std::uint32_t)> offset_ms);
  // An offset set from elsewhere: its entry shows it.
  void show_offset(std::uint32_t camera, long long seconds);

private:
  struct Row {
    std::uint32_t camera = 0;
    std::string name;
    Gtk::Label title, count, span, message, suggestion;
    Gtk::Entry entry;
    Gtk::Button use;
    std::optional<long long> suggested;
  };
  Row* row_of(std::uint32_t camera);
  void on_entry_changed(Row& row);
  void on_suggest_clicked();
  void on_picked(TimelineDrawing::Tick tick);
  void on_set_from_two_clicked();
  void update_spans();

  Hooks hooks;
  Gtk::Box content{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label timeline_title;
  Gtk::ScrolledWindow timeline_scroll;
  TimelineDrawing timeline;
  Gtk::Grid table;
  std::vector<std::unique_ptr<Row>> rows;
  Gtk::Box suggest_box{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label reference_label;
  Gtk::ComboBoxText reference_combo;  // in the rows' order
  Gtk::Button suggest_button;
  Gtk::Button two_photos_button;
  Gtk::Box two_box{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label correct_label, reference_photo_label, two_message;
  Gtk::Entry correct_entry, reference_entry;
  Glib::RefPtr<Gtk::ListStore> photo_names;
  Gtk::TreeModelColumnRecord name_columns;
  Gtk::TreeModelColumn<Glib::ustring> name_column;
  Gtk::Button set_two_button;
  bool next_pick_is_reference = false;
  std::pair<std::optional<TimelineDrawing::Tick>, std::optional<TimelineDrawing::Tick>> picks;
  bool showing = false;  // entries written by the dialog itself, not typed
};
