/*
 * Turns a row's state and names into Pango markup, and a label's text back into a sentence to be
 * read aloud. The two halves share a line layout: the name, then the current name where
 * shows_current_name allows it, then the info. label_reading finds its pieces by counting
 * newlines, so a change to that order or to the line breaks in label_markup must be made there
 * too.
 */
#include "renaming/label_markup.h"

#include <glibmm/markup.h>

#include "names/display_text.h"
#include "names/i18n.h"

namespace {
std::string escaped(const std::string& text) {
  // The display form is made first and escaped last, so that a name such as "a&b.jpg" cannot break
  // the markup around it.
  return Glib::Markup::escape_text(display_text(text)).raw();
}

// The first line of a label: a name in bold, coloured, after its mark.
std::string name_line(const char* colour, const std::string& mark, const std::string& name) {
  // A null colour leaves the attribute out, and the text keeps the label's own colour.
  const std::string colouring = colour ? std::string(" foreground='") + colour + "'" : std::string();
  // The mark goes in as it is because mark() has already escaped it; escaping it again would show
  // entities.
  return "<span" + colouring + " weight='bold'>" + mark + escaped(name) + "</span>";
}

// A mark before the new name, translated once for the program's run.
const std::string& mark(RowState state) {
  static const std::string conflict = Glib::Markup::escape_text(_("CONFLICT: ")).raw();
  static const std::string taken = Glib::Markup::escape_text(_("TAKEN: ")).raw();
  static const std::string not_a_name = Glib::Markup::escape_text(_("NOT A NAME: ")).raw();
  static const std::string unlisted = Glib::Markup::escape_text(_("NOT LISTED NEXT TIME: ")).raw();
  static const std::string not_on_disk = Glib::Markup::escape_text(_("NOT A NAME ON THIS DISK: ")).raw();
  static const std::string none;
  switch (state) {
    case RowState::Conflict: return conflict;
    case RowState::Taken: return taken;
    case RowState::NotAName: return not_a_name;
    case RowState::Unlisted: return unlisted;
    case RowState::NotOnDisk: return not_on_disk;
    // Changed, Shared and Unchanged rows get an empty mark.
    default: return none;
  }
}
}  // namespace

std::string label_markup(RowState state, const std::string& new_name,
                         const std::string& current_name, const std::string& info) {
  std::string markup = "<span font='9'>";
  switch (state) {
    case RowState::Conflict:
    case RowState::NotAName:
    case RowState::NotOnDisk: markup += name_line("red", mark(state), new_name); break;
    case RowState::Taken:
    case RowState::Unlisted: markup += name_line("#c64600", mark(state), new_name); break;
    case RowState::Changed:
    case RowState::Shared: markup += name_line("#3584e4", mark(state), new_name); break;
    case RowState::Unchanged: markup += name_line(nullptr, mark(state), current_name); break;
  }
  if (shows_current_name(state, new_name, current_name))
    markup += "\n<span size='small' alpha='60%'>" + escaped(current_name) + "</span>";
  markup += "\n<span size='x-small' alpha='70%'>";
  markup += escaped(info);
  markup += "</span></span>";
  return markup;
}

bool shows_current_name(RowState state, const std::string& new_name, const std::string& current_name) {
  return state != RowState::Unchanged && new_name != current_name;
}

std::string label_reading(const std::string& text, bool with_current_name) {
  const std::size_t first = text.find('\n');
  if (!with_current_name || first == std::string::npos) return text;
  const std::size_t second = text.find('\n', first + 1);
  // For "a.jpg\nb.jpg\ninfo", first is 5 and second is 11, so 5 characters from 6 give "b.jpg";
  // with no second newline, npos takes the rest.
  const std::string current = text.substr(first + 1, second == std::string::npos ? second : second - first - 1);
  return fill(_("%1, now %2"), {text.substr(0, first), current}) +
         (second == std::string::npos ? std::string() : text.substr(second));
}
