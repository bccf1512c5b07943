#pragma once

#include <functional>
#include <string>

#include <gtkmm/cellrenderertext.h>
#include <pango/pango.h>

// A label renderer whose text takes the selection's own colour on a
// selected item: a blue name would vanish on a blue selection. Whether an
// item is selected is known only as it is drawn, so the colourless
// attributes are asked for then.
class CellRendererLabel : public Gtk::CellRendererText {
public:
  // Gives the attributes without colours for the label last set.
  void set_uncoloured_source(std::function<PangoAttrList*()> source);

  // The label to draw next; attributes stay the caller's and must outlive
  // the drawing.
  void set_label(const std::string& text, PangoAttrList* attributes);
  // The label last set: what is drawn next.
  const std::string& label_text() const { return text; }

  // The attributes the label is drawn with.
  PangoAttrList* attributes_for(bool selected) const;

protected:
  void render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                    const Gdk::Rectangle& background_area, const Gdk::Rectangle& cell_area,
                    Gtk::CellRendererState flags) override;

private:
  std::function<PangoAttrList*()> uncoloured;
  PangoAttrList* coloured = nullptr;
  std::string text;
};
