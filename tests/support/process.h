#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;  // with a line of the harness's own when the run was cut off
};

// How long a run may take before it is killed and reported: a real build of
// the whole kit, and a kiln whose make is a fake one.
inline constexpr std::chrono::seconds kRunBound{120};
inline constexpr std::chrono::seconds kFakeBuildBound{10};

using Environment = std::map<std::string, std::string>;

// Runs `program` with exactly `args` as argv[1..] and exactly `env` as its
// environment, in `cwd`, feeding `input` on standard input. A run still going
// after `bound` is killed, and its err says so.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args, const Environment& env,
                     const std::string& cwd, const std::string& input = "", std::chrono::seconds bound = kRunBound);

// Runs `program` with a full argv of our own (argv[0] included); an empty
// argv runs it with no arguments at all.
RunResult runWithArgv(const std::string& program, const std::vector<std::string>& argv, const Environment& env,
                      const std::string& cwd, const std::string& input = "", std::chrono::seconds bound = kRunBound);

// The kiln binary under test.
std::string kilnPath();

// Runs build/kiln; argv[0] is the binary's path.
RunResult runKiln(const std::vector<std::string>& args, const Environment& env, const std::string& cwd,
                  std::chrono::seconds bound = kRunBound);

}  // namespace testing_support
