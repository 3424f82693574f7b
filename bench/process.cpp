#include "process.h"

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "process/child.h"
#include "support.h"

namespace {

// The command as the child process library takes it: standard input from
// /dev/null, standard output and error into files.
child_process::Command childCommand(const Command& command, const std::vector<std::string>& environment,
                                    const std::string& errorPath) {
  child_process::Command child;
  child.argv = command.argv;
  child.environment = environment;
  child.directory = command.cwd;
  child.outPath = command.stdoutPath;
  child.errPath = errorPath;
  return child;
}

double secondsOf(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

[[noreturn]] void dieOfFailedCommand(const Command& command, int status, const std::string& errorPath) {
  std::string line;
  for (const auto& word : command.argv) line += word + " ";
  die("this command failed (status %d): %s\n%s", status, line.c_str(), readWholeFile(errorPath).c_str());
}

// In the forked child: the standard streams and the directory, then the
// exec, stopped for the parent that traces it.
[[noreturn]] void execTraced(const Command& command, const child_process::ExecVectors& exec) {
  const int out = open(command.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int null = open("/dev/null", O_RDWR);
  if (out < 0 || null < 0 || dup2(null, 0) < 0 || dup2(out, 1) < 0 || dup2(null, 2) < 0) _exit(126);
  if (!command.cwd.empty() && chdir(command.cwd.c_str()) != 0) _exit(126);
  if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
  execve(exec.program(), exec.argv(), exec.envp());
  _exit(127);
}

// VmHWM of the process in KiB; -1 when /proc does not show it.
long vmHwmKiB(pid_t pid) {
  long peak = -1;
  std::ifstream proc("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(proc, line);) {
    if (line.rfind("VmHWM:", 0) == 0) peak = std::atol(line.c_str() + 6);
  }
  return peak;
}

// Follows the traced child from its exec to its exit and returns its VmHWM
// as read at its exit event; -1 when there was none to read.
long peakAtExit(pid_t pid, const char* program) {
  long peak = -1;
  bool optionsSet = false;
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) die("waitpid failed: %s", std::strerror(errno));
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die("%s failed under the tracer", program);
      return peak;
    }
    int deliver = 0;
    if (!optionsSet && WSTOPSIG(status) == SIGTRAP) {
      // The stop after the exec: from here on, stop once more at the exit.
      ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
      optionsSet = true;
    } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      peak = vmHwmKiB(pid);
    } else {
      deliver = WSTOPSIG(status);  // a signal for the process itself, such as SIGCHLD
    }
    ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
  }
}

}  // namespace

Outcome Runner::run(const Command& command) const {
  const child_process::Command child = childCommand(command, environment_, errorPath_);
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  struct rusage usage {};
  try {
    status = child_process::Child(child).wait(&usage);
  } catch (const std::exception& failure) {
    die("%s", failure.what());
  }
  const auto stop = std::chrono::steady_clock::now();

  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) dieOfFailedCommand(command, status, errorPath_);
  return {std::chrono::duration<double>(stop - start).count(), secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime),
          usage.ru_maxrss};
}

long ownPeakRssKiB(const Command& command, const std::vector<std::string>& environment) {
  // The one run that is not started by the child process library: it must
  // ask to be traced between its fork and its exec.
  const child_process::Command child = childCommand(command, environment, "/dev/null");
  const child_process::ExecVectors exec(child);
  const pid_t pid = fork();
  if (pid < 0) die("fork failed: %s", std::strerror(errno));
  if (pid == 0) execTraced(command, exec);
  const long peak = peakAtExit(pid, exec.program());
  if (peak < 0) die("no VmHWM for %s", exec.program());
  return peak;
}

std::string findProgram(const std::string& name) {
  const char* list = std::getenv("PATH");
  std::stringstream entries(list != nullptr ? list : "/usr/bin:/bin");
  std::string entry;
  while (std::getline(entries, entry, ':')) {
    std::string candidate = joinPath(entry.empty() ? "." : entry, name);
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  die("%s is not on PATH", name.c_str());
}

Pairs alternate(const Runner& runner, int counted, const Side& peer, const Side& kiln) {
  Pairs pairs;
  for (int round = 0; round <= counted; ++round) {
    for (const Side* side : {&peer, &kiln}) {
      const Command command = side->prepare(round);
      const Outcome outcome = runner.run(command);
      side->finish(round);
      if (round > 0) (side == &peer ? pairs.peer : pairs.kiln).push_back(outcome);
    }
  }
  return pairs;
}
