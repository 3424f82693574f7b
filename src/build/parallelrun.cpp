#include <signal.h>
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
  // What the member said, read once it has ended.
  std::string workDir;
  bool live = false;

  bool running() const { return pid > 0 && !ended; }

  void closeAll() {
    closeHeldFiles(held);
    closeIfOpen(control);
  }

  // Reads the member's messages: its work directory, and whether it wrote
  // to kiln's streams itself.
  void readMessages() {
    std::string text;
    std::array<char, 4096> block;
    for (ssize_t n; (n = recv(control, block.data(), block.size(), MSG_DONTWAIT)) > 0;) {
      text.append(block.data(), static_cast<std::size_t>(n));
    }
    for (std::size_t at = 0; at < text.size();) {
      if (text[at] == kLiveMessage) {
        live = true;
        ++at;
        continue;
      }
      const std::size_t end = text.find('\n', at);
      if (text[at] == kWorkDirMessage && end != std::string::npos) workDir = text.substr(at + 1, end - at - 1);
      at = end == std::string::npos ? text.size() : end + 1;
    }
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
  // Keeps up to `width` members started from the front on. A member that
  // cannot hold its output (no room for unnamed files in the work root) or
  // cannot be started waits until it is in front, where it needs neither.
  void startMembers() {
    while (next_ < kTargetCount && next_ - front_ < width_) {
      if (!start(next_)) return;
      ++next_;
    }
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

  void awaitEvent() {
    const int signal = sigwaitinfo(&waited_, nullptr);
    if (signal == SIGCHLD) {
      reapMembers();
    } else if (signal > 0) {
      interrupt(signal);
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
