#pragma once

#include <filesystem>
#include <set>
#include <string>

// A fresh folder under /var/tmp (on disk, where the trash works, unlike a
// tmpfs /tmp), removed with everything in it at the end of the test.
class TempDir {
public:
  explicit TempDir(const std::string& prefix = "quillmark-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return root; }
  std::string str() const { return root.string(); }
  std::string operator/(const std::string& name) const { return (root / name).string(); }

private:
  std::filesystem::path root;
};

// XDG_STATE_HOME points at a fresh folder while it lives, so that a test's
// journals are its own; the variable is put back after.
class StateHome {
public:
  StateHome();
  ~StateHome();
  StateHome(const StateHome&) = delete;
  StateHome& operator=(const StateHome&) = delete;
  TempDir state;

private:
  std::string saved;
  bool had = false;
};

// Writes a file with the given bytes.
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

// The names of the entries of a folder.
std::set<std::string> names_in(const std::string& folder);
