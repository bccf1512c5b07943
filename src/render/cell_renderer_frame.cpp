#include "render/cell_renderer_frame.h"

#include <gtkmm/stylecontext.h>
#include <gtkmm/widget.h>

CellRendererFrame::CellRendererFrame() {
  property_xpad() = 10;
  property_ypad() = 10;
}

double CellRendererFrame::frame_grey(double red, double green, double blue) {
  const double brightness = (red + green + blue) / 3.0;
  return brightness > 0.5 ? 0.5 : 0.8;
}

void CellRendererFrame::render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                                     const Gdk::Rectangle& /*background_area*/,
                                     const Gdk::Rectangle& cell_area, Gtk::CellRendererState flags) {
  cr->save();
  // The normal state on purpose: selected or hovered items keep the same frame.
  const Gdk::RGBA bg = widget.get_style_context()->get_background_color(Gtk::STATE_FLAG_NORMAL);
  const double grey = frame_grey(bg.get_red(), bg.get_green(), bg.get_blue());
  cr->set_source_rgb(grey, grey, grey);
  cr->set_line_width(2.0);
  const int x = cell_area.get_x() + 2;
  const int y = cell_area.get_y() + 2;
  const int w = cell_area.get_width() - 4;
  const int h = cell_area.get_height() - 4;
  cr->rectangle(x, y, w, h);
  cr->stroke();
  cr->restore();
  Gtk::CellRendererPixbuf::render_vfunc(cr, widget, cell_area, cell_area, flags);
}
