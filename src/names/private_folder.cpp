/*
 * Sets the mode through the opened descriptor, so the folder that was checked is the one changed.
 */
#include "names/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool make_folder_private(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool done = ::fchmod(fd, 0700) == 0;
  ::close(fd);
  return done;
}
