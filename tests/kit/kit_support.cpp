/*
 * Lets tests compare directory trees and byte strings, and builds the kit once for a whole test
 * suite. A snapshot turns a tree into text through a recursive walk, so two states compare as
 * plain strings. The suite fixture keeps its temporary directory and the build's result in static
 * members. Suite setup fills both, each test's setup checks the result, and the paths tests ask
 * for are derived from that directory, so they are valid only between suite setup and teardown.
 */
#include "kit_support.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <sstream>
#include <stdexcept>
#include <vector>

#include "support/tempdir.h"

namespace kit_testing {
namespace {

long long nanoseconds(const timespec& time) {
  return static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_nsec;
}

// `relative` is empty only for the root itself, so entries read "src", then "src/cut.c", never
// with a leading slash. File contents are not read: a change shows through mode, size or time.
void snapshotInto(const std::string& root, const std::string& relative, std::ostringstream& out) {
  const std::string path = relative.empty() ? root : root + "/" + relative;
  for (const std::string& name : testing_support::entries(path)) {
    const std::string child = relative.empty() ? name : relative + "/" + name;
    const struct stat status = testing_support::statusOf(root + "/" + child);
    const char type = S_ISDIR(status.st_mode) ? 'd' : S_ISREG(status.st_mode) ? 'f' : 'o';
    // std::oct stays in force on the stream, so std::dec must follow the mode or the size and time
    // would print in octal too.
    out << child << ' ' << type << ' ' << std::oct << (status.st_mode & 07777) << std::dec << ' ' << status.st_size
        << ' ' << nanoseconds(status.st_mtim) << '\n';
    if (type == 'd') snapshotInto(root, child, out);
  }
}

// Shows up to 20 bytes before `at` and 40 from it on. The comparison keeps the unsigned
// subtraction from wrapping when `at` is small: 5 starts at 0, 50 at 30.
std::string excerpt(const std::string& text, std::size_t at) {
  const std::size_t start = at > 20 ? at - 20 : 0;
  std::ostringstream out;
  for (std::size_t i = start; i < text.size() && i < at + 40; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A backslash is escaped as well, as \134, so one in the excerpt always begins an octal code.
    if (c >= 32 && c < 127 && c != '\\') {
      out << c;
    } else {
      out << '\\' << std::oct << static_cast<int>(c) << std::dec;
    }
  }
  return out.str();
}

}  // namespace

std::string kitDirectory() { return std::string(KILN_SOURCE_DIR) + "/kit"; }

std::string kitInput() { return kitDirectory() + "/Kilnfile"; }

std::string treeSnapshot(const std::string& root) {
  std::ostringstream out;
  snapshotInto(root, "", out);
  return out.str();
}

void copyKit(const std::string& destination) {
  testing_support::makeDirectories(destination + "/src");
  testing_support::writeFile(destination + "/Kilnfile", testing_support::readFile(kitInput()));
  const std::string source = kitDirectory() + "/src";
  for (const std::string& name : testing_support::entries(source)) {
    if (S_ISREG(testing_support::statusOf(source + "/" + name).st_mode)) {
      testing_support::writeFile(destination + "/src/" + name, testing_support::readFile(source + "/" + name));
    }
  }
}

std::map<std::string, std::string> directoryFiles(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const std::string& name : testing_support::entries(directory)) {
    if (S_ISREG(testing_support::statusOf(directory + "/" + name).st_mode)) {
      files[name] = testing_support::readFile(directory + "/" + name);
    }
  }
  return files;
}

long long modificationTime(const std::string& path) { return nanoseconds(testing_support::statusOf(path).st_mtim); }

void setModificationTime(const std::string& path, long long time) {
  // Both access and modification time are set: 1500000000 becomes 1 s and 500000000 ns. `time`
  // must not be negative, since the remainder would be too.
  const timespec times[2] = {{time / 1000000000LL, time % 1000000000LL}, {time / 1000000000LL, time % 1000000000LL}};
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("cannot set the time of " + path);
}

std::string describeDifference(const std::string& expected, const std::string& actual) {
  // When one string is a prefix of the other, the difference lies at the shorter one's end: "ab"
  // and "abc" give 2.
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  std::ostringstream out;
  out << "sizes " << expected.size() << " and " << actual.size() << ", first difference at byte " << at
      << "\n  expected: ..." << excerpt(expected, at) << "\n  actual:   ..." << excerpt(actual, at);
  return out.str();
}

testing_support::Environment kilnEnvironment(const std::string& workRoot) {
  return {{"PATH", "/usr/bin:/bin"}, {"TMPDIR", workRoot}};
}

void BuiltKit::SetUpTestSuite() {
  // Must come first, because root() and outputDir() dereference this pointer.
  root_ = std::make_unique<testing_support::TempDir>();
  testing_support::makeDirectories(root() + "/work");
  testing_support::makeDirectories(outputDir());
  build_ = testing_support::runKiln({"--all", "--jobs", "4", "--input", kitInput(), "--output-dir", outputDir()},
                                    kilnEnvironment(root() + "/work"), root());
}

void BuiltKit::TearDownTestSuite() { root_.reset(); }

// A fatal failure here makes googletest skip the test's body.
void BuiltKit::SetUp() { ASSERT_EQ(build_.status, 0) << build_.out << build_.err; }

std::string BuiltKit::root() { return root_->path(); }

std::string BuiltKit::outputDir() { return root() + "/out"; }

std::string BuiltKit::program(const std::string& name) { return outputDir() + "/" + name; }

}  // namespace kit_testing
