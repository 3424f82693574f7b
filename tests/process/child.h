#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// Starting a child process, for the tests, the fuzz checks and the bench:
// exactly this argv, this environment and this directory, standard input
// from a text or /dev/null, and standard output and error captured or into
// files. Never part of kiln itself.
namespace child_process {

struct Command {
  // argv[0] included; an empty argv starts the program with no arguments at
  // all, not even argv[0].
  std::vector<std::string> argv;
  // The file run; empty: argv[0]. Never looked up on PATH.
  std::string program;
  // Exactly these NAME=value entries.
  std::vector<std::string> environment;
  // Empty: the caller's.
  std::string directory;
  // Written to a pipe that then closes; none: /dev/null.
  std::optional<std::string> input;
  // Empty: captured. Otherwise the file, created or emptied.
  std::string outPath;
  std::string errPath;
  // Standard error goes where standard output goes (one pipe, or one file).
  bool errorToOutput = false;
  // The child leads a new process group, as a shell with job control
  // starts a command.
  bool ownProcessGroup = false;
  // How long finish() waits for the child to end; zero: for as long as it
  // takes. A child still running then is killed (its group with it, when
  // it leads one).
  std::chrono::milliseconds timeout{0};
};

struct Result {
  int waitStatus = -1;  // raw: decode it with the W... macros
  std::string out;
  std::string err;
  rusage usage{};         // of the child and the descendants it reaped
  bool timedOut = false;  // killed when the timeout ran out
};

// The argv and environment as execve takes them, pointing into `command`,
// which must outlive them. Built before a fork, so that the child allocates
// nothing.
class ExecVectors {
 public:
  explicit ExecVectors(const Command& command);
  const char* program() const { return program_; }
  char* const* argv() const { return argv_.data(); }
  char* const* envp() const { return envp_.data(); }

 private:
  const char* program_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

// A started child. Throws std::runtime_error when it cannot be started.
// Going away closes what it holds of the child's streams; it neither kills
// nor waits for the child.
class Child {
 public:
  explicit Child(const Command& command);
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  pid_t pid() const { return pid_; }
  // Feeds the input, reads what is captured to its end, then waits.
  Result finish();
  // Reads the captured standard output to its end; for a child whose other
  // streams do not need reading meanwhile.
  std::string readOutput();
  // Waits for the child and returns its raw wait status.
  int wait(rusage* usage = nullptr);
  // True when the child ended within `timeout` (it is not reaped), false
  // when it is still running then.
  bool endsWithin(std::chrono::milliseconds timeout) const;
  // Kills the child, and its group when it leads one.
  void kill() const;

 private:
  pid_t pid_ = -1;
  int inFd_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  std::string input_;
  std::chrono::milliseconds timeout_;
  bool ownGroup_;
};

// Child(command).finish().
Result run(const Command& command);

}  // namespace child_process
