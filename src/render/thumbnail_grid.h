#pragma once

#include <functional>
#include <string>
#include <vector>

#include <glibmm/extraclassinit.h>
#include <gtkmm/cellrenderer.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/scrollable.h>

#include "model/photo_list.h"
#include "render/grid_layout.h"

// Gives the grid its theme name and its accessible type before the first
// grid exists.
class ThumbnailGridClass : public Glib::ExtraClassInit {
public:
  ThumbnailGridClass();
};

// A grid of items of one size over the photo list: places are
// arithmetic, so whatever the number of rows, a change costs the items on
// the screen, never all of them. It scrolls inside a scrolled window, keeps
// a cursor and one selected item, reorders by drag and drop, and shows
// itself and its items to assistive technology. What an item looks like
// is its painter's business.
class ThumbnailGrid : public ThumbnailGridClass, public Gtk::Scrollable, public Gtk::DrawingArea {
public:
  ThumbnailGrid();
  ~ThumbnailGrid() override;
  ThumbnailGrid(const ThumbnailGrid&) = delete;
  ThumbnailGrid& operator=(const ThumbnailGrid&) = delete;

  // Shows list, which outlives the grid or the next call; null for none.
  void set_photos(const PhotoList* list);
  int count() const { return rows; }

  // A new geometry keeps the item under the pointer, or the first one
  // shown, where it is on the screen.
  void set_geometry(const GridGeometry& geometry);
  const GridGeometry& geometry() const { return shape; }

  using Painter = std::function<void(const Cairo::RefPtr<Cairo::Context>&, const Photo& photo, const Box& item,
                                     Gtk::CellRendererState flags)>;
  void set_painter(Painter painter) { paint = std::move(painter); }
  // What assistive technology reads of a row: its label, and the name of
  // its check box.
  struct Reader {
    std::function<std::string(const Photo&)> text, check_name;
  };
  void set_reader(Reader r) { reader = std::move(r); }
  void set_width_follower(std::function<void(int width)> follower) { follow_width = std::move(follower); }
  using Tooltip = std::function<std::string(const Photo&)>;
  void set_tooltip_source(Tooltip source) { tooltip_text = std::move(source); }

  // The cursor, where the focus mark and the keyboard are; -1 for none.
  int get_cursor() const { return cursor; }
  // Scrolls the cursor into view unless told not to.
  void set_cursor(int index, bool scroll = true);
  int get_selected() const { return selected; }

  // In the widget's coordinates, scrolling counted.
  int item_at(int x, int y) const;
  Box item_rect(int index) const;
  Box check_rect(int index) const;
  ItemRange visible_range() const;
  void scroll_to(int index);
  int scroll_top() const;

  sigc::signal<void(int)>& signal_activated() { return activated; }
  sigc::signal<void(int)>& signal_check_toggled() { return check_toggled; }
  // Before the first move of a drag; when dropped, the row asked to move
  // (from, before) is moved by the list's owner.
  sigc::signal<void()>& signal_drag_started() { return drag_started; }
  sigc::signal<void(int, int)>& signal_dropped() { return dropped; }
  // Other rows may show: a scroll, a new size or geometry.
  sigc::signal<void()>& signal_view_moved() { return view_moved; }

  // For the accessible objects.
  std::string item_text(int index) const;
  std::string check_name(int index) const;
  bool item_checked(int index) const;
  void activate_item(int index) { if (index >= 0 && index < rows) activated.emit(index); }
  void toggle_item(int index) { if (index >= 0 && index < rows) check_toggled.emit(index); }
  void attach_accessible(AtkObject* accessible);

protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_tooltip(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip);
  void on_focus_changed();

private:
  const Photo* photo_at(int index) const;
  void on_adjustment_set();
  void configure_adjustments();
  void schedule_configure();
  void on_items_changed(std::size_t position, std::size_t removed, std::size_t added);
  void on_rows_changed(std::size_t first, std::size_t count, bool for_readers);
  void on_reordered(const std::vector<int>& new_order);
  void move_cursor_to(int index);
  void update_drop(int x, int y);
  bool on_autoscroll();
  void end_drag(bool drop);
  void disconnect_photos();

  const PhotoList* photos = nullptr;
  std::vector<sigc::connection> photo_signals;
  int rows = 0;
  GridGeometry shape;
  Painter paint;
  Reader reader;
  std::function<void(int)> follow_width;
  Tooltip tooltip_text;
  int cursor = -1, selected = -1;
  AtkObject* accessible = nullptr;  // once assistive technology asked for it

  // A drag: the row pressed, where, and where it would land.
  int press_index = -1;
  double press_x = 0, press_y = 0;
  bool dragging = false;
  int drop = -1;
  bool drop_after = false;  // the bar after item drop - 1, at its row's end
  int pointer_x = -1, pointer_y = -1;
  sigc::connection autoscroll;

  Glib::RefPtr<Gtk::Adjustment> vadjustment, hadjustment;
  sigc::connection vadjustment_changed, configure_due;

  sigc::signal<void(int)> activated, check_toggled;
  sigc::signal<void(int, int)> dropped;
  sigc::signal<void()> drag_started, view_moved;
};
