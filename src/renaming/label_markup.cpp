#include "renaming/label_markup.h"

#include <glibmm/markup.h>

#include "names/display_text.h"

namespace {
std::string escaped(const std::string& text) {
  return Glib::Markup::escape_text(display_text(text)).raw();
}
}  // namespace

std::string tooltip_text(RowState state, const std::string& new_name, const std::string& current_name) {
  const std::string now = display_text(current_name);
  switch (state) {
    case RowState::Unchanged: return now;
    case RowState::NotAName: return now + "\nNot a name, left alone: " + display_text(new_name);
    default: return now + "\n\u2192 " + display_text(new_name);
  }
}

std::string label_markup(RowState state, const std::string& new_name,
                         const std::string& current_name, const std::string& info) {
  std::string markup = "<span font='9'>";
  switch (state) {
    case RowState::Conflict:
      markup += "<span foreground='red' weight='bold'>CONFLICT: " + escaped(new_name) + "</span>";
      break;
    case RowState::Taken:
      markup += "<span foreground='#c64600' weight='bold'>TAKEN: " + escaped(new_name) + "</span>";
      break;
    case RowState::NotAName:
      markup += "<span foreground='red' weight='bold'>NOT A NAME: " + escaped(new_name) + "</span>";
      break;
    case RowState::Unlisted:
      markup += "<span foreground='#c64600' weight='bold'>NOT LISTED NEXT TIME: " + escaped(new_name) + "</span>";
      break;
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
