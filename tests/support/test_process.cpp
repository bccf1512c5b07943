#include "support/test_process.h"

#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <clocale>
#include <cstdint>

void prepare_test_process() {
  setenv("TZ", "UTC", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  tzset();
  std::setlocale(LC_ALL, "");
// The address and thread sanitizers reserve terabytes of address space.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  struct rlimit limit {std::uint64_t{8} << 30, std::uint64_t{8} << 30};
  setrlimit(RLIMIT_AS, &limit);
#endif
}
