#include "detached_kiln.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace testing_support {
namespace {

constexpr char kSetpriv[] = "/usr/bin/setpriv";

child_process::Command detachedCommand(const std::vector<std::string>& args, const Environment& env,
                                       const std::string& cwd, const std::string& outPath, const std::string& errPath) {
  child_process::Command command;
  // kiln dies with the test process, also when that is stopped at once: a
  // group of its own would otherwise outlive it.
  command.argv = {kSetpriv, "--pdeathsig", "KILL", "--", kilnPath()};
  command.argv.insert(command.argv.end(), args.begin(), args.end());
  for (const auto& [name, value] : env) command.environment.push_back(name + "=" + value);
  command.directory = cwd;
  command.ownProcessGroup = true;
  if (errPath.empty()) {
    command.errorToOutput = true;
  } else {
    command.outPath = outPath;
    command.errPath = errPath;
  }
  return command;
}

// Orphans of the build come to this process, not to init, so they can be
// seen in the group and reaped at the end.
const child_process::Command& asSubreaper(const child_process::Command& command) {
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) throw std::runtime_error("cannot become a subreaper");
  return command;
}

}  // namespace

DetachedKiln::DetachedKiln(const std::vector<std::string>& args, const Environment& env, const std::string& cwd,
                           const std::string& outPath, const std::string& errPath)
    : command_(detachedCommand(args, env, cwd, outPath, errPath)), child_(asSubreaper(command_)), pid_(child_.pid()) {
  // An interrupted make may dump core; nothing of it is wanted here.
  const rlimit noCore{0, 0};
  prlimit(pid_, RLIMIT_CORE, &noCore, nullptr);
}

DetachedKiln::~DetachedKiln() {
  if (pid_ > 0 && !(reaped_ && groupIsGone())) kill(-pid_, SIGKILL);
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
  const int bound = static_cast<int>(std::chrono::milliseconds(kFakeBuildBound).count());
  for (;;) {
    pollfd fds[2] = {{fifo, POLLIN, 0}, {process, POLLIN, 0}};
    const int ready = poll(fds, 2, bound);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) {
      ADD_FAILURE() << "nothing was written to " << path << " within " << kFakeBuildBound.count() << " s";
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
  if (!child_.endsWithin(kFakeBuildBound)) {
    ADD_FAILURE() << "kiln did not end within " << kFakeBuildBound.count() << " s; killed with its group";
    child_.kill();
  }
  const int status = child_.wait();
  reaped_ = true;
  return status;
}

std::string DetachedKiln::combinedOutput() { return child_.readOutput(); }

bool DetachedKiln::groupIsGone() const { return kill(-pid_, 0) != 0 && errno == ESRCH; }

void makeFifo(const std::string& path) {
  if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make the fifo " + path);
}

}  // namespace testing_support
