/*
 * Runs a program through posix_spawn, with its standard streams on pipes, files or the null
 * device, and collects what it writes, its wait status and its resource usage. The constructor
 * sets up the streams and starts the child; finish() then feeds the input and drains both outputs
 * in one poll loop, so that neither side blocks the other, and reaps the child. A descriptor of -1
 * marks a closed pipe end throughout, and poll skips it. Killing or watching the child relies on
 * its pid, so both must come before wait() reaps it.
 */
#include "process/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace child_process {

namespace {

constexpr char kNullDevice[] = "/dev/null";
constexpr mode_t kOutputMode = 0644;

// The pointers borrow from texts, which must outlive them unchanged. The closing null ends the
// list for exec.
std::vector<char*> pointersTo(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

[[noreturn]] void cannot(const std::string& what, int error) {
  throw std::runtime_error("cannot " + what + ": " + std::strerror(error));
}

// Reads a pipe end that poll found ready; false at its end.
bool readSome(int fd, std::string& sink) {
  char buffer[65536];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  // An interrupted read counts as not yet at the end, so the caller polls again; other errors are
  // treated like the end of the pipe.
  if (n < 0 && errno == EINTR) return true;
  if (n <= 0) return false;
  sink.append(buffer, static_cast<std::size_t>(n));
  return true;
}

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

// Without a program, argv[0] is the path to run; if argv is empty too, at(0) throws
// std::out_of_range. The vectors point into command and must not outlive it.
ExecVectors::ExecVectors(const Command& command)
    : program_(command.program.empty() ? command.argv.at(0).c_str() : command.program.c_str()),
      argv_(pointersTo(command.argv)),
      envp_(pointersTo(command.environment)) {}

Child::Child(const Command& command)
    : input_(command.input.value_or("")), timeout_(command.timeout), ownGroup_(command.ownProcessGroup) {
  const ExecVectors exec(command);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Each pipe's ends are close-on-exec; the child's end is duplicated onto
  // its stream, and closed here once the child runs.
  std::vector<int> childEnds;
  const auto makePipe = [&](int fd) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) cannot("make a pipe", errno);
    const bool childReads = fd == STDIN_FILENO;
    posix_spawn_file_actions_adddup2(&actions, ends[childReads ? 0 : 1], fd);
    childEnds.push_back(ends[childReads ? 0 : 1]);
    return ends[childReads ? 1 : 0];
  };
  if (command.input) {
    inFd_ = makePipe(STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, kNullDevice, O_RDONLY, 0);
  }
  if (command.outPath.empty()) {
    outFd_ = makePipe(STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, command.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     kOutputMode);
  }
  if (command.errorToOutput) {
    // File actions run in the order added, so this copies standard output after it has been
    // redirected.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  } else if (command.errPath.empty()) {
    errFd_ = makePipe(STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, command.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     kOutputMode);
  }
  // Added after the opens, so relative outPath and errPath are resolved in the caller's directory,
  // but a relative program path in the new one.
  if (!command.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, command.directory.c_str());
  if (command.ownProcessGroup) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child leader of a new group numbered by its pid, which kill() relies on.
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  const int error = posix_spawn(&pid_, exec.program(), &actions, &attributes, exec.argv(), exec.envp());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // While the caller held a write end open, reading that pipe would never reach its end.
  for (const int fd : childEnds) close(fd);
  if (error != 0) {
    // No destructor runs for a constructor that throws.
    pid_ = -1;
    closeFd(inFd_);
    closeFd(outFd_);
    closeFd(errFd_);
    cannot(std::string("run ") + exec.program(), error);
  }
  // A child that stops reading its input must not end the caller.
  if (inFd_ >= 0) {
    // The setting holds for the whole process; a write to a closed pipe then fails with EPIPE, and
    // finish() closes the input.
    signal(SIGPIPE, SIG_IGN);
    fcntl(inFd_, F_SETFL, O_NONBLOCK);
  }
}

Child::~Child() {
  closeFd(inFd_);
  closeFd(outFd_);
  closeFd(errFd_);
}

Result Child::finish() {
  Result result;
  std::size_t written = 0;
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  // Milliseconds for poll: -1, no limit, when the timeout is 0. A passed deadline is clamped,
  // since -200 would also mean waiting forever.
  const auto left = [&] {
    if (timeout_.count() == 0) return -1;
    const auto rest =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(rest.count(), 0));
  };
  if (inFd_ >= 0 && input_.empty()) closeFd(inFd_);
  while (outFd_ >= 0 || errFd_ >= 0 || inFd_ >= 0) {
    pollfd fds[3] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}, {inFd_, POLLOUT, 0}};
    const int ready = poll(fds, 3, left());
    if (ready < 0) {
      if (errno == EINTR) continue;
      cannot("poll", errno);
    }
    if (ready == 0) break;
    if (fds[0].revents != 0 && !readSome(outFd_, result.out)) closeFd(outFd_);
    if (fds[1].revents != 0 && !readSome(errFd_, result.err)) closeFd(errFd_);
    if (fds[2].revents != 0) {
      // Non-blocking, so a child that fills its output before it has read
      // all its input cannot leave both sides waiting.
      const ssize_t n = write(inFd_, input_.data() + written, input_.size() - written);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n <= 0 || written == input_.size()) closeFd(inFd_);
    }
  }
  // The pipes can close while the child still runs, so it gets the time that is left, 0 if the
  // loop ran out of it, before it is killed.
  if (timeout_.count() != 0 && !endsWithin(std::chrono::milliseconds(left()))) {
    kill();
    result.timedOut = true;
  }
  result.waitStatus = wait(&result.usage);
  return result;
}

bool Child::endsWithin(std::chrono::milliseconds timeout) const {
  // A pidfd turns readable when the process ends, without reaping it, so wait() can still fetch
  // status and usage.
  const int process = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (process < 0) cannot("watch the child", errno);
  pollfd fd = {process, POLLIN, 0};
  int ready = 0;
  while ((ready = poll(&fd, 1, static_cast<int>(timeout.count()))) < 0 && errno == EINTR) {
  }
  close(process);
  return ready > 0;
}

// A negative pid signals the whole group, which includes the child's own children that stayed in
// it.
void Child::kill() const { ::kill(ownGroup_ ? -pid_ : pid_, SIGKILL); }

// Blocks until standard output ends, with no regard to the timeout, and neither writes input nor
// drains standard error.
std::string Child::readOutput() {
  std::string text;
  if (outFd_ < 0) return text;
  for (;;) {
    pollfd fd = {outFd_, POLLIN, 0};
    if (poll(&fd, 1, -1) < 0 && errno != EINTR) cannot("poll", errno);
    if (fd.revents != 0 && !readSome(outFd_, text)) break;
  }
  closeFd(outFd_);
  return text;
}

// Returns the raw wait status, to be taken apart with WIFEXITED and its kin. It reaps the child,
// so it can succeed only once.
int Child::wait(rusage* usage) {
  int status = 0;
  while (wait4(pid_, &status, 0, usage) < 0) {
    if (errno != EINTR) cannot("wait for the child", errno);
  }
  return status;
}

Result run(const Command& command) { return Child(command).finish(); }

}  // namespace child_process
