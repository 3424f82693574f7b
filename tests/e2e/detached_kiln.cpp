#include "detached_kiln.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace testing_support {
namespace {

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

int openOutput(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  return fd;
}

}  // namespace

DetachedKiln::DetachedKiln(const std::vector<std::string>& args, const Environment& env, const std::string& cwd,
                           const std::string& outPath, const std::string& errPath) {
  // Orphans of the build come to this process, not to init, so they can be
  // seen in the group and reaped at the end.
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) throw std::runtime_error("cannot become a subreaper");
  std::vector<std::string> argvTexts{kilnPath()};
  argvTexts.insert(argvTexts.end(), args.begin(), args.end());
  std::vector<std::string> envTexts;
  for (const auto& [name, value] : env) envTexts.push_back(name + "=" + value);
  std::vector<char*> argv = pointers(argvTexts);
  std::vector<char*> envp = pointers(envTexts);

  int outFd = -1;
  int errFd = -1;
  if (errPath.empty()) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pipeFd_ = ends[0];
    outFd = ends[1];
    errFd = ends[1];
  } else {
    outFd = openOutput(outPath);
    errFd = openOutput(errPath);
  }
  const std::string program = kilnPath();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    setpgid(0, 0);
    // An interrupted make may dump core; nothing of it is wanted here.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // Set here as well, so the group exists before the test signals it.
  setpgid(pid_, pid_);
  close(outFd);
  if (errFd != outFd) close(errFd);
}

DetachedKiln::~DetachedKiln() {
  if (pid_ > 0 && !(reaped_ && groupIsGone())) kill(-pid_, SIGKILL);
  if (pipeFd_ >= 0) close(pipeFd_);
  // Every child of this process: kiln, and whatever it left behind.
  while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
  }
}

bool DetachedKiln::awaitFifo(const std::string& path) const {
  const int fifo = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fifo < 0) throw std::runtime_error("cannot open " + path);
  const int process = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (process < 0) throw std::runtime_error("pidfd_open failed");
  bool written = false;
  for (;;) {
    pollfd fds[2] = {{fifo, POLLIN, 0}, {process, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents & POLLIN) {
      char buffer[64];
      written = read(fifo, buffer, sizeof buffer) > 0;
      break;
    }
    if (fds[1].revents & POLLIN) break;
  }
  close(process);
  close(fifo);
  return written;
}

int DetachedKiln::wait() {
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  reaped_ = true;
  return status;
}

std::string DetachedKiln::combinedOutput() {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFd_, buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

bool DetachedKiln::groupIsGone() const { return kill(-pid_, 0) != 0 && errno == ESRCH; }

void makeFifo(const std::string& path) {
  if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make the fifo " + path);
}

}  // namespace testing_support
