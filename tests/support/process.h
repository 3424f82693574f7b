#pragma once

#include <map>
#include <string>
#include <vector>

namespace testing_support {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

using Environment = std::map<std::string, std::string>;

// Runs `program` with exactly `args` as argv[1..] and exactly `env` as its
// environment, in `cwd`, feeding `input` on standard input.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args, const Environment& env,
                     const std::string& cwd, const std::string& input = "");

// Runs `program` with a full argv of our own (argv[0] included); an empty
// argv runs it with no arguments at all.
RunResult runWithArgv(const std::string& program, const std::vector<std::string>& argv, const Environment& env,
                      const std::string& cwd, const std::string& input = "");

// The kiln binary under test.
std::string kilnPath();

// Runs build/kiln; argv[0] is the binary's path.
RunResult runKiln(const std::vector<std::string>& args, const Environment& env, const std::string& cwd);

}  // namespace testing_support
