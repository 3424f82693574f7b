#pragma once

// Running the measured commands: one at a time, timed from its spawn to its
// reaped exit; under a tracer, for the memory of the process itself; and in
// pairs, the peer then kiln, each on a fixture of its own.

#include <functional>
#include <string>
#include <vector>

struct Outcome {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of the process and its reaped children
  long maxRssKiB = 0;     // of the process, or of a reaped descendant when larger
};

struct Command {
  Command(std::vector<std::string> words, std::string directory = "", std::string output = "/dev/null")
      : argv(std::move(words)), cwd(std::move(directory)), stdoutPath(std::move(output)) {}
  std::vector<std::string> argv;  // argv[0] is the path of the program, not looked up on PATH
  std::string cwd;                // empty: the harness's own
  std::string stdoutPath;
};

// Runs commands with one environment, their standard input from /dev/null
// and their standard error into one file, kept for the report of a failure.
class Runner {
 public:
  Runner(std::vector<std::string> environment, std::string errorPath)
      : environment_(std::move(environment)), errorPath_(std::move(errorPath)) {}

  // Spawns the command, waits for it and returns its wall time, CPU time and
  // peak resident set; a failing command ends the benchmark with its stderr.
  Outcome run(const Command& command) const;

 private:
  std::vector<std::string> environment_;
  std::string errorPath_;
};

// The high-water mark of the resident set of the command's own process
// (VmHWM), read when the process is about to exit: a tracer stops it at its
// exit event, so neither the spawning parent nor its children are counted.
// Its standard error goes to /dev/null; a failure ends the benchmark.
long ownPeakRssKiB(const Command& command, const std::vector<std::string>& environment);

// The first executable of that name in the directories of PATH; ends the
// benchmark when there is none.
std::string findProgram(const std::string& name);

// One side of a pair: what it does around its timed run.
struct Side {
  std::function<Command(int round)> prepare;  // builds the fixture, untimed
  std::function<void(int round)> finish;      // checks and clears, untimed
};

struct Pairs {
  std::vector<Outcome> peer;
  std::vector<Outcome> kiln;
};

// Runs the peer, then kiln, round after round. Round 0 is the warm-up and is
// not kept; rounds 1..counted are.
Pairs alternate(const Runner& runner, int counted, const Side& peer, const Side& kiln);
