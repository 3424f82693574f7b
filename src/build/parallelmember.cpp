#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "build/buildrun.h"
#include "build/effects.h"
#include "build/parallel.h"
#include "build/pipeline.h"
#include "catalogue/catalogue.h"
#include "cli/diagnostics.h"
#include "cli/settings.h"
#include "fs/fileops.h"
#include "fs/handles.h"

namespace {

// Make's output passes through kiln in blocks of this size; nothing more of
// it is ever in kiln's memory.
constexpr std::size_t kRelayBlockSize = 65536;

// What the run said: kFrontMessage, or the end (the run stopped the member,
// or is gone); nothing yet, when not waiting.
enum class Word { front, end, none };

Word readControl(int control, bool wait) {
  for (;;) {
    char c = 0;
    const ssize_t n = recv(control, &c, 1, wait ? 0 : MSG_DONTWAIT);
    if (n == 1 && c == kFrontMessage) return Word::front;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Word::none;
    return Word::end;
  }
}

void sendControl(int control, const std::string& message) {
  // The run reads it once the member has ended; a run that is gone is no
  // reason to stop here (it shows as the end of the control socket).
  for (std::size_t done = 0; done < message.size();) {
    const ssize_t n = send(control, message.data() + done, message.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Writes all of the block to `fd`, with the failure handling of that stream.
void writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      if (fd == STDOUT_FILENO) fatalOutputWrite(error);
      if (fd == STDERR_FILENO) return;
      fatalLogWrite(error);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

int duplicate(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }

// The pipes make writes into while a member holds its output: one for each
// stream, or one for both when kiln's two streams are one file, so that
// their order within it stays as make wrote it.
struct RelayPipes {
  Descriptor output;
  Descriptor error;
  Descriptor outputEnd;
  Descriptor errorEnd;

  explicit RelayPipes(bool shared) {
    open(output, outputEnd);
    if (!shared) open(error, errorEnd);
  }
  ShellStreams streams() const { return {outputEnd.get(), errorEnd.valid() ? errorEnd.get() : outputEnd.get()}; }

 private:
  static void open(Descriptor& readEnd, Descriptor& writeEnd) {
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    readEnd.reset(ends[0]);
    writeEnd.reset(ends[1]);
  }
};

// A member's effects: the real ones, but for its output and its turn. While
// behind, standard output, standard error and the log are the held files;
// in front they are kiln's own again, once what was held has been written
// there. It tells the run of its work directory, and delivers only in front.
class HeldEffects : public RealBuildEffects {
 public:
  explicit HeldEffects(const MemberChannels& channels) : channels_(channels), front_(channels.heldOutput < 0) {
    if (front_) return;
    realOutput_ = duplicate(STDOUT_FILENO);
    realError_ = duplicate(STDERR_FILENO);
    dup2(channels_.heldOutput, STDOUT_FILENO);
    dup2(channels_.heldError, STDERR_FILENO);
    Settings& s = settings();
    realLog_ = s.logFile;
    if (realLog_ != nullptr) s.logFile = fdopen(duplicate(channels_.heldLog), "w");
  }

  // Every step first takes the turn when it has come, so that each line of
  // the member in front is in kiln's streams and the log before it goes on.
  std::string makeWorkDirectory(const std::string& outputName) override {
    takeTurnIfGiven(-1);
    workDir_ = RealBuildEffects::makeWorkDirectory(outputName);
    sendControl(channels_.control, kWorkDirMessage + workDir_ + '\n');
    return workDir_;
  }

  void makeBuildDirectory(const std::string& path) override {
    takeTurnIfGiven(-1);
    RealBuildEffects::makeBuildDirectory(path);
  }
  void enterDirectory(const std::string& path) override {
    takeTurnIfGiven(-1);
    RealBuildEffects::enterDirectory(path);
  }
  void writeBuildConfig(const std::string& configFilePath, const std::string& sourceDir, const std::string& buildDir,
                        const std::string& workProductPath, const std::string& targetName) override {
    takeTurnIfGiven(-1);
    RealBuildEffects::writeBuildConfig(configFilePath, sourceDir, buildDir, workProductPath, targetName);
  }
  void runBuildCommand(const std::string& command, const std::string& outputName) override;
  void requireProduct(const std::string& workProductPath) override {
    takeTurnIfGiven(-1);
    RealBuildEffects::requireProduct(workProductPath);
  }

  // The gate before delivery: every earlier product must be in place.
  void deliverProduct(const std::string& workProductPath, const std::string& finalPath) override {
    if (!front_) {
      sendControl(channels_.control, std::string(1, kGateMessage));
      if (readControl(channels_.control, true) != Word::front) stop(-1);
    }
    comeToFront();
    RealBuildEffects::deliverProduct(workProductPath, finalPath);
  }

 private:
  void takeTurnIfGiven(pid_t make) {
    switch (readControl(channels_.control, false)) {
      case Word::front:
        comeToFront();
        break;
      case Word::end:
        stop(make);
      case Word::none:
        break;
    }
  }

  // What was held goes out first, in the order it was written, then the
  // member writes to kiln's streams as kiln alone would.
  void comeToFront() {
    if (front_) return;
    front_ = true;
    std::fflush(stderr);
    flushStandardOutput();
    Settings& s = settings();
    if (realLog_ != nullptr) {
      std::fclose(s.logFile);
      s.logFile = realLog_;
    }
    dup2(realOutput_, STDOUT_FILENO);
    dup2(realError_, STDERR_FILENO);
    sendControl(channels_.control, std::string(1, kLiveMessage));
    replayHeld(channels_.heldOutput, STDOUT_FILENO);
    if (channels_.heldError != channels_.heldOutput) replayHeld(channels_.heldError, STDERR_FILENO);
    if (realLog_ != nullptr) replayHeld(channels_.heldLog, fileno(realLog_));
  }

  // Stopped by the run, or the run is gone: make and everything it started
  // end at once. A member behind the front leaves no trace; the one in
  // front keeps its work directory, as a killed kiln alone does.
  [[noreturn]] void stop(pid_t make) {
    if (make > 0) {
      kill(-make, SIGKILL);
      while (waitpid(make, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    if (!front_ && !workDir_.empty()) removeTree(workDir_);
    // Nothing of a stopped member is to be written anywhere.
    _exit(kStoppedStatus);
  }

  void relay(int from, int to, bool& open) const {
    std::array<char, kRelayBlockSize> block;
    for (;;) {
      const ssize_t n = read(from, block.data(), block.size());
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) open = false;
      if (n <= 0) return;
      writeAll(to, block.data(), static_cast<std::size_t>(n));
    }
  }

  const MemberChannels channels_;
  bool front_;
  int realOutput_ = -1;
  int realError_ = -1;
  std::FILE* realLog_ = nullptr;
  std::string workDir_;
};

// Runs make as kiln alone does (the same report, the same signal policy),
// with its output relayed through pipes so that it can be held while the
// member is behind and written out live once it is in front. Make leads a
// process group of its own, which the run's interrupts reach through the
// member in front as a terminal's reach its foreground group: make and
// every job it runs get the signal (GNU make passes on only SIGTERM, and
// after a SIGHUP of its own would wait for its jobs for good); and a
// stopped member ends the whole group.
void HeldEffects::runBuildCommand(const std::string& command, const std::string& outputName) {
  std::fflush(stderr);
  flushStandardOutput();
  takeTurnIfGiven(-1);
  const bool shared = channels_.oneFile;
  RelayPipes pipes(shared);
  const sigset_t waited = waitedSignals();
  sigset_t savedMask;
  sigprocmask(SIG_BLOCK, &waited, &savedMask);
  const Descriptor signals(signalfd(-1, &waited, SFD_CLOEXEC | SFD_NONBLOCK));
  const ShellStreams streams = pipes.streams();
  const pid_t make = pipes.output.valid() ? startShell(command, savedMask, &streams) : -1;
  pipes.outputEnd.reset();
  pipes.errorEnd.reset();
  int received = 0;
  int status = -1;
  bool outputOpen = make > 0;
  bool errorOpen = make > 0 && !shared;
  bool running = make > 0;
  while (running) {
    std::array<pollfd, 4> fds = {{{signals.get(), POLLIN, 0},
                                  {channels_.control, POLLIN, 0},
                                  {outputOpen ? pipes.output.get() : -1, POLLIN, 0},
                                  {errorOpen ? pipes.error.get() : -1, POLLIN, 0}}};
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[2].revents != 0) relay(pipes.output.get(), STDOUT_FILENO, outputOpen);
    if (fds[3].revents != 0) relay(pipes.error.get(), STDERR_FILENO, errorOpen);
    if (fds[1].revents != 0) takeTurnIfGiven(make);
    signalfd_siginfo info;
    while (read(signals.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      const int signal = static_cast<int>(info.ssi_signo);
      if (signal == SIGCHLD) continue;
      if (received == 0) received = signal;
      kill(-make, signal);
    }
    if (waitpid(make, &status, WNOHANG) == make) running = false;
  }
  // What make wrote before it ended; anything a job left behind writes
  // later is not waited for, as kiln alone does not wait for it.
  if (outputOpen) relay(pipes.output.get(), STDOUT_FILENO, outputOpen);
  if (errorOpen) relay(pipes.error.get(), STDERR_FILENO, errorOpen);
  concludeBuild(status, received, outputName);
  sigprocmask(SIG_SETMASK, &savedMask, nullptr);
}

}  // namespace

void replayHeld(int held, int fd) {
  std::array<char, kRelayBlockSize> block;
  for (off_t offset = 0;;) {
    const ssize_t n = pread(held, block.data(), block.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    writeAll(fd, block.data(), static_cast<std::size_t>(n));
    offset += n;
  }
}

void runMember(const MemberChannels& channels, std::size_t index, const std::string& inputDir,
               const std::string& outputDir) {
  HeldEffects effects(channels);
  // Alone, kiln stays in the source directory after a target whose work
  // directory it keeps, and the next target starts from there.
  if (index > 0 && settings().keepWorkDir) changeDirectory(sourceDirectory(inputDir));
  const char* name = kTargetCatalogue[index].name;
  buildTarget(effects, inputDir, name, name, outputDir);
  endAs(0);
}
