// quotePath: the quoted word, read by the real /bin/sh that runs the build
// command, gives back exactly the bytes of the path.
//
// Input: the path. A path holding a NUL byte cannot reach the shell and is
// skipped.

#include <sys/wait.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "build/pipeline.h"
#include "check.h"

using fuzzing::require;

namespace {

// One argument of execve can hold at most 32 pages.
constexpr std::size_t kLongestShellWord = 100000;

// Reads a word made of single-quoted stretches and backslash-escaped
// characters, the only forms quotePath writes; false for anything else.
bool readQuotedWord(const std::string& word, std::string& text) {
  bool quoted = false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    if (quoted) {
      if (c == kPathQuote) {
        quoted = false;
      } else {
        text += c;
      }
    } else if (c == kPathQuote) {
      quoted = true;
    } else if (c == '\\' && i + 1 < word.size()) {
      text += word[++i];
    } else {
      return false;
    }
  }
  return !quoted;
}

void checkThroughShell(const std::string& path, const std::string& quoted) {
  static const std::string shell = "/bin/sh";
  const fuzzing::ProgramOutput printed = fuzzing::runProgram(shell, {"sh", "-c", "printf %s " + quoted});
  require(WIFEXITED(printed.waitStatus) && WEXITSTATUS(printed.waitStatus) == 0, "the shell runs the quoted word",
          path);
  require(printed.out == path, "the shell reads the quoted path as the path's own bytes", path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzzing::inputText(data, size);
  if (path.find('\0') != std::string::npos) return 0;
  const std::string quoted = quotePath(path);
  require(quoted.size() >= 2 && quoted.front() == kPathQuote && quoted.back() == kPathQuote,
          "the quoted path begins and ends with a quote", path);
  std::string read;
  require(readQuotedWord(quoted, read) && read == path, "the quoted word reads back as the path", path);
  if (quoted.size() <= kLongestShellWord) checkThroughShell(path, quoted);
  return 0;
}
