/*
 * Builds a throwaway home under /var/tmp and points HOME, the XDG folders and the front of PATH at
 * it. Shell scripts there stand in for the terminal and the image viewer: each saves its arguments
 * in a log, which recorded_args() splits back into strings and clear_recorded() deletes. Scripts
 * and readers both find the logs through QUILLMARK_TEST_ROOT, so set_up_desktop_env() has to run
 * before either.
 */
#include "support/desktop_env.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

void write_text(const fs::path& path, const std::string& text, bool executable = false) {
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of this statement, so a script is fully written before
  // it becomes executable.
  std::ofstream(path) << text;
  if (executable) fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

// $$ is the script's process id, so two runs at once don't share a temporary file. Without
// arguments printf still writes one NUL, read back as one empty string.
std::string recorder(const std::string& program) {
  // Writes its arguments NUL-separated, then renames, so a reader never
  // sees half a record.
  return "#!/bin/sh\nlog=\"$QUILLMARK_TEST_ROOT/" + program +
         ".log\"\nprintf '%s\\0' \"$@\" > \"$log.$$\" && mv \"$log.$$\" \"$log\"\n";
}

}  // namespace

std::string test_root() {
  const char* root = getenv("QUILLMARK_TEST_ROOT");
  return root ? root : "";
}

void set_up_desktop_env() {
  char tmpl[] = "/var/tmp/quillmark-home-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  const fs::path root = tmpl;
  setenv("QUILLMARK_TEST_ROOT", tmpl, 1);
  setenv("HOME", (root / "home").c_str(), 1);
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
  fs::create_directories(root / "home");
  // The system's shared data without its applications, so that only the test
  // viewer handles images, whatever else the machine has installed.
  fs::create_directories(root / "system");
  for (const char* shared : {"mime", "icons", "themes", "glib-2.0", "fonts", "X11"})
    if (fs::exists(fs::path("/usr/share") / shared))
      fs::create_directory_symlink(fs::path("/usr/share") / shared, root / "system" / shared);
  setenv("XDG_DATA_DIRS", (root / "system").c_str(), 1);
  write_text(root / "bin/gnome-terminal", recorder("terminal"), true);
  write_text(root / "bin/quillmark-test-viewer", recorder("viewer"), true);
  const std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", ((root / "bin").string() + ":" + path).c_str(), 1);
  write_text(root / "data/applications/quillmark-test-viewer.desktop",
             "[Desktop Entry]\nType=Application\nName=Test Viewer\nExec=quillmark-test-viewer %f\n"
             "MimeType=image/jpeg;image/png;\n");
  // GIO lists an application for a type only through the folder's index.
  write_text(root / "data/applications/mimeinfo.cache",
             "[MIME Cache]\nimage/jpeg=quillmark-test-viewer.desktop;\n"
             "image/png=quillmark-test-viewer.desktop;\n");
  write_text(root / "config/mimeapps.list",
             "[Default Applications]\nimage/jpeg=quillmark-test-viewer.desktop\n"
             "image/png=quillmark-test-viewer.desktop\n");
}

std::string trash_files_dir() { return test_root() + "/data/Trash/files"; }
std::string trash_info_dir() { return test_root() + "/data/Trash/info"; }

// Arguments a and b are logged as a, NUL, b, NUL: the last NUL ends b and adds no third entry.
// Without a log the list is empty.
std::vector<std::string> recorded_args(const std::string& program) {
  std::ifstream in(test_root() + "/" + program + ".log", std::ios::binary);
  if (!in) return {};
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(in, arg, '\0')) args.push_back(arg);
  return args;
}

void clear_recorded(const std::string& program) {
  // With an error code, remove() doesn't throw if the log can't be deleted.
  std::error_code ec;
  fs::remove(test_root() + "/" + program + ".log", ec);
}
