#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "process/child.h"
#include "support/process.h"

namespace testing_support {

// kiln started as the leader of a process group of its own, as a shell
// with job control starts a command, so that a test can signal the whole
// group as the terminal does, or kiln alone. Its standard output and
// standard error go to files, or both into one pipe (`2>&1 | cat`). The test
// process adopts whatever the build leaves behind (it is a child
// subreaper), and the destructor kills and reaps what is left of the group.
class DetachedKiln {
 public:
  // Both streams into one pipe when errPath is empty.
  DetachedKiln(const std::vector<std::string>& args, const Environment& env, const std::string& cwd,
               const std::string& outPath, const std::string& errPath);
  DetachedKiln(const DetachedKiln&) = delete;
  DetachedKiln& operator=(const DetachedKiln&) = delete;
  ~DetachedKiln();

  pid_t pid() const { return pid_; }
  // Blocks until a writer opens the fifo at `path` and writes to it (true),
  // or until kiln ends first (false).
  bool awaitFifo(const std::string& path) const;
  // Waits for kiln and returns its raw wait status.
  int wait();
  // What came through the pipe (both streams), read to its end.
  std::string combinedOutput();
  // True when no process of kiln's group is left, zombies included.
  bool groupIsGone() const;

 private:
  child_process::Command command_;
  child_process::Child child_;
  pid_t pid_;
  bool reaped_ = false;
};

// Makes a fifo at `path`.
void makeFifo(const std::string& path);

}  // namespace testing_support
