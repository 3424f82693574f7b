#pragma once

#include <signal.h>

#include <string>

// The signals that end a run at any step: the keyboard's interrupt and quit,
// and the termination and hang-up sent to end a program.
inline constexpr int kInterruptSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// True for a signal of kInterruptSignals.
bool isInterruptSignal(int signal);

// From now on, each of kInterruptSignals that was not ignored when kiln
// started removes the temporary files held at that moment (TemporaryFileName),
// writes the interrupt report to the log (when open) and to standard error,
// and ends the process by the same signal. Lines still buffered for standard
// output are not written. Called once, first thing. The work directory is
// left as after any failure.
void handleInterrupts();

// The report of an interrupt by `signal`, as handleInterrupts writes it.
std::string interruptReport(int signal);

// Holds kInterruptSignals back for its lifetime; one that arrives meanwhile
// acts when the object goes. Making a temporary file and holding its name, or
// removing or renaming the file and letting the name go, are thereby one
// step for an interrupt.
class HeldInterrupts {
 public:
  HeldInterrupts();
  HeldInterrupts(const HeldInterrupts&) = delete;
  HeldInterrupts& operator=(const HeldInterrupts&) = delete;
  ~HeldInterrupts();

 private:
  sigset_t saved_;
};

// The name of a temporary file of kiln's outside the work directory (the
// probe's file, a copy on its way into place), which an interrupt removes
// while the object holds it. An interrupt removes a few dozen at most (more
// at once are held by their objects only).
class TemporaryFileName {
 public:
  TemporaryFileName() = default;
  TemporaryFileName(const TemporaryFileName&) = delete;
  TemporaryFileName& operator=(const TemporaryFileName&) = delete;
  ~TemporaryFileName() { release(); }

  // Holds `path` (with interrupts held back since the file was made).
  void hold(const std::string& path);
  // Lets the name go (with interrupts held back since the file was removed
  // or renamed); nothing when none is held.
  void release();
  const std::string& path() const { return path_; }
  bool held() const { return !path_.empty(); }

 private:
  std::string path_;
  int slot_ = -1;
};
