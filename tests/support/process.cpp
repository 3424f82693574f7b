#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace testing_support {
namespace {

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

void drain(int outFd, int errFd, int inFd, const std::string& input, RunResult& result) {
  std::size_t written = 0;
  if (input.empty()) {
    close(inFd);
    inFd = -1;
  }
  char buffer[65536];
  while (outFd >= 0 || errFd >= 0 || inFd >= 0) {
    pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {inFd, POLLOUT, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (int i = 0; i < 2; ++i) {
      int& fd = i == 0 ? outFd : errFd;
      std::string& sink = i == 0 ? result.out : result.err;
      if (fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
          sink.append(buffer, static_cast<std::size_t>(n));
        } else {
          close(fd);
          fd = -1;
        }
      }
    }
    if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      // Non-blocking, so a program that fills its output before it has read
      // all its input cannot leave both sides waiting.
      const ssize_t n = write(inFd, input.data() + written, input.size() - written);
      if (n < 0 && errno == EAGAIN) continue;
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n <= 0 || written == input.size()) {
        close(inFd);
        inFd = -1;
      }
    }
  }
}

}  // namespace

RunResult runWithArgv(const std::string& program, const std::vector<std::string>& argv, const Environment& env,
                      const std::string& cwd, const std::string& input) {
  int out[2], err[2], in[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  std::vector<std::string> argvTexts = argv;
  std::vector<std::string> envTexts;
  for (const auto& [name, value] : env) envTexts.push_back(name + "=" + value);
  std::vector<char*> argvPointers = pointers(argvTexts);
  if (argv.empty()) argvPointers = {nullptr};
  std::vector<char*> envPointers = pointers(envTexts);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(program.c_str(), argvPointers.data(), envPointers.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  signal(SIGPIPE, SIG_IGN);
  RunResult result;
  drain(out[0], err[0], in[1], input, result);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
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
