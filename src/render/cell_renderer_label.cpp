/*
 * Keeps two sources of Pango attributes for one label and swaps them around the base class's
 * drawing. The renderer holds one label at a time, so set_label must come before an item with
 * another label is drawn.
 */
#include "render/cell_renderer_label.h"

void CellRendererLabel::set_uncoloured_source(std::function<PangoAttrList*()> source) {
  uncoloured = std::move(source);
}

void CellRendererLabel::set_label(const std::string& t, PangoAttrList* attributes) {
  coloured = attributes;
  if (t != text) {
    text = t;
    property_text() = text;
  }
  g_object_set(gobj(), "attributes", coloured, nullptr);
}

PangoAttrList* CellRendererLabel::attributes_for(bool selected) const {
  return selected && uncoloured ? uncoloured() : coloured;
}

void CellRendererLabel::render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                                     const Gdk::Rectangle& background_area, const Gdk::Rectangle& cell_area,
                                     Gtk::CellRendererState flags) {
  const bool selected = (flags & Gtk::CELL_RENDERER_SELECTED) && uncoloured;
  if (selected) g_object_set(gobj(), "attributes", uncoloured(), nullptr);
  Gtk::CellRendererText::render_vfunc(cr, widget, background_area, cell_area, flags);
  // The property goes back to the list given to set_label, so the swap lasts for this one draw.
  if (selected) g_object_set(gobj(), "attributes", coloured, nullptr);
}
