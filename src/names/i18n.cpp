/*
 * Binds the gettext catalogue and builds the texts that carry values and numbers.
 * init_translations has to run before lookups can find the program's translations.
 */
#include "names/i18n.h"

#include <libintl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>

std::string fill(std::string text, std::initializer_list<std::string> values) {
  int i = 1;
  for (const std::string& value : values) {
    const std::string mark = "%" + std::to_string(i++);
    // The search goes on after the inserted value, so a value that holds its own mark cannot loop
    // for ever.
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  }
  return text;
}

std::string counted(const char* one, const char* many, unsigned long n) {
  return fill(ngettext(one, many, n), {std::to_string(n)});
}

std::string grouped_number(unsigned long n) {
  char text[40];
  // The ' flag groups digits as the current locale does; the "C" locale has no separator.
  std::snprintf(text, sizeof text, "%'lu", n);
  return text;
}

void init_translations() {
  std::string folder = QUILLMARK_LOCALEDIR;
  char self[PATH_MAX];
  // readlink writes no terminating zero, so one byte is kept free for it.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    self[n] = 0;
    const std::filesystem::path beside = std::filesystem::path(self).parent_path() / "locale";
    std::error_code ec;
    if (std::filesystem::is_directory(beside, ec)) folder = beside.string();
  }
  bindtextdomain(GETTEXT_PACKAGE, folder.c_str());
  bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
  textdomain(GETTEXT_PACKAGE);
}
