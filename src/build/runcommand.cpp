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

namespace {

constexpr char kBuildFailedMessage[] = "kiln: the build of %s failed\n";
constexpr char kShellPath[] = "/bin/sh";
constexpr char kShellName[] = "sh";
constexpr char kShellCommandOption[] = "-c";
// The shell replaces itself with the command, so that kiln's child is make
// itself and a signal kiln passes on reaches make (/bin/sh does not do that
// on its own for every simple command).
constexpr char kShellExec[] = "exec ";
// What the terminal sends to its whole foreground process group, and what
// is sent to kiln alone to end it.
constexpr int kKeyboardSignals[] = {SIGINT, SIGQUIT};
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP};

bool isIgnored(int signal) {
  struct sigaction current;
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// kiln's signal handling while the shell runs. The shell stays in kiln's
// process group, the terminal's foreground group, so the interrupt and quit
// keys reach make and its recipes directly. SIGTERM and SIGHUP sent to kiln
// alone are meant for the whole build. So kiln blocks all four and takes
// them, with SIGCHLD, in its wait: a keyboard signal is only noted, an
// ending signal is passed on, and kiln waits for the shell either way. A
// signal that was ignored when kiln started stays ignored. The shell starts
// with kiln's own mask and dispositions.
class BuildSignals {
 public:
  BuildSignals() : waited_(waitedSignals()) { sigprocmask(SIG_BLOCK, &waited_, &savedMask_); }
  BuildSignals(const BuildSignals&) = delete;
  BuildSignals& operator=(const BuildSignals&) = delete;
  ~BuildSignals() { sigprocmask(SIG_SETMASK, &savedMask_, nullptr); }

  pid_t startShell(const std::string& command) const { return ::startShell(command, savedMask_, nullptr); }

  // Waits for the shell to end and returns its wait status, or -1 when it
  // cannot be waited for.
  int waitForShell(pid_t pid, ReceivedSignals& received) const {
    for (;;) {
      int status = 0;
      const pid_t ended = waitpid(pid, &status, WNOHANG);
      if (ended == pid) return status;
      if (ended < 0 && errno != EINTR) return -1;
      const int signal = sigwaitinfo(&waited_, nullptr);
      if (signal <= 0 || signal == SIGCHLD) continue;
      if (isKeyboardSignal(signal)) {
        if (received.keyboard == 0) received.keyboard = signal;
        continue;
      }
      if (received.ending == 0) received.ending = signal;
      // To make alone, which passes SIGTERM on to its running jobs and
      // waits for them. Not to kiln's process group: it may hold more than
      // the build (the rest of a pipeline, the caller of kiln).
      kill(pid, signal);
    }
  }

 private:
  sigset_t waited_;
  sigset_t savedMask_;
};

}  // namespace

bool isKeyboardSignal(int signal) {
  for (const int keyboard : kKeyboardSignals) {
    if (signal == keyboard) return true;
  }
  return false;
}

sigset_t waitedSignals() {
  sigset_t waited;
  sigemptyset(&waited);
  sigaddset(&waited, SIGCHLD);
  for (const int signal : kKeyboardSignals) {
    if (!isIgnored(signal)) sigaddset(&waited, signal);
  }
  for (const int signal : kEndingSignals) {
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

// The signal that kiln ends by after the build: an ending signal it passed
// on; else a keyboard signal that ended make; else one that arrived while a
// build failed (make may stop with a status of its own after an interrupt
// instead of dying by it); else none.
void concludeBuild(int status, const ReceivedSignals& received, const std::string& outputName) {
  int signal = received.ending;
  if (signal == 0 && status != -1 && WIFSIGNALED(status) && isKeyboardSignal(WTERMSIG(status))) {
    signal = WTERMSIG(status);
  }
  if (signal == 0 && !commandSucceeded(status)) signal = received.keyboard;
  // An interrupted build ends kiln by the same signal, so that a calling
  // shell or make stops too instead of going on with the next command.
  if (signal != 0) fatalBySignal(signal, kBuildFailedMessage, outputName.c_str());
  if (!commandSucceeded(status)) fatal(kBuildFailedMessage, outputName.c_str());
}

bool commandSucceeded(int status) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

void runBuildCommand(const std::string& command, const std::string& outputName) {
  // Everything kiln has said so far must come out before make's own output.
  std::fflush(stderr);
  flushStandardOutput();
  ReceivedSignals received;
  int status = -1;
  {
    const BuildSignals signals;
    const pid_t pid = signals.startShell(command);
    if (pid > 0) status = signals.waitForShell(pid, received);
    // The signal stays blocked until the report is written.
    concludeBuild(status, received, outputName);
  }
}
