#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "build/buildrun.h"
#include "build/parallel.h"
#include "build/pipeline.h"
#include "catalogue/catalogue.h"
#include "cli/diagnostics.h"
#include "cli/settings.h"
#include "fs/fileops.h"
#include "fs/handles.h"
#include "fs/workdir.h"

namespace {

constexpr char kStartFailureMessage[] = "kiln: cannot start the build of %s: %s\n";

// True when standard output and standard error are one file (as after
// 2>&1): then one held file keeps the order of the two streams in it.
bool streamsShareAFile() {
  struct stat output;
  struct stat error;
  return fstat(STDOUT_FILENO, &output) == 0 && fstat(STDERR_FILENO, &error) == 0 && output.st_dev == error.st_dev &&
         output.st_ino == error.st_ino;
}

void closeIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void closeHeldFiles(MemberChannels& held) {
  if (held.heldError == held.heldOutput) held.heldError = -1;
  closeIfOpen(held.heldOutput);
  closeIfOpen(held.heldError);
  closeIfOpen(held.heldLog);
}

// One target of the run, from its start until it is delivered or discarded.
struct Member {
  pid_t pid = -1;
  int control = -1;  // the run's end of the socket pair
  MemberChannels held;
  bool ended = false;
  int status = 0;
  bool toldFront = false;
  // What the member said: its work directory, whether it waits at the gate
  // before delivery, whether it writes to kiln's streams itself.
  std::string workDir;
  bool atGate = false;
  bool live = false;
  bool saidAll = false;  // its end of the socket is closed
  std::string pending;   // a message not yet complete

  bool running() const { return pid > 0 && !ended; }
  // Running and not waiting for its turn: it counts against the width.
  bool building() const { return running() && !atGate; }

  void closeAll() {
    closeHeldFiles(held);
    closeIfOpen(control);
  }

  // Reads what the member has said so far, without waiting.
  void readMessages() {
    std::array<char, 4096> block;
    ssize_t n = 0;
    while (!saidAll && (n = recv(control, block.data(), block.size(), MSG_DONTWAIT)) > 0) {
      pending.append(block.data(), static_cast<std::size_t>(n));
    }
    if (n == 0 && !saidAll) saidAll = true;
    std::size_t at = 0;
    while (at < pending.size()) {
      const char kind = pending[at];
      if (kind == kLiveMessage || kind == kGateMessage) {
        (kind == kLiveMessage ? live : atGate) = true;
        ++at;
        continue;
      }
      const std::size_t end = pending.find('\n', at);
      if (end == std::string::npos) break;
      if (kind == kWorkDirMessage) workDir = pending.substr(at + 1, end - at - 1);
      at = end + 1;
    }
    pending.erase(0, at);
  }
};

class ParallelRun {
 public:
  ParallelRun(const std::string& inputDir, const std::string& outputDir, int width)
      : inputDir_(inputDir),
        outputDir_(outputDir),
        width_(static_cast<std::size_t>(width)),
        waited_(waitedSignals()),
        shared_(streamsShareAFile()) {
    sigprocmask(SIG_BLOCK, &waited_, &savedMask_);
    signals_.reset(signalfd(-1, &waited_, SFD_CLOEXEC | SFD_NONBLOCK));
  }
  ParallelRun(const ParallelRun&) = delete;
  ParallelRun& operator=(const ParallelRun&) = delete;
  ~ParallelRun() { sigprocmask(SIG_SETMASK, &savedMask_, nullptr); }

  void run() {
    for (;;) {
      startMembers();
      Member& front = members_[front_];
      if (front.ended) {
        if (interrupt_ != 0 || front.status != 0) end();
        front.readMessages();
        if (!front.live) replayFront(front);
        front.closeAll();
        if (++front_ == kTargetCount) return;
        continue;
      }
      if (!front.toldFront) {
        front.toldFront = true;
        send(front.control, &kFrontMessage, 1, MSG_NOSIGNAL);
      }
      awaitEvent();
    }
  }

 private:
  // Keeps up to `width` members building, from the front on; one that
  // waits for its turn to deliver has finished building. A member that
  // cannot hold its output (no room for unnamed files in the work root) or
  // cannot be started waits until it is in front, where it needs neither.
  void startMembers() {
    while (next_ < kTargetCount && building() < width_) {
      if (!start(next_)) return;
      ++next_;
    }
  }

  std::size_t building() const {
    std::size_t count = 0;
    for (std::size_t i = front_; i < next_; ++i) count += members_[i].building() ? 1 : 0;
    return count;
  }

  bool start(std::size_t index) {
    Member& member = members_[index];
    const bool inFront = index == front_;
    if (!inFront && !openHeldFiles(member.held)) return false;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
      if (inFront) fatalStart(index);
      closeHeldFiles(member.held);
      return false;
    }
    member.control = ends[0];
    member.held.control = ends[1];
    member.held.oneFile = shared_;
    std::fflush(stderr);
    flushStandardOutput();
    const pid_t pid = fork();
    if (pid == 0) becomeMember(index);
    closeIfOpen(member.held.control);
    if (pid < 0) {
      if (inFront) fatalStart(index);
      member.closeAll();
      return false;
    }
    // Also here, so that the group exists before the run signals it.
    setpgid(pid, pid);
    member.pid = pid;
    member.toldFront = inFront;
    return true;
  }

  // In the work root, or where kiln works by default when the work root is
  // not there yet (a --work-root that the first target creates).
  bool openHeldFiles(MemberChannels& held) const {
    return openHeldFilesIn(settings().workRoot, held) || openHeldFilesIn(kDefaultWorkRoot, held);
  }

  bool openHeldFilesIn(const std::string& directory, MemberChannels& held) const {
    const bool logOpen = settings().logFile != nullptr;
    held.heldOutput = openUnnamedFile(directory);
    held.heldError = shared_ ? held.heldOutput : openUnnamedFile(directory);
    if (logOpen) held.heldLog = openUnnamedFile(directory);
    const bool complete = held.heldOutput >= 0 && held.heldError >= 0 && (!logOpen || held.heldLog >= 0);
    if (!complete) closeHeldFiles(held);
    return complete;
  }

  [[noreturn]] void fatalStart(std::size_t index) const {
    const std::string reason = std::strerror(errno);
    fatal(kStartFailureMessage, kTargetCatalogue[index].name, reason.c_str());
  }

  // In the new process: a process group of its own, so that the terminal's
  // signals reach the run alone, which passes them to the member in front;
  // none of the run's descriptors of other members; kiln's signal mask.
  [[noreturn]] void becomeMember(std::size_t index) {
    setpgid(0, 0);
    for (Member& other : members_) {
      if (&other != &members_[index]) other.closeAll();
    }
    // The member must see the end of the socket when the run is gone.
    closeIfOpen(members_[index].control);
    sigprocmask(SIG_SETMASK, &savedMask_, nullptr);
    runMember(members_[index].held, index, inputDir_, outputDir_);
  }

  // Waits for a signal or for a member to say something.
  void awaitEvent() {
    std::array<pollfd, kTargetCount + 1> fds{};
    fds[0] = {signals_.get(), POLLIN, 0};
    for (std::size_t i = 0; i < kTargetCount; ++i) {
      const Member& member = members_[i];
      fds[i + 1] = {member.running() && !member.saidAll ? member.control : -1, POLLIN, 0};
    }
    if (poll(fds.data(), fds.size(), -1) < 0) return;
    for (std::size_t i = 0; i < kTargetCount; ++i) {
      if (fds[i + 1].revents != 0) members_[i].readMessages();
    }
    signalfd_siginfo info;
    while (read(signals_.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      const int signal = static_cast<int>(info.ssi_signo);
      if (signal == SIGCHLD) {
        reapMembers();
      } else {
        interrupt(signal);
      }
    }
  }

  void reapMembers() {
    for (Member& member : members_) {
      if (member.running() && waitpid(member.pid, &member.status, WNOHANG) == member.pid) member.ended = true;
    }
  }

  // An interrupt is for the build in front, as it is for kiln alone: the
  // member takes it as kiln takes it while make runs. The others stop.
  void interrupt(int signal) {
    if (interrupt_ == 0) interrupt_ = signal;
    Member& front = members_[front_];
    if (front.running()) kill(front.pid, signal);
    stopBehind();
  }

  void stopBehind() {
    for (std::size_t i = front_ + 1; i < next_; ++i) {
      if (members_[i].running()) shutdown(members_[i].control, SHUT_WR);
    }
  }

  // The member in front has failed, or an interrupt came: the run ends as
  // that member ended (or by the interrupt), once everything behind it is
  // stopped and gone. A member that failed while behind wrote only into its
  // held files, which now come out.
  [[noreturn]] void end() {
    Member& front = members_[front_];
    front.readMessages();
    if (!front.live) replayFront(front);
    stopBehind();
    while (anyRunning()) awaitEvent();
    for (std::size_t i = front_ + 1; i < next_; ++i) discard(members_[i]);
    if (interrupt_ != 0) endBySignal(interrupt_);
    endAs(front.status);
  }

  void replayFront(const Member& front) const {
    if (front.held.heldOutput < 0) return;
    replayHeld(front.held.heldOutput, STDOUT_FILENO);
    if (front.held.heldError != front.held.heldOutput) replayHeld(front.held.heldError, STDERR_FILENO);
    if (front.held.heldLog >= 0 && settings().logFile != nullptr) {
      replayHeld(front.held.heldLog, fileno(settings().logFile));
    }
  }

  // A member behind the failure leaves nothing: a stopped one has removed
  // its work directory itself; one that had failed on its own kept it.
  static void discard(Member& member) {
    member.readMessages();
    const bool stopped = WIFEXITED(member.status) && WEXITSTATUS(member.status) == kStoppedStatus;
    if (!stopped && !member.workDir.empty()) removeTree(member.workDir);
    member.closeAll();
  }

  bool anyRunning() const {
    for (const Member& member : members_) {
      if (member.running()) return true;
    }
    return false;
  }

  const std::string inputDir_;
  const std::string outputDir_;
  const std::size_t width_;
  const sigset_t waited_;
  sigset_t savedMask_;
  const bool shared_;
  Descriptor signals_;
  std::array<Member, kTargetCount> members_;
  std::size_t front_ = 0;
  std::size_t next_ = 0;
  int interrupt_ = 0;
};

}  // namespace

void buildAllInParallel(const std::string& inputDir, const std::string& outputDir, int width) {
  ParallelRun run(inputDir, outputDir, width);
  run.run();
}
