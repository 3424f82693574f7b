#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "build/buildrun.h"
#include "build/pipeline.h"
#include "cli/diagnostics.h"
#include "cli/settings.h"
#include "tools/toollookup.h"

namespace {

// make -r -j<N> -Oline [--quiet ]KILN_MK='<kiln.mk>', run in the kit's source
// directory: no built-in rules, N jobs, output grouped per line, and the
// path of the generated fragment for the kit's makefile to include.
constexpr char kCommandLead[] = " -r";
constexpr char kJobsPrefix[] = " -j";
constexpr char kCommandMiddle[] = " -Oline ";
constexpr char kQuietFragment[] = "--quiet ";
constexpr char kConfigArgPrefix[] = "KILN_MK=";
constexpr char kPathQuote = '\'';
constexpr char kEscapedQuote[] = "'\\''";
constexpr char kBuildFailedMessage[] = "kiln: the build of %s failed\n";
constexpr char kNewlineInPathMessage[] = "kiln: make cannot read a path with a newline in it: %s\n";
constexpr char kTooManyJobsMessage[] = "kiln: the job count from %s is above %s, more than make can run\n";
constexpr char kJobsOptionName[] = "--jobs";
// GNU make hangs for good from about 70,000 jobs up.
constexpr std::int32_t kMaxJobCount = 65535;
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

static_assert(sizeof kCommandLead - 1 == 3 && kCommandLead[2] == 'r');
static_assert(sizeof kJobsPrefix - 1 <= 4);
static_assert(sizeof kCommandMiddle - 1 == 8);
static_assert(sizeof kQuietFragment - 1 == 8);
static_assert(sizeof kConfigArgPrefix - 1 <= 10);

// Characters that the shell takes literally in a word. '=' is not among
// them: a first word that looks like an assignment is not run.
bool isShellSafe(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_./+,:@%-").find(c) != std::string_view::npos;
}

std::string quoteIfNeeded(const std::string& word) {
  for (char c : word) {
    if (!isShellSafe(c)) return quotePath(word);
  }
  return word;
}

// Ends the process when make cannot run that many jobs. 0 and negative
// counts reach make as they are.
std::int32_t boundedJobCount(std::int32_t count, const char* source) {
  if (count > kMaxJobCount) {
    fatal(kTooManyJobsMessage, source, formatDecimal(kMaxJobCount).c_str());
  }
  return count;
}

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

std::int32_t resolveJobCount() {
  if (settings().jobs != 0) return boundedJobCount(settings().jobs, kJobsOptionName);
  const char* value = std::getenv(kJobsEnvVar);
  if (value == nullptr) return 1;
  return boundedJobCount(parseDecimal(value), kJobsEnvVar);
}

std::string formatDecimal(std::int32_t n) {
  std::ostringstream text;
  text << n;
  return text.str();
}

std::string beginBuildCommand(std::int32_t jobCount) {
  std::string command = quoteIfNeeded(requireTool(settings().makeName));
  command += kCommandLead;
  command += kJobsPrefix;
  command += formatDecimal(jobCount);
  command += kCommandMiddle;
  if (settings().quiet) command += kQuietFragment;
  return command;
}

std::string finishBuildCommand(const std::string& command, const std::string& configFilePath) {
  requireMakeReadablePath(configFilePath);
  return command + kConfigArgPrefix + quotePath(makeLiteralArgument(configFilePath));
}

std::string quotePath(const std::string& path) {
  std::string quoted(1, kPathQuote);
  for (char c : path) {
    if (c == kPathQuote) {
      quoted += kEscapedQuote;
    } else {
      quoted += c;
    }
  }
  quoted += kPathQuote;
  return quoted;
}

void requireMakeReadablePath(const std::string& path) {
  if (path.find('\n') != std::string::npos) fatal(kNewlineInPathMessage, path.c_str());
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
