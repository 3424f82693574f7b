/*
 * Runs a program for a test and turns its raw wait status into a single number, as a shell does.
 * runKiln goes through runProgram, which puts the program in front as argv[0], to runWithArgv,
 * where the child is started and its output collected.
 */
#include "support/process.h"

#include <sys/wait.h>

#include "process/child.h"

namespace testing_support {

RunResult runWithArgv(const std::string& program, const std::vector<std::string>& argv, const Environment& env,
                      const std::string& cwd, const std::string& input, std::chrono::seconds bound) {
  child_process::Command command;
  command.program = program;
  command.argv = argv;
  for (const auto& [name, value] : env) command.environment.push_back(name + "=" + value);
  command.directory = cwd;
  // Even an empty text counts as input: the child gets a pipe that closes at once, not /dev/null.
  command.input = input;
  // A bound of zero would mean no limit.
  command.timeout = bound;
  const child_process::Result ran = child_process::run(command);
  const int status = ran.waitStatus;
  // Exit status 3 stays 3; an end by signal 9 becomes 128 + 9 = 137.
  RunResult result{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ran.out, ran.err};
  if (ran.timedOut) {
    result.err +=
        "\n[test harness: " + program + " did not end within " + std::to_string(bound.count()) + " s and was killed]\n";
  }
  return result;
}

RunResult runProgram(const std::string& program, const std::vector<std::string>& args, const Environment& env,
                     const std::string& cwd, const std::string& input, std::chrono::seconds bound) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  return runWithArgv(program, argv, env, cwd, input, bound);
}

std::string kilnPath() { return KILN_BINARY; }

RunResult runKiln(const std::vector<std::string>& args, const Environment& env, const std::string& cwd,
                  std::chrono::seconds bound) {
  return runProgram(kilnPath(), args, env, cwd, "", bound);
}

}  // namespace testing_support
