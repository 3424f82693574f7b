// The option scanner and settings resolution, as one run of kiln starts:
// every scan ends the process with status 0 or 1 or returns a consistent
// settings record, and never crashes.
//
// Input: the low three bits of the first byte say which of KILN_KIT_PATH,
// KILN_PATH and TMPDIR are set. The rest is cut into words at NUL bytes;
// each variable that is set takes the next word as its value, the remaining
// words are argv (argv[0] first; an empty input gives an empty argv).
//
// Both functions end the process on errors and in the early modes, so each
// input runs in a forked child. The child's exit() is intercepted (the
// binary is linked with --wrap=exit) to check who ends it with which status
// and to hand the child's coverage counters back to libFuzzer in the parent,
// which would otherwise learn nothing from the child.

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "catalogue/catalogue.h"
#include "check.h"
#include "cli/options.h"
#include "cli/resolve.h"
#include "cli/settings.h"
#include "coverage.h"
#include "fs/paths.h"
#include "fs/workdir.h"

using fuzzing::require;

// The C library's exit(), under the name the linker gives it with --wrap.
extern "C" [[noreturn]] void __real_exit(int status);  // NOLINT(bugprone-reserved-identifier)

namespace {

constexpr const char* kEnvironmentNames[] = {kInputSearchEnvVar, kInputSearchEnvVarFallback, kWorkRootEnvVar};

// Where the child is, for the exit() it may call.
enum class Stage { parent, parsing, resolving, checking };

// A fixture directory for the child to start in: a kit (kit/Kilnfile), a
// directory named Kilnfile (dirkit/Kilnfile/), nothing else.
struct Fixture {
  std::string root;
  std::string kitDir;
  std::string kitFile;
  std::string dirKit;
  std::string dirKitFile;
};

// The child's standard error, shown when the child fails; the shared page
// the child copies its coverage counters into.
struct Channel {
  int errorFile = -1;
  std::uint8_t* counters = nullptr;
  std::size_t counterCount = 0;
};

Stage stage = Stage::parent;
const Channel* channel = nullptr;

void removeFixture();

const Fixture& fixture() {
  static const Fixture made = [] {
    std::string pattern = fuzzing::temporaryPattern("kiln-fuzz-options-XXXXXX");
    require(mkdtemp(pattern.data()) != nullptr, "a fixture directory can be made", pattern);
    Fixture f{pattern, pattern + "/kit", "", pattern + "/dirkit", ""};
    f.kitFile = f.kitDir + "/" + kInputFileName;
    f.dirKitFile = f.dirKit + "/" + kInputFileName;
    const bool made = mkdir(f.kitDir.c_str(), 0755) == 0 && mkdir(f.dirKit.c_str(), 0755) == 0 &&
                      mkdir(f.dirKitFile.c_str(), 0755) == 0;
    const int fd = open(f.kitFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    require(made && fd >= 0, "the fixture can be made", f.root);
    close(fd);
    return f;
  }();
  // Registered once the object is complete, so that it runs before the
  // object is destroyed at exit.
  static const bool removedAtExit = std::atexit(removeFixture) == 0;
  (void)removedAtExit;
  return made;
}

void removeFixture() {
  const Fixture& f = fixture();
  unlink(f.kitFile.c_str());
  rmdir(f.dirKitFile.c_str());
  rmdir(f.dirKit.c_str());
  rmdir(f.kitDir.c_str());
  rmdir(f.root.c_str());
}

const Channel& makeChannel() {
  static const Channel made = [] {
    Channel c;
    c.errorFile = memfd_create("child-stderr", MFD_CLOEXEC);
    c.counterCount = fuzzing::coverageCounterCount();
    void* page = mmap(nullptr, c.counterCount + 1, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    require(c.errorFile >= 0 && page != MAP_FAILED, "the channel to the child can be made", "");
    c.counters = static_cast<std::uint8_t*>(page);
    return c;
  }();
  return made;
}

// In the child a crash or a broken property must end the process by its
// signal, not through libFuzzer's handlers, which would exit with a status
// the parent could take for one of kiln's.
[[noreturn]] void dieBySignal() {
  std::signal(SIGABRT, SIG_DFL);
  std::abort();
}

void becomeChild() {
  for (const int s : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE}) std::signal(s, SIG_DFL);
  __sanitizer_set_death_callback([] { dieBySignal(); });
  const int devNull = open("/dev/null", O_WRONLY);
  dup2(devNull, STDOUT_FILENO);
  close(devNull);
  dup2(channel->errorFile, STDERR_FILENO);
}

[[noreturn]] void leaveChild(int status) {
  if (channel->counterCount > 0) std::memcpy(channel->counters + 1, fuzzing::coverageCounters(), channel->counterCount);
  channel->counters[0] = 1;
  _exit(status);
}

// Every field that settings resolution leaves alone: all but the four paths
// and the flag of the installed kit.
auto untouchedByResolution(const Settings& s) {
  return std::tie(s.targetName, s.outputName, s.buildAll, s.configLineC, s.configItemA, s.configItemB, s.logFile,
                  s.logPath, s.workRootGiven, s.makeName, s.jobs, s.quiet, s.dryRun, s.verbose, s.keepWorkDir);
}

auto everyField(const Settings& s) {
  return std::tuple_cat(untouchedByResolution(s),
                        std::tie(s.inputPath, s.installedKit, s.workRoot, s.outputDir, s.configPath));
}

// Operands choose nothing: without a word that looks like an option, the
// scan leaves every setting as it was.
void checkOperandsOnly(const std::vector<std::string>& argv) {
  for (std::size_t i = 1; i < argv.size(); ++i) {
    if (argv[i].size() > 1 && argv[i][0] == '-') return;
  }
  const Settings initial;
  require(everyField(settings()) == everyField(initial), "operands leave the settings as they are", "");
}

// A path setting after resolution: empty stays empty, an absolute path stays
// as it is, "." becomes the current directory, any other relative path goes
// after the current directory and one '/'.
void checkMadeAbsolute(const std::string& given, const std::string& now, const char* field) {
  const std::string current = currentDirectory();
  bool holds = false;
  if (given.empty()) {
    holds = now.empty();
  } else if (given[0] == '/') {
    holds = now == given;
  } else if (given == ".") {
    holds = now == current;
  } else {
    holds = now == current + "/" + given;
  }
  require(holds, "a path setting is made absolute against the start directory", std::string(field) + ": " + now);
}

bool opensForReading(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

void checkInputPath(const Settings& before, const Settings& after) {
  if (!before.inputPath.empty()) {
    checkMadeAbsolute(before.inputPath, after.inputPath, "inputPath");
    return;
  }
  const std::string suffix = std::string("/") + kInputFileName;
  const bool named = after.inputPath.size() >= suffix.size() &&
                     after.inputPath.compare(after.inputPath.size() - suffix.size(), suffix.size(), suffix) == 0;
  require(named, "a found input file is named Kilnfile", after.inputPath);
  require(after.inputPath[0] == '/', "a found input file is made absolute", after.inputPath);
  require(opensForReading(after.inputPath), "a found input file opens for reading", after.inputPath);
}

void checkWorkRoot(const Settings& before, const Settings& after) {
  if (!before.workRoot.empty()) {
    checkMadeAbsolute(before.workRoot, after.workRoot, "workRoot");
    return;
  }
  const char* fromEnvironment = std::getenv("TMPDIR");
  const std::string expected = fromEnvironment != nullptr ? fromEnvironment : kDefaultWorkRoot;
  require(after.workRoot == expected, "the default work root is $TMPDIR as it stands, else /tmp", after.workRoot);
}

void checkResolved(const Settings& before) {
  const Settings& after = settings();
  require(untouchedByResolution(after) == untouchedByResolution(before),
          "resolution writes only inputPath, installedKit, workRoot, outputDir and configPath", "");
  require(!after.installedKit || before.inputPath.empty(), "only a searched input can be the installed kit", "");
  checkInputPath(before, after);
  checkWorkRoot(before, after);
  checkMadeAbsolute(before.outputDir, after.outputDir, "outputDir");
  checkMadeAbsolute(before.configPath, after.configPath, "configPath");
  require(after.buildAll || findTarget(after.targetName) != nullptr, "a single build names a catalogue target",
          after.targetName);
  if (after.buildAll) {
    require(after.configLineC.empty() && after.configItemA.empty() && after.outputName.empty(),
            "--all comes without --config-c, --config-a and --output-name", "");
  } else if (!after.outputName.empty()) {
    require(!fileExtension(after.outputName).empty(), "an output name has an extension", after.outputName);
  }
}

void setEnvironment(unsigned presence, std::vector<std::string>& words) {
  std::size_t next = 0;
  for (std::size_t i = 0; i < std::size(kEnvironmentNames); ++i) {
    if ((presence & (1U << i)) == 0) {
      unsetenv(kEnvironmentNames[i]);
      continue;
    }
    const std::string value = next < words.size() ? words[next++] : std::string();
    setenv(kEnvironmentNames[i], value.c_str(), 1);
  }
  words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(next));
}

[[noreturn]] void runChild(unsigned presence, std::vector<std::string> words) {
  becomeChild();
  require(chdir(fixture().root.c_str()) == 0, "the child can enter the fixture", fixture().root);
  setEnvironment(presence, words);
  // The scanner permutes argv, so it gets an array of its own.
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  const std::vector<std::string> original = words;
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());
  stage = Stage::parsing;
  parseOptions(argc, argv.data());
  stage = Stage::checking;
  checkOperandsOnly(original);
  const Settings parsed = settings();
  stage = Stage::resolving;
  resolveSettings(argc, argv.data());
  stage = Stage::checking;
  checkResolved(parsed);
  leaveChild(0);
}

std::string childErrors() {
  std::string text;
  char buffer[4096];
  off_t offset = 0;
  for (;;) {
    const ssize_t n = pread(channel->errorFile, buffer, sizeof buffer, offset);
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
    offset += n;
  }
}

void takeChildCoverage() {
  if (channel->counters[0] == 0 || channel->counterCount == 0) return;
  std::memcpy(fuzzing::coverageCounters(), channel->counters + 1, channel->counterCount);
}

void checkChildEnd(int status, const std::string& input) {
  if (WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1)) return;
  const std::string errors = childErrors();
  std::fprintf(stderr, "--- the child's standard error:\n");
  std::fwrite(errors.data(), 1, errors.size(), stderr);
  std::fprintf(stderr, "---\n");
  if (WIFSIGNALED(status)) {
    std::fprintf(stderr, "the child ended by signal %d (%s)\n", WTERMSIG(status), strsignal(WTERMSIG(status)));
  } else {
    std::fprintf(stderr, "the child exited with status %d\n", WEXITSTATUS(status));
  }
  fuzzing::propertyFailed("the scan ends with status 0 or 1, never by a signal", input);
}

}  // namespace

// kiln's exit() in the child: resolution fails only with status 1, the scan
// with 0 or 1, and nothing else ends the process.
extern "C" [[noreturn]] void __wrap_exit(int status) {  // NOLINT(bugprone-reserved-identifier)
  if (stage == Stage::parent) __real_exit(status);
  const std::string detail = "exit(" + std::to_string(status) + ")";
  require(stage != Stage::checking, "only the scan and resolution end the process", detail);
  require(stage != Stage::resolving || status == 1, "settings resolution ends the process only with status 1", detail);
  require(status == 0 || status == 1, "the scan ends the process with status 0 or 1", detail);
  leaveChild(status);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  channel = &makeChannel();
  const std::string input = fuzzing::inputText(data, size);
  const unsigned presence = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
  std::vector<std::string> words;
  if (size > 0) words = fuzzing::splitAtNul(input.substr(1));
  (void)fixture();
  // The child writes at the shared offset of this file.
  require(ftruncate(channel->errorFile, 0) == 0 && lseek(channel->errorFile, 0, SEEK_SET) == 0,
          "the child's error file can be emptied", "");
  channel->counters[0] = 0;
  const pid_t child = fork();
  require(child >= 0, "a child can be forked", std::strerror(errno));
  if (child == 0) runChild(presence, std::move(words));
  int status = 0;
  while (waitpid(child, &status, 0) < 0) require(errno == EINTR, "the child can be waited for", "");
  takeChildCoverage();
  checkChildEnd(status, input);
  return 0;
}
