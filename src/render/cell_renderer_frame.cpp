/*
 * Strokes a grey rectangle around a cell's thumbnail, then draws the thumbnail over it. The grey
 * comes from the widget's own background through frame_grey. At scale 1 the base renderer draws
 * the pixbuf; at higher scales render_vfunc paints it itself, so that its pixels are not enlarged.
 */
#include "render/cell_renderer_frame.h"

#include <algorithm>

#include <gdkmm/general.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/widget.h>

CellRendererFrame::CellRendererFrame() {
  property_xpad() = 10;
  property_ypad() = 10;
}

double CellRendererFrame::frame_grey(double red, double green, double blue) {
  // The comparison is strict, so a brightness of exactly 0.5 still gets the light grey, 0.8.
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
  // Round the thumbnail and its free space, wherever the item is wider.
  int width = cell_area.get_width(), height = cell_area.get_height();
  const Glib::RefPtr<Gdk::Pixbuf> pixbuf = property_pixbuf().get_value();
  const int scale = std::max(1, widget.get_scale_factor());
  int xpad = 0, ypad = 0;
  get_padding(xpad, ypad);
  if (pixbuf) {
    // Device pixels become layout units before the padding is added: a pixbuf 256 pixels wide at
    // scale 2, with the constructor's padding of 10, gives 128 + 20 = 148. A narrower cell caps
    // it.
    width = std::min(width, pixbuf->get_width() / scale + 2 * xpad);
    height = std::min(height, pixbuf->get_height() / scale + 2 * ypad);
  }
  // The line is 2 wide and centred on its path, so insetting by 2 on each side keeps the whole
  // stroke inside the box.
  const int x = cell_area.get_x() + (cell_area.get_width() - width) / 2 + 2;
  const int y = cell_area.get_y() + (cell_area.get_height() - height) / 2 + 2;
  cr->rectangle(x, y, width - 4, height - 4);
  cr->stroke();
  cr->restore();
  if (scale == 1 || !pixbuf) {
    Gtk::CellRendererPixbuf::render_vfunc(cr, widget, cell_area, cell_area, flags);
    return;
  }
  // Each of the pixbuf's pixels is one of the screen's: drawn at 1/scale.
  const double w = double(pixbuf->get_width()) / scale, h = double(pixbuf->get_height()) / scale;
  cr->save();
  cr->translate(cell_area.get_x() + (cell_area.get_width() - w) / 2, cell_area.get_y() + (cell_area.get_height() - h) / 2);
  cr->scale(1.0 / scale, 1.0 / scale);
  Gdk::Cairo::set_source_pixbuf(cr, pixbuf, 0, 0);
  cr->paint();
  cr->restore();
}
