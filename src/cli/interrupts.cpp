// What an interrupt does outside the run of make: a handler that removes
// kiln's temporary files, reports and ends the process by the signal. It
// uses system calls only, since it may run in the middle of anything.
#include "cli/interrupts.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>

#include "cli/settings.h"

namespace {

constexpr char kInterruptPrefix[] = "kiln: interrupted by ";
constexpr std::size_t kHeldNames = 64;

// The names an interrupt removes: set and cleared by TemporaryFileName with
// interrupts held back, read by the handler. Atomic, so that the handler never
// reads half of one.
std::atomic<const char*> heldNames[kHeldNames];

const char* signalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGQUIT:
      return "SIGQUIT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

sigset_t interruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kInterruptSignals) sigaddset(&set, signal);
  return set;
}

void writeAll(int fd, const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, text, size);
    if (written <= 0) return;
    text += written;
    size -= static_cast<std::size_t>(written);
  }
}

void onInterrupt(int signal) {
  for (std::atomic<const char*>& name : heldNames) {
    if (const char* path = name.load()) unlink(path);
  }
  // The report, put together without the C library's formatting.
  char line[64];
  std::size_t size = 0;
  for (const char* part : {kInterruptPrefix, signalName(signal), "\n"}) {
    while (*part != '\0') line[size++] = *part++;
  }
  // Each log line is flushed as it is written, so the log's buffer holds
  // nothing that this line could overtake.
  if (std::FILE* log = settings().logFile) writeAll(fileno(log), line, size);
  writeAll(STDERR_FILENO, line, size);
  struct sigaction byDefault = {};
  byDefault.sa_handler = SIG_DFL;
  sigaction(signal, &byDefault, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(1);  // only when the signal could not end the process
}

}  // namespace

bool isInterruptSignal(int signal) {
  for (const int interrupt : kInterruptSignals) {
    if (signal == interrupt) return true;
  }
  return false;
}

void handleInterrupts() {
  struct sigaction action = {};
  action.sa_handler = onInterrupt;
  // A second interrupt waits for the first to end the process.
  action.sa_mask = interruptSet();
  for (const int signal : kInterruptSignals) {
    struct sigaction current;
    // A signal ignored when kiln started (nohup, a background job) stays
    // ignored, for kiln and for make.
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

std::string interruptReport(int signal) { return std::string(kInterruptPrefix) + signalName(signal) + "\n"; }

HeldInterrupts::HeldInterrupts() {
  const sigset_t set = interruptSet();
  pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

HeldInterrupts::~HeldInterrupts() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

void TemporaryFileName::hold(const std::string& path) {
  release();
  path_ = path;
  for (std::size_t i = 0; i < kHeldNames; ++i) {
    const char* free = nullptr;
    if (heldNames[i].compare_exchange_strong(free, path_.c_str())) {
      slot_ = static_cast<int>(i);
      return;
    }
  }
}

void TemporaryFileName::release() {
  if (slot_ >= 0) heldNames[slot_].store(nullptr);
  slot_ = -1;
  path_.clear();
}
