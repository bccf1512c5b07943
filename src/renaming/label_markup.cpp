#include "renaming/label_markup.h"

#include <glibmm/markup.h>

#include "names/display_text.h"
#include "names/i18n.h"

namespace {
std::string escaped(const std::string& text) {
  return Glib::Markup::escape_text(display_text(text)).raw();
}

// A mark before the new name, translated once.
std::string mark(const char* text) { return Glib::Markup::escape_text(gettext(text)).raw(); }
}  // namespace

std::string label_markup(RowState state, const std::string& new_name,
                         const std::string& current_name, const std::string& info) {
  std::string markup = "<span font='9'>";
  switch (state) {
    case RowState::Conflict: {
      static const std::string conflict = mark(N_("CONFLICT: "));
      markup += "<span foreground='red' weight='bold'>" + conflict + escaped(new_name) + "</span>";
      break;
    }
    case RowState::Taken: {
      static const std::string taken = mark(N_("TAKEN: "));
      markup += "<span foreground='#c64600' weight='bold'>" + taken + escaped(new_name) + "</span>";
      break;
    }
    case RowState::NotAName: {
      static const std::string not_a_name = mark(N_("NOT A NAME: "));
      markup += "<span foreground='red' weight='bold'>" + not_a_name + escaped(new_name) + "</span>";
      break;
    }
    case RowState::Unlisted: {
      static const std::string unlisted = mark(N_("NOT LISTED NEXT TIME: "));
      markup += "<span foreground='#c64600' weight='bold'>" + unlisted + escaped(new_name) + "</span>";
      break;
    }
    case RowState::Changed:
      markup += "<span foreground='#3584e4' weight='bold'>" + escaped(new_name) + "</span>";
      break;
    case RowState::Unchanged:
      markup += "<span weight='bold'>" + escaped(current_name) + "</span>";
      break;
  }
  markup += "\n<span size='x-small' alpha='70%'>";
  markup += escaped(info);
  markup += "</span></span>";
  return markup;
}
