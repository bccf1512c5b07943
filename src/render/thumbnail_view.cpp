#include "render/thumbnail_view.h"

#include <algorithm>

#include "clocks/clock_info.h"
#include "names/display_text.h"
#include "names/i18n.h"
#include "renaming/label_markup.h"

ThumbnailView::ThumbnailView(ThumbnailGrid& g, CellRendererFrame& t, Gtk::CellRendererToggle& c,
                             CellRendererLabel& l)
    : grid(g), thumbnail(t), check(c), label(l) {
  label.set_uncoloured_source([this] { return cache.get_uncoloured(shown_markup).uncoloured; });
}

void ThumbnailView::attach(PhotoList& photos, int z) {
  // Long names lose their middle, so that the end and the extension show;
  // the tooltip has them whole.
  label.property_ellipsize() = Pango::ELLIPSIZE_MIDDLE;
  // Under its thumbnail, whatever the item's width.
  label.property_xalign() = 0.5;
  label.property_yalign() = 0.0;  // a name stays put whether the current one shows under it or not
  label.property_alignment() = Pango::ALIGN_CENTER;
  grid.set_painter([this](const Cairo::RefPtr<Cairo::Context>& cr, const Photo& photo, const Box& box,
                          Gtk::CellRendererState flags) { paint(cr, photo, box, flags); });
  grid.set_reader({[this](const Photo& photo) { return text_for(photo); },
                   [this](const Photo& photo) { return check_name_for(photo); }});
  grid.set_tooltip_source([this](const Photo& photo) { return tooltip_for(photo); });
  grid.set_width_follower([this](int) { set_zoom(zoom); });
  // Labels no longer shown are let go once new ones came.
  labels_changed.disconnect();
  this->photos = &photos;
  labels_changed = photos.labels_changed.connect([this](std::size_t, std::size_t) { cache.turn(); });
  grid.set_photos(&photos);
  set_zoom(z);
}

void ThumbnailView::fit() {
  // A label is at most the same three lines, so its size is exact; it is
  // measured on the very markup labels are made of.
  auto layout = grid.create_pango_layout("");
  layout->set_markup(label_markup(RowState::Changed, "Xg", "Yg", "Xg"));
  int text_w = 0, text_h = 0;
  layout->get_pixel_size(text_w, text_h);
  int xpad = 0, ypad = 0;
  label.get_padding(xpad, ypad);
  label_height = text_h + 2 * ypad;
  int check_min = 0, check_h_min = 0;
  check.get_preferred_width(grid, check_min, check_width);
  check.get_preferred_height(grid, check_h_min, check_height);
}

void ThumbnailView::set_zoom(int z) {
  zoom = z;
  int xpad = 0, ypad = 0;
  thumbnail.get_padding(xpad, ypad);
  measures.thumbnail_padding = xpad;
  fit();
  const int width = grid.get_allocated_width();
  const GridGeometry geometry =
      grid_geometry(width > 1 ? width : 0, zoom, measures, check_width, check_height, label_height);
  const GridGeometry& now = grid.geometry();
  if (geometry.columns == now.columns && geometry.item_width == now.item_width &&
      geometry.item_height == now.item_height && geometry.check == now.check)
    return;
  grid.set_geometry(geometry);
  grid.queue_resize();
}

int ThumbnailView::pixel_box() const { return zoom * std::max(1, grid.get_scale_factor()); }

std::string ThumbnailView::markup_for(const Photo& photo, const PhotoLabel& l) {
  if (!l.planned) return {};
  const std::string info = corrected_info(photo);
  return label_markup(l.state, l.name, photo.filename, l.with_note ? info + photo.companions_note : info);
}

std::string ThumbnailView::tooltip_for(const Photo& photo) {
  // Asked for on every move of the pointer: a row a load has just added
  // shows its name alone until its preview.
  const std::string now = display_text(photo.filename);
  const std::string& text = cache.get(markup_of(photo)).text;
  const std::string shown = text.substr(0, text.find('\n'));  // the new name, with its mark
  return shown.empty() || shown == now ? now : now + "\n\u2192 " + shown;
}

std::string ThumbnailView::text_for(const Photo& photo) {
  const PhotoLabel& l = photos->label_of(photo);
  return label_reading(cache.get(markup_for(photo, l)).text,
                       l.planned && shows_current_name(l.state, l.name, photo.filename));
}

std::string ThumbnailView::check_name_for(const Photo& photo) const {
  return fill(_("Include %1"), {display_text(photo.filename)});
}

void ThumbnailView::paint(const Cairo::RefPtr<Cairo::Context>& cr, const Photo& photo, const Box& box,
                          Gtk::CellRendererState flags) {
  const GridGeometry& g = grid.geometry();
  const auto area = [&](const Box& part) {
    return Gdk::Rectangle(box.x + part.x, box.y + part.y, part.width, part.height);
  };
  const Gdk::Rectangle whole(box.x, box.y, box.width, box.height);
  thumbnail.property_pixbuf() = photo.thumbnail;
  thumbnail.render(cr, grid, whole, area(g.thumbnail), flags);
  check.set_active(photo.selected);
  check.render(cr, grid, whole, area(g.check), flags);
  shown_markup = markup_of(photo);
  const MarkupCache::Parsed& parsed = cache.get(shown_markup);
  label.set_label(parsed.text, parsed.attributes);
  label.render(cr, grid, whole, area(g.label), flags);
}
