// Loaded with LD_PRELOAD under the fault tests: file system calls whose
// paths match a rule fail, or succeed and then report a failure, or block,
// as a failing disk or network file system would. Without rules every call
// goes straight through.
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum {
  RENAME_FAIL, RENAME_DONE_THEN_FAIL, TAKEN, HANG_OPEN, WRITE_INTO_CREATED, COUNT_OPENS, RENAME_SLOW, RENAME_LIES,
  RENUMBERED, EXIT_AT_RENAME, CREATE_BEFORE_RENAME, DISK_FULL
};

struct rule {
  int kind;
  char from_part[128], to_part[128];  // substrings; empty matches all
  int error;
};

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static struct rule rules[16];
static int rule_count;
static atomic_long hits;
static atomic_int hanging;     // calls blocked right now
static atomic_uint generation;  // bumped by fault_clear: blocked calls return
static atomic_long opens;       // opens of paths holding a COUNT_OPENS part
static atomic_int renamed_onto;  // a file was renamed onto a RENUMBERED path

static int matches(const char* path, const char* part) {
  return part[0] == 0 || (path && strstr(path, part));
}

// The first rule of kind for these paths; copies it out under the lock.
static int find_rule(int kind, const char* from, const char* to, struct rule* out) {
  int found = 0;
  pthread_mutex_lock(&lock);
  for (int i = 0; i < rule_count && !found; ++i)
    if (rules[i].kind == kind && matches(from, rules[i].from_part) && matches(to, rules[i].to_part)) {
      *out = rules[i];
      found = 1;
    }
  pthread_mutex_unlock(&lock);
  if (found) atomic_fetch_add(&hits, 1);
  return found;
}

static const char* base_name(const char* path) {
  const char* slash = path ? strrchr(path, '/') : NULL;
  return slash ? slash + 1 : path;
}

static void add(int kind, const char* from_part, const char* to_part, int error) {
  pthread_mutex_lock(&lock);
  if (rule_count < 16) {
    struct rule* r = &rules[rule_count++];
    r->kind = kind;
    snprintf(r->from_part, sizeof r->from_part, "%s", from_part ? from_part : "");
    snprintf(r->to_part, sizeof r->to_part, "%s", to_part ? to_part : "");
    r->error = error;
  }
  pthread_mutex_unlock(&lock);
}

void fault_rename(const char* from_part, const char* to_part, int error, int done_first) {
  add(done_first ? RENAME_DONE_THEN_FAIL : RENAME_FAIL, from_part, to_part, error);
}
// Renames and links of paths holding from_part take ms milliseconds, as
// on a slow card or a distant share.
void fault_rename_slow(const char* from_part, int ms) { add(RENAME_SLOW, from_part, "", ms); }
// Renames to paths holding to_part answer success and change nothing.
void fault_rename_lies(const char* to_part) { add(RENAME_LIES, "", to_part, 0); }
// Every name whose last part holds part exists, and creating it fails.
// hang_open's part must end the path.
void fault_taken(const char* part) { add(TAKEN, "", part, EEXIST); }
void fault_hang_open(const char* part) { add(HANG_OPEN, part, "", 0); }
// Another program writes into a name the moment it is created exclusively.
void fault_write_into_created(const char* part) { add(WRITE_INTO_CREATED, "", part, 0); }
// Counts the opens of paths that hold part, changing nothing.
// Paths holding part show another inode number once a file was renamed
// onto one, as a FUSE disk whose numbers do not last may renumber it.
void fault_renumbered(const char* part) { add(RENUMBERED, "", part, 0); }
// The process ends at a plain rename onto a path holding part, as a crash
// between a name's claim and the rename would end it.
void fault_exit_at_rename(const char* part) { add(EXIT_AT_RENAME, "", part, 0); }
// Another program makes a file at a path holding part just before a
// rename or link onto it.
void fault_create_before_rename(const char* part) { add(CREATE_BEFORE_RENAME, "", part, 0); }
// Writes through files opened at paths holding part fail with ENOSPC, as
// on a disk that filled up: reads still work.
void fault_disk_full(const char* part) { add(DISK_FULL, part, "", 0); }
void fault_count_opens(const char* part) { add(COUNT_OPENS, part, "", 0); }
long fault_opens(void) { return atomic_load(&opens); }
void fault_clear(void) {
  pthread_mutex_lock(&lock);
  rule_count = 0;
  pthread_mutex_unlock(&lock);
  atomic_store(&renamed_onto, 0);
  atomic_fetch_add(&generation, 1);
}
long fault_hits(void) { return atomic_load(&hits); }

// A program started with the shim (the end-to-end scenarios) gets its slow
// renames from FAULT_SHIM_SLOW_RENAMES=part:ms.
__attribute__((constructor)) static void rules_from_environment(void) {
  const char* slow = getenv("FAULT_SHIM_SLOW_RENAMES");
  const char* colon = slow ? strrchr(slow, ':') : NULL;
  if (!colon || colon == slow || (size_t)(colon - slow) >= sizeof rules[0].from_part) return;
  char part[sizeof rules[0].from_part];
  memcpy(part, slow, (size_t)(colon - slow));
  part[colon - slow] = 0;
  fault_rename_slow(part, atoi(colon + 1));
}
int fault_hanging(void) { return atomic_load(&hanging); }

#define REAL(name)                      \
  static __typeof__(&name) real_##name; \
  if (!real_##name) real_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

enum { most_fds = 4096 };
static atomic_uchar full_fd[most_fds];  // opened where the disk is full

static int opened(const char* path, int fd) {
  struct rule r;
  if (fd >= 0 && fd < most_fds) atomic_store(&full_fd[fd], find_rule(DISK_FULL, path, "", &r) ? 1 : 0);
  return fd;
}

int close(int fd) {
  REAL(close);
  if (fd >= 0 && fd < most_fds) atomic_store(&full_fd[fd], 0);
  return real_close(fd);
}

static int full(int fd) { return fd >= 0 && fd < most_fds && atomic_load(&full_fd[fd]); }

ssize_t write(int fd, const void* data, size_t size) {
  REAL(write);
  if (full(fd)) {
    errno = ENOSPC;
    return -1;
  }
  return real_write(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
  REAL(pwrite);
  if (full(fd)) {
    errno = ENOSPC;
    return -1;
  }
  return real_pwrite(fd, data, size, at);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t at) {
  REAL(pwrite64);
  if (full(fd)) {
    errno = ENOSPC;
    return -1;
  }
  return real_pwrite64(fd, data, size, at);
}

static int taken(const char* path) {
  struct rule r;
  return find_rule(TAKEN, "", base_name(path), &r);
}

static int ends_with(const char* path, const char* part) {
  const size_t n = path ? strlen(path) : 0, m = strlen(part);
  return n >= m && strcmp(path + n - m, part) == 0;
}

// Opens of paths ending in a rule's part block until fault_clear().
static void block_if_asked(const char* path) {
  struct rule counted;
  if (find_rule(COUNT_OPENS, path, "", &counted)) atomic_fetch_add(&opens, 1);
  int found = 0;
  pthread_mutex_lock(&lock);
  for (int i = 0; i < rule_count && !found; ++i) found = rules[i].kind == HANG_OPEN && ends_with(path, rules[i].from_part);
  pthread_mutex_unlock(&lock);
  if (!found) return;
  atomic_fetch_add(&hits, 1);
  const unsigned start = atomic_load(&generation);
  atomic_fetch_add(&hanging, 1);
  const struct timespec tick = {0, 5 * 1000 * 1000};
  while (atomic_load(&generation) == start) nanosleep(&tick, NULL);
  atomic_fetch_sub(&hanging, 1);
}

enum move_call { CALL_RENAMEAT2, CALL_RENAME, CALL_LINK };

static int perform(enum move_call call, const char* from, const char* to, unsigned flags) {
  switch (call) {
    case CALL_RENAMEAT2: {
      REAL(renameat2);
      return real_renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
    }
    case CALL_RENAME: {
      REAL(rename);
      return real_rename(from, to);
    }
    case CALL_LINK: {
      REAL(link);
      return real_link(from, to);
    }
  }
  return -1;
}

// A rename or link as the rules answer it: refused, or done and then
// reported failed, or simply done.
static int moved(enum move_call call, const char* from, const char* to, unsigned flags) {
  struct rule r;
  if (taken(to)) {
    errno = EEXIST;
    return -1;
  }
  if (find_rule(RENAME_FAIL, from, to, &r)) {
    errno = r.error;
    return -1;
  }
  if (call == CALL_RENAME && find_rule(EXIT_AT_RENAME, from, to, &r)) _exit(7);
  if (find_rule(CREATE_BEFORE_RENAME, from, to, &r)) {
    REAL(open);
    const int fd = real_open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      static const char made[] = "made by another program";
      if (write(fd, made, sizeof made - 1) < 0) {}
      close(fd);
    }
  }
  if (find_rule(RENAME_SLOW, from, to, &r)) {
    const struct timespec pause = {r.error / 1000, (long)(r.error % 1000) * 1000 * 1000};
    nanosleep(&pause, NULL);
  }
  if (find_rule(RENAME_DONE_THEN_FAIL, from, to, &r)) {
    if (perform(call, from, to, flags) == 0) {
      struct rule renumber;
      if (find_rule(RENUMBERED, "", to, &renumber)) atomic_store(&renamed_onto, 1);
      errno = r.error;
    }
    return -1;
  }
  if (call != CALL_LINK && find_rule(RENAME_LIES, from, to, &r)) return 0;
  return perform(call, from, to, flags);
}

int renameat2(int olddir, const char* from, int newdir, const char* to, unsigned flags) {
  if (olddir == AT_FDCWD && newdir == AT_FDCWD) return moved(CALL_RENAMEAT2, from, to, flags);
  REAL(renameat2);
  return real_renameat2(olddir, from, newdir, to, flags);
}

int rename(const char* from, const char* to) { return moved(CALL_RENAME, from, to, 0); }

int link(const char* from, const char* to) { return moved(CALL_LINK, from, to, 0); }

static int fake_stat(struct stat* st) {
  memset(st, 0, sizeof *st);
  st->st_mode = S_IFREG | 0644;
  st->st_size = 1;
  st->st_ino = 1;
  st->st_nlink = 1;
  return 0;
}

static int renumbered(const char* path, int result, struct stat* st) {
  struct rule r;
  if (result == 0 && atomic_load(&renamed_onto) && find_rule(RENUMBERED, "", path, &r)) st->st_ino += 1000003;
  return result;
}

int lstat(const char* path, struct stat* st) {
  REAL(lstat);
  if (taken(path)) return fake_stat(st);
  return renumbered(path, real_lstat(path, st), st);
}

int stat(const char* path, struct stat* st) {
  REAL(stat);
  if (taken(path)) return fake_stat(st);
  return renumbered(path, real_stat(path, st), st);
}

static int open_flags_create(int flags) { return (flags & O_CREAT) && (flags & O_EXCL); }

// The mode argument of an open that creates.
#define OPEN_MODE(flags, mode)                  \
  mode_t mode = 0;                              \
  if ((flags) & (O_CREAT | O_TMPFILE)) {        \
    va_list ap;                                 \
    va_start(ap, flags);                        \
    mode = (mode_t)va_arg(ap, int);             \
    va_end(ap);                                 \
  }

int open(const char* path, int flags, ...) {
  REAL(open);
  OPEN_MODE(flags, mode);
  if (open_flags_create(flags) && taken(path)) {
    errno = EEXIST;
    return -1;
  }
  block_if_asked(path);
  const int fd = real_open(path, flags, mode);
  struct rule r;
  if (fd >= 0 && open_flags_create(flags) && find_rule(WRITE_INTO_CREATED, "", base_name(path), &r)) {
    const int other = real_open(path, O_WRONLY | O_APPEND);
    if (other >= 0) {
      const char data[] = "written by another program";
      if (write(other, data, sizeof data - 1) < 0) perror("fault shim");
      close(other);
    }
  }
  return opened(path, fd);
}

int open64(const char* path, int flags, ...) {
  REAL(open64);
  OPEN_MODE(flags, mode);
  block_if_asked(path);
  return opened(path, real_open64(path, flags, mode));
}

DIR* opendir(const char* path) {
  REAL(opendir);
  block_if_asked(path);
  return real_opendir(path);
}

int openat(int dir, const char* path, int flags, ...) {
  REAL(openat);
  OPEN_MODE(flags, mode);
  block_if_asked(path);
  return opened(path, real_openat(dir, path, flags, mode));
}
