#pragma once

#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

enum class Kind { Bindfs, Fat, Exfat };

// A FUSE file system of a temporary image (or folder), mounted for one
// test and unmounted after it.
class FuseMount {
public:
  explicit FuseMount(Kind kind);
  ~FuseMount();
  FuseMount(const FuseMount&) = delete;
  FuseMount& operator=(const FuseMount&) = delete;
  // Unmounts and mounts the same disk again, as a card taken out and put
  // back in: FUSE file systems may then give their files new inode numbers.
  bool remount();
  std::string dir() const { return root / "mnt"; }
  std::string path(const std::string& name) const { return dir() + "/" + name; }
  bool mounted = false;
  std::string why;

private:
  bool mount();
  void unmount();
  Kind kind;
  TempDir root;
  std::string loop;
};

std::string kind_name(const ::testing::TestParamInfo<Kind>& info);

#define MOUNT_OR_SKIP(m) \
  if (!(m).mounted) GTEST_SKIP() << (m).why
