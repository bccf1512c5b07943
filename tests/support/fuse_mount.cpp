/*
 * Mounts a bindfs, FAT or exFAT file system on a temporary folder by running the system's tools.
 * The constructor prepares what lies beneath, then mount() attaches it, as it does again in
 * remount(). Tests must look at mounted before using the folder.
 */
#include "support/fuse_mount.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The command passes through a shell, so paths need quoting; success means exit status 0.
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

}  // namespace

FuseMount::FuseMount(Kind k) : kind(k) {
  if (access("/dev/fuse", R_OK | W_OK) != 0) {
    why = "/dev/fuse is missing";
    return;
  }
  fs::create_directory(root / "mnt");
  const std::string image = root / "disk.img";
  switch (kind) {
    case Kind::Bindfs:
      fs::create_directory(root / "src");
      break;
    case Kind::Fat:
      if (!run("truncate -s 16M '" + image + "'") || !run("mkfs.vfat '" + image + "'")) return;
      break;
    case Kind::Exfat: {
      // exfat-fuse run as root wants a block device.
      if (!run("truncate -s 16M '" + image + "'") || !run("mkfs.exfat '" + image + "'")) return;
      FILE* p = popen(("losetup -f --show '" + image + "' 2>/dev/null").c_str(), "r");
      char buf[64] = {};
      // losetup prints the device it picked; the line break is cut so the name can go into later
      // commands.
      if (p && fgets(buf, sizeof buf, p)) loop = std::string(buf, strcspn(buf, "\n"));
      if (p) pclose(p);
      if (loop.empty()) {
        why = "no loop device";
        return;
      }
      break;
    }
  }
  mounted = mount();
  if (!mounted) why = "could not mount the file system (tool or permission missing)";
}

bool FuseMount::mount() {
  const std::string mnt = root / "mnt", image = root / "disk.img";
  switch (kind) {
    case Kind::Bindfs: return run("bindfs '" + (root / "src") + "' '" + mnt + "'");
    case Kind::Fat: return run("fusefat -o rw+,hard_remove '" + image + "' '" + mnt + "'");
    case Kind::Exfat: return run("mount.exfat-fuse '" + loop + "' '" + mnt + "'");
  }
  return false;
}

void FuseMount::unmount() {
  // If the plain unmount fails, for instance because a file is still open, the lazy one detaches
  // the folder at once.
  run("umount '" + (root / "mnt") + "' || umount -l '" + (root / "mnt") + "'");
}

// The image and any loop device stay in place, so files survive. After a failed mount, mounted is
// false and the destructor skips unmounting.
bool FuseMount::remount() {
  if (!mounted) return false;
  unmount();
  mounted = mount();
  return mounted;
}

// Unmounting comes first: the loop device is then free to detach, and root, destroyed after this
// body, does not delete through the mount.
FuseMount::~FuseMount() {
  if (mounted) unmount();
  if (!loop.empty()) run("losetup -d '" + loop + "'");
}

std::string kind_name(const ::testing::TestParamInfo<Kind>& info) {
  switch (info.param) {
    case Kind::Bindfs: return "bindfs";
    case Kind::Fat: return "fat";
    case Kind::Exfat: return "exfat";
  }
  return "unknown";
}
