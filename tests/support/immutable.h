#pragma once

#include <string>

// chattr +i and -i through its ioctl: as root, where mode bits stop
// nothing, the immutable flag still stops a write. False where the file
// system keeps no such flag.
bool set_immutable(const std::string& path, bool on);

// The flag set for a scope.
class Immutable {
public:
  explicit Immutable(std::string path) : path(std::move(path)) { ok = set_immutable(this->path, true); }
  ~Immutable() {
    if (ok) set_immutable(path, false);
  }
  Immutable(const Immutable&) = delete;
  Immutable& operator=(const Immutable&) = delete;
  bool ok = false;

private:
  std::string path;
};
