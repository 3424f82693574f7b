#include "check.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzzing {

namespace {

constexpr char kPropertyFailedFormat[] = "\nproperty broken: %s\n  with: \"%s\"\n";
constexpr char kSpawnFailedFormat[] = "cannot run %s: %s\n";
constexpr const char* kProgramDirectories[] = {"/usr/local/bin", "/usr/bin", "/bin"};
constexpr const char* kProgramEnvironment[] = {"PATH=/usr/local/bin:/usr/bin:/bin", "LC_ALL=C", nullptr};

[[noreturn]] void cannotRun(const std::string& program, int error) {
  std::fprintf(stderr, kSpawnFailedFormat, program.c_str(), std::strerror(error));
  std::abort();
}

std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return text;
    }
  }
}

}  // namespace

void propertyFailed(const char* property, const std::string& detail) {
  std::fprintf(stderr, kPropertyFailedFormat, property, escaped(detail).c_str());
  std::abort();
}

void require(bool holds, const char* property, const std::string& detail) {
  if (!holds) propertyFailed(property, detail);
}

std::string escaped(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      text += '\\';
      text += c;
    } else if (byte >= 0x20 && byte < 0x7f) {
      text += c;
    } else {
      char code[5];
      std::snprintf(code, sizeof code, "\\%03o", byte);
      text += code;
    }
  }
  return text;
}

std::string inputText(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

std::vector<std::string> splitAtNul(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\0', start);
    if (end == std::string::npos) {
      words.push_back(text.substr(start));
      return words;
    }
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

ProgramOutput runProgram(const std::string& program, const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
  args.push_back(nullptr);
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) cannotRun(program, errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, args.data(),
                                const_cast<char* const*>(kProgramEnvironment));
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (error != 0) cannotRun(program, error);
  ProgramOutput result;
  result.out = readAll(pipeEnds[0]);
  close(pipeEnds[0]);
  while (waitpid(child, &result.waitStatus, 0) < 0) {
    if (errno != EINTR) cannotRun(program, errno);
  }
  return result;
}

std::string temporaryPattern(const std::string& name) {
  const char* directory = std::getenv("TMPDIR");
  return std::string(directory != nullptr && directory[0] != '\0' ? directory : "/tmp") + "/" + name;
}

std::string systemProgram(const std::string& name) {
  for (const char* directory : kProgramDirectories) {
    std::string path = std::string(directory) + "/" + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  cannotRun(name, ENOENT);
}

}  // namespace fuzzing
