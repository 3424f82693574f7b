#include "support/process.h"

#include <sys/wait.h>

#include "process/child.h"

namespace testing_support {

RunResult runWithArgv(const std::string& program, const std::vector<std::string>& argv, const Environment& env,
                      const std::string& cwd, const std::string& input) {
  child_process::Command command;
  command.program = program;
  command.argv = argv;
  for (const auto& [name, value] : env) command.environment.push_back(name + "=" + value);
  command.directory = cwd;
  command.input = input;
  const child_process::Result ran = child_process::run(command);
  const int status = ran.waitStatus;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ran.out, ran.err};
}

RunResult runProgram(const std::string& program, const std::vector<std::string>& args, const Environment& env,
                     const std::string& cwd, const std::string& input) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  return runWithArgv(program, argv, env, cwd, input);
}

std::string kilnPath() { return KILN_BINARY; }

RunResult runKiln(const std::vector<std::string>& args, const Environment& env, const std::string& cwd) {
  return runProgram(kilnPath(), args, env, cwd);
}

}  // namespace testing_support
