// The run of the build command through the shell, and what kiln does with
// the signals that arrive meanwhile.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "build/buildrun.h"
#include "build/pipeline.h"
#include "cli/diagnostics.h"
#include "cli/interrupts.h"

namespace {

constexpr char kBuildFailedMessage[] = "kiln: the build of %s failed\n";
constexpr char kShellPath[] = "/bin/sh";
constexpr char kShellName[] = "sh";
constexpr char kShellCommandOption[] = "-c";
// The shell replaces itself with the command, so that kiln's child is make
// itself and a signal kiln passes on reaches make (/bin/sh does not do that
// on its own for every simple command).
constexpr char kShellExec[] = "exec ";

bool isIgnored(int signal) {
  struct sigaction current;
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// kiln's signal handling while the shell runs. The shell stays in kiln's
// process group, the terminal's foreground group, so the interrupt and quit
// keys reach make and its recipes directly; any of kInterruptSignals sent to
// kiln alone is meant for the whole build. So kiln blocks all four and takes
// them, with SIGCHLD, in its wait: each is passed on to make as passOn says,
// and kiln waits for the shell. A signal that was ignored when kiln started
// stays ignored. The shell starts with kiln's own mask and dispositions.
class BuildSignals {
 public:
  BuildSignals() : waited_(waitedSignals()) { sigprocmask(SIG_BLOCK, &waited_, &savedMask_); }
  BuildSignals(const BuildSignals&) = delete;
  BuildSignals& operator=(const BuildSignals&) = delete;
  ~BuildSignals() { sigprocmask(SIG_SETMASK, &savedMask_, nullptr); }

  pid_t startShell(const std::string& command) const { return ::startShell(command, savedMask_, nullptr); }

  // Waits for the shell to end and returns its wait status, or -1 when it
  // cannot be waited for; `received` is the first signal that came meanwhile.
  int waitForShell(pid_t pid, int& received) const {
    for (;;) {
      int status = 0;
      const pid_t ended = waitpid(pid, &status, WNOHANG);
      if (ended == pid) return status;
      if (ended < 0 && errno != EINTR) return -1;
      siginfo_t info;
      const int signal = sigwaitinfo(&waited_, &info);
      if (signal <= 0 || signal == SIGCHLD) continue;
      if (received == 0) received = signal;
      passOn(pid, info);
    }
  }

 private:
  // To make alone, not to kiln's process group: it may hold more than the
  // build (the rest of a pipeline, the caller of kiln). What the terminal
  // sent (its keys, its hang-up) has reached make and its jobs already. A
  // signal from a process may not have, and GNU make passes only SIGTERM on
  // to its running jobs (for the others it expects the jobs to have had the
  // signal too, and waits for them): so make gets SIGTERM for any of them.
  static void passOn(pid_t pid, const siginfo_t& info) {
    if (info.si_code != SI_KERNEL) kill(pid, SIGTERM);
  }

  sigset_t waited_;
  sigset_t savedMask_;
};

// The signal that kiln ends by after the build: the first one it received
// (make may stop with a status of its own after an interrupt instead of
// dying by it, or even finish); else one that ended make; else none.
int interruptionOf(int status, int received) {
  if (received != 0) return received;
  if (status != -1 && WIFSIGNALED(status) && isInterruptSignal(WTERMSIG(status))) return WTERMSIG(status);
  return 0;
}

}  // namespace

sigset_t waitedSignals() {
  sigset_t waited;
  sigemptyset(&waited);
  sigaddset(&waited, SIGCHLD);
  for (const int signal : kInterruptSignals) {
    if (!isIgnored(signal)) sigaddset(&waited, signal);
  }
  return waited;
}

pid_t startShell(const std::string& command, const sigset_t& mask, const ShellStreams* streams) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  short flags = POSIX_SPAWN_SETSIGMASK;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (streams != nullptr) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawn_file_actions_adddup2(&actions, streams->output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, streams->error, STDERR_FILENO);
  }
  posix_spawnattr_setflags(&attributes, flags);
  posix_spawnattr_setsigmask(&attributes, &mask);
  std::string name = kShellName;
  std::string option = kShellCommandOption;
  std::string text = kShellExec + command;
  char* argv[] = {name.data(), option.data(), text.data(), nullptr};
  pid_t pid = -1;
  const int error = posix_spawn(&pid, kShellPath, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return error == 0 ? pid : -1;
}

void concludeBuild(int status, int received, const std::string& outputName) {
  // An interrupted build ends kiln by the same signal, so that a calling
  // shell or make stops too instead of going on with the next command.
  if (const int signal = interruptionOf(status, received); signal != 0) {
    fatalBySignal(signal, kBuildFailedMessage, outputName.c_str());
  }
  if (!commandSucceeded(status)) fatal(kBuildFailedMessage, outputName.c_str());
}

bool commandSucceeded(int status) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

void runBuildCommand(const std::string& command, const std::string& outputName) {
  // Everything kiln has said so far must come out before make's own output.
  std::fflush(stderr);
  flushStandardOutput();
  int received = 0;
  int status = -1;
  {
    const BuildSignals signals;
    const pid_t pid = signals.startShell(command);
    if (pid > 0) status = signals.waitForShell(pid, received);
    // The signal stays blocked until the report is written.
    concludeBuild(status, received, outputName);
  }
}
