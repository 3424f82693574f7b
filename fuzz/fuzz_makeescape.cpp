// makeLiteralValue and makeLiteralArgument: the real GNU make reads the
// escaped text back as exactly the original bytes, both as the value of a
// `NAME := ...` line of a makefile (as in kiln.mk) and as a NAME=... command
// line assignment (as KILN_MK=).
//
// Input: the text. Texts with a newline or a NUL byte, which make cannot
// hold and kiln refuses before make runs, are skipped. The command-line
// assignment gets the text after a '/': kiln passes make only the absolute
// path of kiln.mk there, and make drops the blanks that begin a command-line
// value, which makeLiteralArgument does not guard against.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "build/pipeline.h"
#include "check.h"

using fuzzing::require;

namespace {

// The makefile prints both variables between brackets, so that blanks at
// either end show, and has one target that does nothing.
constexpr char kValueLineStart[] = "VALUE := ";
constexpr char kMakefileEnd[] = "\n$(info [$(VALUE)])\n$(info [$(ARGUMENT)])\nall: ;@:\n";
constexpr char kArgumentPrefix[] = "ARGUMENT=";

struct Scratch {
  std::string directory;
  std::string makefile;
};

void removeScratch();

const Scratch& scratch() {
  static const Scratch made = [] {
    std::string pattern = fuzzing::temporaryPattern("kiln-fuzz-make-XXXXXX");
    require(mkdtemp(pattern.data()) != nullptr, "a scratch directory can be made", pattern);
    return Scratch{pattern, pattern + "/Makefile"};
  }();
  // Registered once the object is complete, so that it runs before the
  // object is destroyed at exit.
  static const bool removedAtExit = std::atexit(removeScratch) == 0;
  (void)removedAtExit;
  return made;
}

void removeScratch() {
  unlink(scratch().makefile.c_str());
  rmdir(scratch().directory.c_str());
}

void writeMakefile(const std::string& text) {
  const int fd = open(scratch().makefile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  require(fd >= 0, "the scratch makefile can be written", scratch().makefile);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    require(n > 0, "the scratch makefile can be written", scratch().makefile);
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string make = fuzzing::systemProgram("make");
  const std::string text = fuzzing::inputText(data, size);
  if (text.find_first_of(std::string("\n\0", 2)) != std::string::npos) return 0;
  const std::string path = "/" + text;
  writeMakefile(kValueLineStart + makeLiteralValue(text) + kMakefileEnd);
  const fuzzing::ProgramOutput printed =
      fuzzing::runProgram(make, {"make", "-s", "-r", "-R", "--no-print-directory", "-f", scratch().makefile,
                                 kArgumentPrefix + makeLiteralArgument(path)});
  require(WIFEXITED(printed.waitStatus) && WEXITSTATUS(printed.waitStatus) == 0, "make reads the escaped text", text);
  const std::string valueLine = "[" + text + "]\n";
  const std::string argumentLine = "[" + path + "]\n";
  const bool endsInArgument =
      printed.out.size() >= argumentLine.size() &&
      printed.out.compare(printed.out.size() - argumentLine.size(), std::string::npos, argumentLine) == 0;
  require(endsInArgument, "make reads a command-line assignment of a path back as the original bytes", path);
  require(printed.out == valueLine + argumentLine, "make reads a makefile value back as the original bytes", text);
  return 0;
}
