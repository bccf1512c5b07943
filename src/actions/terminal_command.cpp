/*
 * Quotes option and folder together, then doubles percent signs: /p/50% off becomes
 * '--working-directory=/p/50%% off'.
 */
#include "actions/terminal_command.h"

#include <glibmm/shell.h>

std::string terminal_command_line(const std::string& folder) {
  const std::string quoted = Glib::shell_quote("--working-directory=" + folder);
  std::string escaped;
  escaped.reserve(quoted.size());
  for (char c : quoted) {
    escaped += c;
    if (c == '%') escaped += '%';
  }
  return "gnome-terminal " + escaped;
}
