#pragma once

#include <gtkmm/cellrendererpixbuf.h>

// A pixbuf renderer that strokes a thin grey frame inside its cell, light on
// dark backgrounds and mid grey on light ones.
class CellRendererFrame : public Gtk::CellRendererPixbuf {
public:
  CellRendererFrame();

  // The frame's grey for a background of the given channels.
  static double frame_grey(double red, double green, double blue);

protected:
  void render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                    const Gdk::Rectangle& background_area, const Gdk::Rectangle& cell_area,
                    Gtk::CellRendererState flags) override;
};
