#include "metadata/exiftool_reader.h"

#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto reply_budget = std::chrono::seconds(2);
// Loaders ask from several threads; two processes keep a folder of X3Fs
// from waiting on one, and each costs some 20 MB.
constexpr std::size_t most_processes = 2;
// The few tags asked for fit in far less: more is a reply gone wrong.
constexpr std::size_t most_reply_bytes = 64 * 1024;

struct Process {
  pid_t pid = -1;
  int fd = -1;  // both its input and its output
  unsigned next_request = 1;
};

void end(Process& p) {
  if (p.pid > 0) {
    kill(p.pid, SIGKILL);
    waitpid(p.pid, nullptr, 0);
  }
  if (p.fd >= 0) close(p.fd);
  p = {};
}

Process spawn() {
  gchar* found = g_find_program_in_path("exiftool");
  if (!found) return {};
  const std::string program = found;
  g_free(found);
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return {};
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t parent = getpid();
  const char* argv[] = {program.c_str(), "-stay_open", "True", "-@", "-", nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    // Only calls a forked thread may make, up to the exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    dup2(fds[1], STDIN_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    if (null_fd >= 0) dup2(null_fd, STDERR_FILENO);
    close_range(3, ~0U, 0);
    execv(program.c_str(), const_cast<char* const*>(argv));
    _exit(127);
  }
  close(fds[1]);
  if (null_fd >= 0) close(null_fd);
  if (pid < 0) {
    close(fds[0]);
    return {};
  }
  return {pid, fds[0]};
}

// Starts the processes from one thread that lasts as long as the program.
// A child is told to die with the thread that forked it, and so dies with
// the program however that ends: a `-stay_open` ExifTool whose input has
// closed would otherwise poll it for ever.
class Spawner {
public:
  static Spawner& instance() {
    // Never destroyed: its thread may still wait on it during exit.
    static Spawner* const spawner = new Spawner;
    return *spawner;
  }

  Process start() {
    std::promise<Process> promise;
    std::future<Process> started = promise.get_future();
    {
      const std::lock_guard lock(mutex);
      asked.push_back(&promise);
    }
    wake.notify_one();
    return started.get();
  }

private:
  Spawner() { std::thread([this] { run(); }).detach(); }

  void run() {
    for (;;) {
      std::unique_lock lock(mutex);
      wake.wait(lock, [this] { return !asked.empty(); });
      std::promise<Process>* next = asked.front();
      asked.pop_front();
      lock.unlock();
      next->set_value(spawn());
    }
  }

  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::promise<Process>*> asked;
};

// The running processes not asked anything at present.
class Pool {
public:
  static Pool& instance() {
    static Pool* const pool = new Pool;
    return *pool;
  }

  Process take() {
    std::unique_lock lock(mutex);
    freed.wait(lock, [this] { return !idle.empty() || running < most_processes; });
    if (!idle.empty()) {
      const Process p = idle.back();
      idle.pop_back();
      return p;
    }
    ++running;
    lock.unlock();
    const Process p = Spawner::instance().start();
    if (p.pid < 0) give_back(p);
    return p;
  }

  void give_back(const Process& p) {
    {
      const std::lock_guard lock(mutex);
      if (p.pid > 0)
        idle.push_back(p);
      else
        --running;
    }
    freed.notify_one();
  }

private:
  std::mutex mutex;
  std::condition_variable freed;
  std::vector<Process> idle;
  std::size_t running = 0;
};

// Whether fd is ready for events before the deadline.
bool ready_in_time(int fd, short events, Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  pollfd pfd{fd, events, 0};
  return left > 0 && poll(&pfd, 1, static_cast<int>(left)) > 0;
}

bool send_all(int fd, const std::string& bytes, Clock::time_point deadline) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    if (!ready_in_time(fd, POLLOUT, deadline)) return false;
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// The reply up to its "{readyN}" line, or nothing when the process fails
// to give it in time. The line is looked for at a line's start, where no
// tag's value can put it.
std::optional<std::string> reply(int fd, const std::string& ready, Clock::time_point deadline) {
  std::string got;
  char buffer[4096];
  for (;;) {
    if (got.compare(0, ready.size(), ready) == 0) return std::string();
    const std::size_t end = got.find("\n" + ready);
    if (end != std::string::npos) return got.substr(0, end + 1);
    if (got.size() > most_reply_bytes) return std::nullopt;
    if (!ready_in_time(fd, POLLIN, deadline)) return std::nullopt;
    const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return std::nullopt;
    got.append(buffer, static_cast<std::size_t>(n));
  }
}

// "Tag: value" lines, as -S writes them; -f writes "-" for a tag not there.
ExifFacts parse(const std::string& text) {
  ExifFacts facts;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const std::string tag = line.substr(0, colon), value = line.substr(colon + 2);
    if (value == "-") continue;
    if (tag == "DateTimeOriginal") facts.date_original = value;
    else if (tag == "CreateDate") facts.date_digitized = value;
    else if (tag == "SubSecTimeOriginal") facts.subsec_original = value;
    else if (tag == "OffsetTimeOriginal") facts.offset_time = value;
    else if (tag == "Make") facts.make = value;
    else if (tag == "Model") facts.model = value;
    else if (tag == "SerialNumber") facts.serial = value;
  }
  return facts;
}

}  // namespace

std::string exiftool_path_argument(const std::string& path) {
  if (path.empty() || path.front() != '/') return {};
  std::string line = "#[CSTR]";
  for (const char c : path) {
    switch (c) {
    case '\\': line += "\\\\"; break;
    case '"': line += "\\\""; break;
    case '\n': line += "\\n"; break;
    case '\r': line += "\\r"; break;
    case '\t': line += "\\t"; break;
    default: line += c;
    }
  }
  return line;
}

ExifFacts read_with_exiftool(const std::string& path) {
  std::error_code error;
  const std::string argument = exiftool_path_argument(std::filesystem::absolute(path, error).string());
  if (argument.empty()) return {};
  Pool& pool = Pool::instance();
  Process p = pool.take();
  if (p.pid < 0) return {};
  const std::string id = std::to_string(p.next_request++);
  // Numbers as written (-n), a dash for what is missing (-f), and no look
  // past the metadata (-fast).
  const std::string request = "-S\n-f\n-n\n-fast\n-DateTimeOriginal\n-CreateDate\n-SubSecTimeOriginal\n"
                              "-OffsetTimeOriginal\n-Make\n-Model\n-SerialNumber\n" +
                              argument + "\n-execute" + id + "\n";
  const Clock::time_point deadline = Clock::now() + reply_budget;
  std::optional<std::string> text;
  if (send_all(p.fd, request, deadline)) text = reply(p.fd, "{ready" + id + "}\n", deadline);
  // One that failed to answer may still be busy with the file: it goes.
  if (!text) end(p);
  pool.give_back(p);
  return text ? parse(*text) : ExifFacts{};
}
