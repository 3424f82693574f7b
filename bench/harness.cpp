// Times kiln against what a user would otherwise run by hand and prints one
// table of ratios. Every pair runs the peer, then kiln, each as a separate
// process on its own fresh, identical fixture; fixtures are built (and synced
// to disk) before the clock starts and cleared after it stops. The first pair
// of every row is a warm-up and is not counted.

#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kTreeDirectories = 1000;
constexpr int kTreeFilesPerDirectory = 100;
constexpr int kChainDepth = 2000;
constexpr std::size_t kCopyBytes = std::size_t{256} << 20;
// Ratios are kiln's time over the peer's, so 1.0 asks kiln to be no slower and 1.1 grants it ten
// percent more. The two goals with a unit in their names are absolute limits instead.
constexpr double kRemoveGoal = 1.0;
constexpr double kCopyGoal = 1.1;
constexpr double kTargetOverheadGoalMs = 2.0;
constexpr double kKitGoal = 1.02;
constexpr double kRssGoalMiB = 4.0;

// Flushes stdout first, so that output already printed comes before the message when both go to
// the same place. Nothing is cleared on the way out: the fixtures of a failed run stay on disk.
// The format attribute lets the compiler check the arguments against the pattern.
[[noreturn]] __attribute__((format(printf, 1, 2))) void die(const char* format, ...) {
  std::fflush(stdout);
  std::fputs("kiln_bench: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::exit(1);
}

std::string joinPath(const std::string& a, const std::string& b) { return a + "/" + b; }

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) die("cannot read %s", path.c_str());
  std::ostringstream text;
  // For an empty file this insertion only sets the fail state of the string stream, which nothing
  // reads, and the result is an empty string.
  text << in.rdbuf();
  return text.str();
}

void writeWholeFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) die("cannot create %s: %s", path.c_str(), std::strerror(errno));
  // The text must go out in a single write; a shorter count is treated like an error.
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) die("cannot write %s", path.c_str());
  close(fd);
  // Needed besides the mode given to open, which the umask cuts and which has no effect on a file
  // that already exists. The fake make program depends on its execute bits.
  if (chmod(path.c_str(), mode) != 0) die("cannot chmod %s", path.c_str());
}

void makeDir(const std::string& path) {
  // Accepting EEXIST lets rows share a directory and lets a rerun reuse the ones left from before.
  if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) die("cannot mkdir %s: %s", path.c_str(), std::strerror(errno));
}

bool exists(const std::string& path) {
  struct stat status;
  // lstat looks at the entry itself, so a dangling link left by a removal still counts as present.
  // Any failure of the call, not just a missing entry, reads as false.
  return lstat(path.c_str(), &status) == 0;
}

off_t fileSize(const std::string& path) {
  struct stat status;
  // No real size is -1, so a caller that compares with an expected size catches a missing file and
  // a short one with the same test.
  if (stat(path.c_str(), &status) != 0) return -1;
  return status.st_size;
}

dev_t deviceOf(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) die("cannot stat %s: %s", path.c_str(), std::strerror(errno));
  return status.st_dev;
}

// Clears what the harness made itself; the timed removals never go through it.
void clearTree(const std::string& path) {
  if (!exists(path)) return;
  // The lambda captures nothing, which lets it convert to the plain function pointer nftw takes. A
  // nonzero result from remove stops the walk and comes back as nftw's own result.
  auto removeOne = [](const char* name, const struct stat*, int, struct FTW*) { return ::remove(name); };
  // FTW_DEPTH reports a directory after its contents, when it is empty and can be removed, and
  // FTW_PHYS reports links instead of following them. nftw keeps at most 64 directories open at
  // once, however deep the tree is.
  if (nftw(path.c_str(), removeOne, 64, FTW_DEPTH | FTW_PHYS) != 0) die("cannot clear %s", path.c_str());
}

// Searches the harness's own PATH, not the fixed one the commands are given. The full path is
// needed because Runner starts programs with posix_spawn, which does no search itself.
std::string findProgram(const std::string& name) {
  const char* list = std::getenv("PATH");
  std::stringstream entries(list != nullptr ? list : "/usr/bin:/bin");
  std::string entry;
  while (std::getline(entries, entry, ':')) {
    // An empty entry in PATH stands for the current directory.
    const std::string candidate = joinPath(entry.empty() ? "." : entry, name);
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  die("%s is not on PATH", name.c_str());
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that contains the pattern is not
  // replaced again. The pattern must not be empty, since it would match at every position and the
  // loop would not end.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Any run of spaces and newlines separates words, so names listed one per line or side by side
// give the same result.
std::vector<std::string> splitWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// ---- fixtures -------------------------------------------------------------

// 1,000 directories of 100 empty files each under a fresh root.
void makeTree(const std::string& root) {
  makeDir(root);
  // The entries are created relative to open directory descriptors, which spares a walk of the
  // full path for each of the 100,000 files.
  const int rootFd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) die("cannot open %s", root.c_str());
  char name[32];
  for (int d = 0; d < kTreeDirectories; ++d) {
    std::snprintf(name, sizeof name, "d%04d", d);
    if (mkdirat(rootFd, name, 0755) != 0) die("cannot mkdir in %s: %s", root.c_str(), std::strerror(errno));
    // The directory has to be opened before the inner loop, because the file names are written
    // into the same buffer and overwrite its name.
    const int dirFd = openat(rootFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) die("cannot open a directory in %s", root.c_str());
    for (int f = 0; f < kTreeFilesPerDirectory; ++f) {
      std::snprintf(name, sizeof name, "file%03d.o", f);
      // With O_EXCL a file that is already there is an error, so a tree cannot silently mix with
      // an older one.
      const int fd = openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0) die("cannot create a file in %s: %s", root.c_str(), std::strerror(errno));
      close(fd);
    }
    close(dirFd);
  }
  close(rootFd);
}

// A chain of nested directories: root/d/d/.../d, kChainDepth levels below root.
void makeChain(const std::string& root) {
  makeDir(root);
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Only the current level and the next are open at a time, and each is reached by the single name
  // d. The full path would come to 2,000 times two characters plus the root, close to the 4,096
  // bytes Linux accepts in one path. The check at the top also catches a failed open of the root
  // and a failed openat of the level before.
  for (int level = 0; level < kChainDepth; ++level) {
    if (fd < 0 || mkdirat(fd, "d", 0755) != 0) die("cannot build the chain in %s", root.c_str());
    const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
  }
  close(fd);
}

// Bytes that no file system can store as holes or compress away.
void makeDataFile(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) die("cannot create %s: %s", path.c_str(), std::strerror(errno));
  // 1 MiB holds 131,072 words of 8 bytes, so the outer loop runs 256 times for the 256 MiB of
  // kCopyBytes. kCopyBytes has to stay a multiple of the block, or the file would come out larger
  // than the size copyRow checks for.
  std::vector<std::uint64_t> block((std::size_t{1} << 20) / sizeof(std::uint64_t));
  // A xorshift generator: it must start nonzero, since zero would only produce zeros. The fixed
  // start gives the same bytes on every run of the benchmark, and the state lives outside the loop
  // so that no block repeats the one before.
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  for (std::size_t written = 0; written < kCopyBytes; written += block.size() * sizeof block[0]) {
    for (auto& word : block) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    const auto bytes = static_cast<ssize_t>(block.size() * sizeof block[0]);
    if (write(fd, block.data(), bytes) != bytes) die("cannot write %s", path.c_str());
  }
  close(fd);
}

// ---- processes ------------------------------------------------------------

struct Outcome {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of the process and its reaped children
  long maxRssKiB = 0;     // of the process, or of a reaped descendant when larger
};

// One process to start. The first word must be the path of the program, since neither posix_spawn
// nor execve searches PATH for it. A command that gives no output path has its output discarded.
struct Command {
  Command(std::vector<std::string> words, std::string directory = "", std::string output = "/dev/null")
      : argv(std::move(words)), cwd(std::move(directory)), stdoutPath(std::move(output)) {}
  std::vector<std::string> argv;
  std::string cwd;  // empty: the harness's own
  std::string stdoutPath;
};

// Starts commands one at a time under a fixed environment. Each command truncates the error file,
// so after a failure it holds the stderr of that command alone.
class Runner {
 public:
  Runner(std::vector<std::string> environment, std::string errorPath)
      : environment_(std::move(environment)), errorPath_(std::move(errorPath)) {}

  // Spawns the command, waits for it and returns its wall time and peak
  // resident set; a failing command ends the benchmark with its stderr.
  Outcome run(const Command& command) const {
    // The arrays only borrow the characters of the command and of environment_, both of which
    // outlive the call. The casts are there because the interface takes pointers to non-const
    // char; the null at the end marks the end of each array.
    std::vector<char*> argv;
    for (const auto& word : command.argv) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : environment_) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in the order they are added. The change of directory comes
    // last, so relative output and error paths count from the harness's directory, while a
    // relative program path would count from the command's.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, command.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errorPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!command.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, command.cwd.c_str());

    // The clock starts only after the argument arrays and file actions are built, so the interval
    // covers the spawn, the process itself and its reaping.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // posix_spawn returns the error number instead of setting errno, so it is kept and reported
    // after the clock has stopped.
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    int status = 0;
    struct rusage usage {};
    // wait4 gives the usage of this one child, whereas getrusage for children would add up all
    // those reaped so far.
    if (error == 0 && wait4(pid, &status, 0, &usage) != pid) die("wait4 failed: %s", std::strerror(errno));
    const auto stop = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);

    if (error != 0) die("cannot start %s: %s", argv[0], std::strerror(error));
    // A process killed by a signal fails here as well as one that exits with a nonzero code.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::string line;
      for (const auto& word : command.argv) line += word + " ";
      // The number is the raw wait status, not the exit code: on Linux an exit with 1 shows as
      // 256, a kill by SIGKILL as 9.
      die("this command failed (status %d): %s\n%s", status, line.c_str(), readWholeFile(errorPath_).c_str());
    }
    auto toSeconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return {std::chrono::duration<double>(stop - start).count(), toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime),
            usage.ru_maxrss};
  }

 private:
  std::vector<std::string> environment_;
  std::string errorPath_;
};

// The high-water mark of the resident set of the command's own process
// (VmHWM), read when the process is about to exit: a tracer stops it at its
// exit event, so neither the spawning parent nor its children are counted.
long ownPeakRssKiB(const Command& command, const std::vector<std::string>& environment) {
  // Both arrays are built before the fork, which leaves the child nothing to do but system calls
  // until its exec.
  std::vector<char*> argv;
  for (const auto& word : command.argv) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  // A plain fork instead of posix_spawn, because the child has to ask for tracing itself between
  // the fork and the exec.
  const pid_t pid = fork();
  if (pid < 0) die("fork failed: %s", std::strerror(errno));
  if (pid == 0) {
    const int out = open(command.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_RDWR);
    // Setup failures leave with 126 and a failed exec with 127, as shells do. The parent sees
    // either as a nonzero exit and ends the benchmark. Stderr is discarded here, so a failure is
    // reported with the program's name only.
    if (out < 0 || null < 0 || dup2(null, 0) < 0 || dup2(out, 1) < 0 || dup2(null, 2) < 0) _exit(126);
    if (!command.cwd.empty() && chdir(command.cwd.c_str()) != 0) _exit(126);
    // From here on the exec stops the child with SIGTRAP, which is the parent's chance to set its
    // options before the program runs.
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  long peak = -1;
  bool optionsSet = false;
  // waitpid returns once per stop. A run without other signals passes here three times: the
  // SIGTRAP after the exec, the exit event, and the real exit, which leaves the loop.
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) die("waitpid failed: %s", std::strerror(errno));
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die("%s failed under the tracer", argv[0]);
      break;
    }
    // Zero resumes the process without a signal. That is right for the two stops the tracer itself
    // caused, which the program must not notice.
    int deliver = 0;
    if (!optionsSet && WSTOPSIG(status) == SIGTRAP) {
      // The stop after the exec: from here on, stop once more at the exit.
      ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
      optionsSet = true;
    } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      // The status carries SIGTRAP in its second byte and the event number above it, so the value
      // compared is 5 | 6 << 8 = 1541. At this stop the process still has its address space; once
      // it has exited, the VmHWM line is gone.
      std::ifstream proc("/proc/" + std::to_string(pid) + "/status");
      for (std::string line; std::getline(proc, line);) {
        // The label is six characters long. atol skips the blanks after it and stops at the unit,
        // so "VmHWM:  2048 kB" gives 2048.
        if (line.rfind("VmHWM:", 0) == 0) peak = std::atol(line.c_str() + 6);
      }
    } else {
      // The stop holds the signal back, and it would be lost if it were not handed over with the
      // continue below.
      deliver = WSTOPSIG(status);  // a signal for the process itself, such as SIGCHLD
    }
    ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
  }
  // Still -1 when the exit event did not come or its status file had no such line.
  if (peak < 0) die("no VmHWM for %s", argv[0]);
  return peak;
}

// ---- pairs and statistics -------------------------------------------------

struct Side {
  std::function<Command(int round)> prepare;  // builds the fixture, untimed
  std::function<void(int round)> finish;      // checks and clears, untimed
};

// The same index in both vectors means the same round; ratiosOf relies on it.
struct Pairs {
  std::vector<Outcome> peer;
  std::vector<Outcome> kiln;
};

// Round 0 is the warm-up; rounds 1..counted are kept.
Pairs alternate(const Runner& runner, int counted, const Side& peer, const Side& kiln) {
  Pairs pairs;
  // A count of 9 makes 10 rounds and 20 processes, and leaves 9 outcomes per side.
  for (int round = 0; round <= counted; ++round) {
    // The two sides take turns within each round, so a slow drift of the machine touches both
    // about equally. The peer's fixture is finished with before kiln's is prepared.
    for (const Side* side : {&peer, &kiln}) {
      const Command command = side->prepare(round);
      const Outcome outcome = runner.run(command);
      side->finish(round);
      // Warm-up runs are still prepared, executed and checked like the others; just their outcome
      // is dropped.
      if (round > 0) (side == &peer ? pairs.peer : pairs.kiln).push_back(outcome);
    }
  }
  return pairs;
}

// Takes a copy because it sorts. The list must not be empty. With an even count the two middle
// values are averaged: 3, 1, 2, 10 sorts to 1, 2, 3, 10 and gives 2.5.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::vector<double> secondsOf(const std::vector<Outcome>& outcomes) {
  std::vector<double> values;
  for (const auto& o : outcomes) values.push_back(o.seconds);
  return values;
}

std::vector<double> cpuSecondsOf(const std::vector<Outcome>& outcomes) {
  std::vector<double> values;
  for (const auto& o : outcomes) values.push_back(o.cpuSeconds);
  return values;
}

// Divides round by round, so the median ratio can differ from the ratio of the two median times in
// the table. Peer times 1, 2, 3 with kiln times 2, 3, 1 give ratios 2, 1.5 and 0.33 with a median
// of 1.5, although both median times are 2.
std::vector<double> ratiosOf(const Pairs& pairs) {
  std::vector<double> values;
  for (std::size_t i = 0; i < pairs.peer.size(); ++i) values.push_back(pairs.kiln[i].seconds / pairs.peer[i].seconds);
  return values;
}

__attribute__((format(printf, 1, 2))) std::string format(const char* pattern, ...) {
  // Enough for the short numbers and goals formatted here; vsnprintf cuts anything beyond 63
  // bytes.
  char text[64];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  return text;
}

std::string formatTime(double seconds) {
  // Chooses unit and precision by size: 12.3456 becomes "12.35 s", 2.5 becomes "2500.0 ms" and
  // 0.0042 becomes "4.20 ms".
  if (seconds >= 10) return format("%.2f s", seconds);
  if (seconds >= 0.01) return format("%.1f ms", seconds * 1e3);
  return format("%.2f ms", seconds * 1e3);
}

// One line of the table, held as finished text so that rows without a ratio or without any run
// print through the same code. The dashes stay wherever a row sets nothing.
struct Row {
  int number = 0;
  std::string what;
  std::string peer;
  std::string peerTime = "—";
  std::string kilnTime = "—";
  std::string ratioMedian = "—";
  std::string ratioMin = "—";
  std::string ratioMax = "—";
  std::string goal;
  // "yes" or "NO", with the overhead added in row 4, or the reason why the row was not run.
  std::string met;
  std::string cpuNote;  // the CPU time beside the wall time, for the notes under the table
};

// Condenses the pairs into a row and judges it by the median ratio. At least one counted pair is
// needed, for the medians as well as for the minimum and maximum.
Row ratioRow(int number, std::string what, std::string peer, const Pairs& pairs, double goal) {
  const std::vector<double> ratios = ratiosOf(pairs);
  const double ratio = median(ratios);
  Row row;
  row.number = number;
  row.what = std::move(what);
  row.peer = std::move(peer);
  row.peerTime = formatTime(median(secondsOf(pairs.peer)));
  row.kilnTime = formatTime(median(secondsOf(pairs.kiln)));
  row.ratioMedian = format("%.3f", ratio);
  row.ratioMin = format("%.3f", *std::min_element(ratios.begin(), ratios.end()));
  row.ratioMax = format("%.3f", *std::max_element(ratios.begin(), ratios.end()));
  row.goal = format("ratio ≤ %.2f", goal);
  // Compares the unrounded ratio, so 1.0004 prints as 1.000 and still misses a goal of 1.00.
  row.met = ratio <= goal ? "yes" : "NO";
  const double peerCpu = median(cpuSecondsOf(pairs.peer));
  const double kilnCpu = median(cpuSecondsOf(pairs.kiln));
  row.cpuNote = "CPU time (user + system, children included), medians: peer " + formatTime(peerCpu) + ", kiln " +
                formatTime(kilnCpu) + format(", kiln / peer %.3f", kilnCpu / peerCpu);
  return row;
}

// ---- the benchmark --------------------------------------------------------

struct Config {
  std::string kiln = KILN_BENCH_KILN;
  std::string ops = KILN_BENCH_OPS;
  std::string tmp;  // on disk
  std::string shm;  // on a tmpfs
  std::string kit;  // the directory of the kit's Kilnfile; empty: row 5 is skipped
  std::vector<int> rows = {1, 2, 3, 4, 5, 6};
  int pairs = 0;  // 0: each row's own default
  int jobs = 0;
  bool peerDelivers = false;  // row 5: the peer also moves each product out and removes its work directory
};

// Runs the wanted rows one after another, collects them with their notes and prints everything
// once at the end. Each row builds its own fixtures under the disk directory and measures through
// alternate.
class Bench {
 public:
  // The peer programs are looked up once here, so a missing rm or cp ends the benchmark before any
  // fixture is built.
  explicit Bench(Config config)
      : config_(std::move(config)),
        runner_(baseEnvironment(), joinPath(config_.tmp, "stderr.txt")),
        rm_(findProgram("rm")),
        cp_(findProgram("cp")),
        sh_("/bin/sh") {}

  void runRows() {
    // A row runs at most once and in the fixed order below, whatever order or repetition --rows
    // has; numbers without a row select nothing.
    auto wanted = [this](int n) {
      return std::find(config_.rows.begin(), config_.rows.end(), n) != config_.rows.end();
    };
    if (wanted(1)) rows_.push_back(removeTreeRow());
    if (wanted(2)) rows_.push_back(removeChainRow());
    if (wanted(3)) rows_.push_back(copyRow());
    // The two rows share one setup and one set of timed runs, so asking for either one pays for
    // both.
    if (wanted(4) || wanted(6)) singleTargetRows(wanted(4), wanted(6));
    if (wanted(5)) rows_.push_back(kitRow());
    // Row 6 is added before row 5, so the table has to be put in order by number.
    std::sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) { return a.number < b.number; });
    printTable();
  }

 private:
  std::vector<std::string> baseEnvironment() const {
    // The whole environment of the commands: nothing set in the caller's shell gets through, which
    // keeps runs comparable.
    return {"PATH=/usr/local/bin:/usr/bin:/bin", "LC_ALL=C", "HOME=" + config_.tmp};
  }

  // Every fallback passed in is odd, so by default the median is a time that was measured and not
  // the mean of two.
  int pairsOr(int fallback) const { return config_.pairs > 0 ? config_.pairs : fallback; }

  std::string dir(const std::string& name) const { return joinPath(config_.tmp, name); }

  static void progress(const char* text) {
    // Goes to stderr, so the table on stdout can be redirected on its own.
    std::fprintf(stderr, "kiln_bench: %s\n", text);
    std::fflush(stderr);
  }

  // Rows 1 and 2: one fresh fixture per run, removed by the timed process.
  Row removalRow(int number, const char* what, const std::function<void(const std::string&)>& build, int counted) {
    auto side = [&](const char* tag, bool isKiln) {
      Side s;
      // Captured by copy, because tag and isKiln are parameters of the lambda around it and are
      // gone by the time alternate calls this.
      s.prepare = [=, this](int round) {
        // Side, row and round all go into the name, as in kiln1-3, so no two runs of one benchmark
        // share a root. finish has to build the same name.
        const std::string root = dir(std::string(tag) + std::to_string(number) + "-" + std::to_string(round));
        build(root);
        // Writes the new tree out now, so that its pending writes do not fall into the timed
        // removal.
        sync();
        if (isKiln) return Command{{config_.ops, "remove", root}};
        return Command{{rm_, "-rf", root}};
      };
      s.finish = [=, this](int round) {
        const std::string root = dir(std::string(tag) + std::to_string(number) + "-" + std::to_string(round));
        // The root must be gone, even though the command reported success. That is also the reason
        // nothing is cleared here: the timed process has done it.
        if (exists(root)) die("%s left %s behind", isKiln ? "removeTree" : "rm -rf", root.c_str());
      };
      return s;
    };
    const Pairs pairs = alternate(runner_, counted, side("peer", false), side("kiln", true));
    return ratioRow(number, what, "rm -rf", pairs, kRemoveGoal);
  }

  Row removeTreeRow() {
    progress("row 1: removeTree on 100,000 files in 1,000 directories");
    // Nine counted pairs and the warm-up come to 20 trees, or two million files created outside
    // the clock.
    return removalRow(1, "removeTree, 100,000 empty files in 1,000 directories", makeTree, pairsOr(9));
  }

  // removeTree holds one descriptor per level, so the chain needs a limit
  // above its depth; rm -rf needs no such limit. A low soft limit is raised
  // for this row (when the hard limit allows it) and said under the table.
  Row removeChainRow() {
    progress("row 2: removeTree on a chain of 2,000 nested directories");
    // 2,064: one descriptor per level and 64 to spare for whatever else the process has open.
    constexpr rlim_t kNeeded = kChainDepth + 64;
    struct rlimit limit {};
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlim_t original = limit.rlim_cur;
    if (original != RLIM_INFINITY && original < kNeeded) {
      // A process cannot raise its soft limit above the hard one, so the row is returned with the
      // reason in place of a result. With soft 1,024 and hard 4,096 the row goes ahead and the
      // soft limit becomes 2,064.
      if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < kNeeded) {
        Row row;
        row.number = 2;
        row.what = "removeTree, chain of 2,000 nested directories";
        row.peer = "rm -rf";
        row.goal = "ratio ≤ 1.00";
        row.met =
            "not run: removeTree needs one descriptor per level and ulimit -Hn is " + std::to_string(limit.rlim_max);
        return row;
      }
      // Children inherit the limit when they are spawned, so setting it in the harness is enough,
      // and both sides run under the same one.
      limit.rlim_cur = kNeeded;
      setrlimit(RLIMIT_NOFILE, &limit);
      notes_.push_back("row 2: the soft limit of open files (" + std::to_string(original) + ") was raised to " +
                       std::to_string(kNeeded) +
                       " for this row: removeTree holds one descriptor per level and fails on this chain below "
                       "that; rm -rf does not.");
    }
    Row row = removalRow(2, "removeTree, chain of 2,000 nested directories", makeChain, pairsOr(15));
    // Puts the caller's limit back for the rows that follow. If nothing was raised, this sets the
    // value it already had.
    limit.rlim_cur = original;
    setrlimit(RLIMIT_NOFILE, &limit);
    return row;
  }

  // Row 3: the source stays on the tmpfs; each run writes a new destination
  // on disk, which is checked, deleted and synced away before the next run.
  Row copyRow() {
    progress("row 3: the copy fallback of moveFile, 256 MiB, tmpfs to disk");
    const std::string source = joinPath(config_.shm, "data.bin");
    const std::string target = dir("copy");
    makeDir(target);
    // A rename cannot cross file systems. On a single one a move could finish without copying a
    // byte, and the row would not measure a copy.
    if (deviceOf(config_.shm) == deviceOf(target))
      die("%s and %s are one file system", config_.shm.c_str(), target.c_str());
    makeDataFile(source);
    const std::string destination = joinPath(target, "data.bin");
    auto side = [&](bool isKiln) {
      Side s;
      s.prepare = [=, this](int) {
        // Writes out what is pending, including the deletion of the previous destination, before
        // the clock starts.
        sync();
        if (isKiln) return Command{{config_.ops, "move", source, destination}};
        return Command{{cp_, source, destination}};
      };
      s.finish = [=](int) {
        // The size has to be exactly 268,435,456 bytes; the content is not compared.
        if (fileSize(destination) != static_cast<off_t>(kCopyBytes))
          die("the copy at %s is incomplete", destination.c_str());
        // Every run of both sides reads the same source file, so it has to survive each of them.
        if (!exists(source)) die("the copy removed its source");
        // Both sides write to the same path; deleting the file makes each run create it instead of
        // overwriting the last copy.
        unlink(destination.c_str());
      };
      return s;
    };
    const Pairs pairs = alternate(runner_, pairsOr(9), side(false), side(true));
    unlink(source.c_str());
    Row row = ratioRow(3, "moveFile copy fallback, 256 MiB, /dev/shm → disk", "cp", pairs, kCopyGoal);
    return row;
  }

  // The names in the order kiln lists them. kitRow keeps this order and matches its lists by
  // index.
  std::vector<std::string> targetNames() {
    const std::string listing = dir("targets.txt");
    runner_.run({{config_.kiln, "--list-targets"}, "", listing});
    const std::vector<std::string> names = splitWords(readWholeFile(listing));
    if (names.empty()) die("kiln --list-targets printed nothing");
    return names;
  }

  // The finished make command that kiln echoed in a verbose run.
  static std::vector<std::string> echoedCommands(const std::string& echoPath) {
    std::vector<std::string> commands;
    std::istringstream lines(readWholeFile(echoPath));
    for (std::string line; std::getline(lines, line);) {
      // The space in front makes the text match as an argument within a command and not at the
      // start of a line. Callers compare the number of lines found with the number they expect, so
      // a change in what kiln echoes stops the benchmark.
      if (line.find(" KILN_MK=") != std::string::npos) commands.push_back(line);
    }
    return commands;
  }

  // Rows 4 and 6: kiln --target with a make program that only writes the
  // product, against the same command kiln runs, run by sh -c.
  void singleTargetRows(bool wantTime, bool wantMemory) {
    progress("rows 4 and 6: kiln --target with a make program that only creates the product");
    const std::string kit = dir("kit4");
    const std::string source = joinPath(kit, "src");
    makeDir(kit);
    makeDir(source);
    writeWholeFile(joinPath(kit, "Kilnfile"), "");
    const std::string fakeMake = dir("fakemake");
    // The script keeps the path after KILN_MK=, reads that file for the line beginning with
    // KILN_PRODUCT := and creates an empty file at the path it names. Both sides start this same
    // script, so its cost is in both times and drops out of the overhead.
    writeWholeFile(fakeMake,
                   "#!/bin/sh\n"
                   "# Writes the product named in the kiln.mk given as KILN_MK=..., nothing else.\n"
                   "for arg; do case $arg in KILN_MK=*) mk=${arg#KILN_MK=} ;; esac; done\n"
                   "while IFS= read -r line; do\n"
                   "  case $line in 'KILN_PRODUCT := '*) product=${line#KILN_PRODUCT := } ;; esac\n"
                   "done < \"$mk\"\n"
                   ": > \"$product\"\n",
                   0755);
    const std::string target = targetNames().front();

    // One kept run gives the peer its kiln.mk and the exact command text.
    const std::string peerRoot = dir("peer4");
    const std::string dumpOut = dir("dump4");
    makeDir(dumpOut);
    const std::string echo = dir("echo4.txt");
    // Work root and work directory are kept under peerRoot because the peer later runs the echoed
    // command again and again, and that command refers to the kiln.mk in there.
    runner_.run({{config_.kiln, "-v", "--target", target, "--input", joinPath(kit, "Kilnfile"), "--output-dir", dumpOut,
                  "--gmake", fakeMake, "--work-root", peerRoot, "--keep-work-dir"},
                 "",
                 echo});
    const std::vector<std::string> commands = echoedCommands(echo);
    if (commands.size() != 1) die("expected one make command in %s", echo.c_str());
    // The work directory is named after the target and so is the product inside it, which is why
    // the name appears twice.
    const std::string peerProduct = joinPath(joinPath(peerRoot, target), target);
    if (!exists(joinPath(joinPath(peerRoot, target), "kiln.mk")))
      die("kiln kept no kiln.mk under %s", peerRoot.c_str());

    const std::string out = dir("out4");
    const std::string workRoot = dir("work4");
    makeDir(out);
    makeDir(workRoot);
    const std::string product = joinPath(out, target);
    std::vector<std::string> kilnEnvironment = baseEnvironment();
    // The timed kiln command names no --work-root, unlike the kept run above; TMPDIR points to a
    // directory on the disk under test.
    kilnEnvironment.push_back("TMPDIR=" + workRoot);
    const Runner kilnRunner(kilnEnvironment, joinPath(config_.tmp, "stderr.txt"));

    // Both sides run with the same environment, TMPDIR included.
    Side peer;
    // The paths are the same in every round, so the round number is not used. Capturing by
    // reference is fine here because alternate calls these lambdas before this method returns.
    peer.prepare = [&](int) { return Command{{sh_, "-c", commands.front()}, source}; };
    peer.finish = [&](int) {
      // The unlink is check and cleanup in one: it fails if the product is missing, and it makes
      // the next run create a new file.
      if (unlink(peerProduct.c_str()) != 0) die("the peer made no product at %s", peerProduct.c_str());
    };
    Side kiln;
    kiln.prepare = [&](int) {
      return Command{{config_.kiln, "--target", target, "--input", joinPath(kit, "Kilnfile"), "--output-dir", out,
                      "--gmake", fakeMake}};
    };
    kiln.finish = [&](int) {
      if (unlink(product.c_str()) != 0) die("kiln delivered no product at %s", product.c_str());
    };

    const Pairs pairs = alternate(kilnRunner, pairsOr(41), peer, kiln);

    if (wantTime) {
      // The goal of 0 is a placeholder. This row is judged by a difference and not by a ratio, so
      // goal and verdict are replaced below.
      Row row = ratioRow(4, "kiln --target " + target + ", make only writes the product", "sh -c '<same make command>'",
                         pairs, 0);
      // The difference of the medians in milliseconds: 8.5 for kiln and 7.0 for the peer leave
      // 1.5, which meets the goal of 2.
      const double overheadMs = (median(secondsOf(pairs.kiln)) - median(secondsOf(pairs.peer))) * 1e3;
      row.goal = format("overhead ≤ %.0f ms", kTargetOverheadGoalMs);
      row.met = (overheadMs <= kTargetOverheadGoalMs ? "yes" : "NO") + format(" (overhead %.2f ms)", overheadMs);
      rows_.push_back(row);
    }
    if (wantMemory) {
      // Traced runs of their own, after the timed ones: the tracer would
      // slow the process down.
      long ownPeak = 0;
      for (int run = 0; run < 5; ++run) {
        ownPeak = std::max(ownPeak, ownPeakRssKiB(kiln.prepare(run), kilnEnvironment));
        // These runs bypass alternate, so the product has to be checked and removed here by hand.
        kiln.finish(run);
      }
      long waitPeak = 0;
      for (const auto& o : pairs.kiln) waitPeak = std::max(waitPeak, o.maxRssKiB);
      Row row;
      row.number = 6;
      row.what = "peak resident memory of kiln during row 4 (VmHWM of kiln's own process)";
      row.peer = "—";
      // The peak is in KiB, so 3,584 prints as 3.50 MiB.
      row.kilnTime = format("%.2f MiB", ownPeak / 1024.0);
      row.goal = format("≤ %.0f MiB", kRssGoalMiB);
      row.met = ownPeak / 1024.0 <= kRssGoalMiB ? "yes" : "NO";
      notes_.push_back(
          "row 6: VmHWM of kiln's own address space, read at its exit event under ptrace (largest of 5 "
          "runs); the make child and the harness are not in it. For comparison, ru_maxrss from wait4 "
          "was " +
          format("%.2f MiB", waitPeak / 1024.0) +
          ": it is the largest of kiln, its reaped children and the harness's own resident set, which a "
          "vfork-style spawn hands to the child until its exec.");
      rows_.push_back(row);
    }
    clearTree(peerRoot);
    clearTree(dumpOut);
  }

  // Row 5: kiln --all -j N against one sh looping over the targets with
  // kiln's own make command and kiln.mk contents in fresh work directories.
  Row kitRow() {
    // Prepared first because a missing kit is no error: the row then appears in the table with the
    // reason, and the other rows still count.
    Row skipped;
    skipped.number = 5;
    skipped.what = "kiln --all on the kit";
    skipped.peer = "sh loop of make per target";
    skipped.goal = format("ratio ≤ %.2f", kKitGoal);
    const std::string kilnfile = joinPath(config_.kit, "Kilnfile");
    if (config_.kit.empty() || !exists(kilnfile) || !exists(joinPath(joinPath(config_.kit, "src"), "Makefile"))) {
      skipped.met = "not run: no kit (Kilnfile and src/Makefile) at " + config_.kit;
      return skipped;
    }
    const std::string jobs = std::to_string(config_.jobs);
    progress(("row 5: kiln --all -j" + jobs + " on the kit").c_str());
    const std::string source = joinPath(config_.kit, "src");
    const std::vector<std::string> names = targetNames();

    // One kept run gives the kiln.mk of every target and the command text.
    const std::string dumpWork = dir("dump5-work");
    const std::string dumpOut = dir("dump5-out");
    makeDir(dumpOut);
    const std::string echo = dir("echo5.txt");
    runner_.run({{config_.kiln, "-v", "--all", "--input", kilnfile, "--output-dir", dumpOut, "--jobs", jobs,
                  "--work-root", dumpWork, "--keep-work-dir"},
                 "",
                 echo});
    const std::vector<std::string> commands = echoedCommands(echo);
    // There must be one command per target, or the command text and the list of names do not
    // describe the same run.
    if (commands.size() != names.size()) die("expected %zu make commands in %s", names.size(), echo.c_str());
    // Cuts the command off before its KILN_MK argument, so that the peer can append its own path:
    // "make -s KILN_MK='/t/a/kiln.mk'" leaves "make -s ". This needs the path in single quotes and
    // the first echoed command to be that of the first name; anything else ends the benchmark.
    const std::string firstMk = "KILN_MK='" + joinPath(joinPath(dumpWork, names.front()), "kiln.mk") + "'";
    const std::size_t at = commands.front().find(firstMk);
    if (at == std::string::npos) die("unexpected make command: %s", commands.front().c_str());
    const std::string commandHead = commands.front().substr(0, at);
    std::vector<std::string> kilnMk;
    // The contents are read into memory, in the order of names, before the directories that hold
    // them are cleared.
    for (const auto& name : names) kilnMk.push_back(readWholeFile(joinPath(joinPath(dumpWork, name), "kiln.mk")));
    clearTree(dumpWork);
    clearTree(dumpOut);

    auto peerRoot = [this](int round) { return dir("peer5-" + std::to_string(round)); };
    auto kilnOut = [this](int round) { return dir("out5-" + std::to_string(round)); };
    auto peerOut = [this](int round) { return dir("peer5-out-" + std::to_string(round)); };
    Side peer;
    peer.prepare = [&](int round) {
      const std::string root = peerRoot(round);
      makeDir(root);
      std::string loop = "for t in";
      for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string work = joinPath(root, names[i]);
        makeDir(work);
        makeDir(joinPath(work, "obj"));
        // Paths into the kept work directory are turned to the one of this round. The slash at the
        // end of the pattern keeps target a from matching inside the path of target ab.
        writeWholeFile(joinPath(work, "kiln.mk"),
                       replaceAll(kilnMk[i], joinPath(dumpWork, names[i]) + "/", work + "/"));
        loop += " " + names[i];
      }
      // The root stands in single quotes and is taken literally, while "$t" in double quotes is
      // filled in by the shell. For target a the two parts join to root/a.
      const std::string work = "'" + root + "/'\"$t\"";
      // Without the exit, the status of the loop would be that of its last target, and an earlier
      // failed make would go unnoticed.
      loop += "; do " + commandHead + "KILN_MK=" + work + "'/kiln.mk' || exit 1";
      // The move and the removal become part of the loop and are therefore timed, while the
      // directory that receives the products is made beforehand.
      if (config_.peerDelivers) {
        makeDir(peerOut(round));
        loop += "; mv " + work + "/\"$t\" '" + peerOut(round) + "'/ && rm -rf " + work + " || exit 1";
      }
      loop += "; done";
      sync();
      return Command{{sh_, "-c", loop}, source};
    };
    peer.finish = [&](int round) {
      for (const auto& name : names) {
        // With delivery the product has left its work directory, so the place to look depends on
        // the option.
        const std::string product =
            config_.peerDelivers ? joinPath(peerOut(round), name) : joinPath(joinPath(peerRoot(round), name), name);
        if (!exists(product)) die("the peer built no %s", name.c_str());
      }
      clearTree(peerRoot(round));
      // Without delivery this directory was never made, and clearTree returns at once.
      clearTree(peerOut(round));
    };
    Side kiln;
    kiln.prepare = [&](int round) {
      makeDir(kilnOut(round));
      sync();
      return Command{{config_.kiln, "--all", "--input", kilnfile, "--output-dir", kilnOut(round), "--jobs", jobs}};
    };
    kiln.finish = [&](int round) {
      for (const auto& name : names) {
        if (!exists(joinPath(kilnOut(round), name))) die("kiln delivered no %s", name.c_str());
      }
      clearTree(kilnOut(round));
    };
    std::vector<std::string> environment = baseEnvironment();
    environment.push_back("TMPDIR=" + dir("work5"));
    makeDir(dir("work5"));
    // A runner of its own, for the TMPDIR that both sides of this row share; the kept run above
    // used the base environment.
    const Runner runner(environment, joinPath(config_.tmp, "stderr.txt"));
    const Pairs pairs = alternate(runner, pairsOr(7), peer, kiln);
    return ratioRow(5, "kiln --all -j" + jobs + " on the kit",
                    config_.peerDelivers ? "sh loop: make, mv, rm -rf per target" : "sh loop: make per target", pairs,
                    kKitGoal);
  }

  // Prints a Markdown table and then the explanations under it. The cells follow the header one by
  // one, so a new column needs a change in the header, the separator line and the row format
  // together.
  void printTable() const {
    std::printf("| # | kiln | peer | peer time | kiln time | ratio median | ratio min | ratio max | goal | met |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Row& r : rows_) {
      std::printf("| %d | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", r.number, r.what.c_str(), r.peer.c_str(),
                  r.peerTime.c_str(), r.kilnTime.c_str(), r.ratioMedian.c_str(), r.ratioMin.c_str(), r.ratioMax.c_str(),
                  r.goal.c_str(), r.met.c_str());
    }
    std::printf("\n");
    std::printf("cores online: %ld; ratio = kiln / peer per pair, times are medians of the counted runs.\n",
                sysconf(_SC_NPROCESSORS_ONLN));
    std::printf(
        "Rows 1-5 time process against process (spawn to reaped exit, both sides): rm and cp cannot be timed\n"
        "inside their own process, so kiln's file operations run in kiln_bench_ops, one operation per process,\n"
        "and both sides pay one process start.\n");
    for (const Row& r : rows_) {
      // Rows that were not run and row 6 have no CPU note, since it is set in ratioRow.
      if (!r.cpuNote.empty()) std::printf("row %d: %s\n", r.number, r.cpuNote.c_str());
    }
    for (const std::string& note : notes_) std::printf("%s\n", note.c_str());
  }

  // Has to be declared before runner_: members are initialized in this order, and the runner's
  // environment and error path are made from config_.tmp.
  Config config_;
  Runner runner_;
  std::string rm_;
  std::string cp_;
  std::string sh_;
  std::vector<Row> rows_;
  std::vector<std::string> notes_;
};

// Exits with 2, which tells a wrong command line apart from the 1 of a failed run.
[[noreturn]] void usage() {
  std::fputs(
      "usage: kiln_bench --tmp DISK_DIR --shm TMPFS_DIR [--kit KIT_DIR] [--rows 1,2,...] [--pairs N] [--jobs N]\n"
      "                  [--peer-delivers yes|no] [--kiln PATH] [--ops PATH]\n",
      stderr);
  std::exit(2);
}

// Every option takes a value, so the arguments are read in twos. An option given twice keeps the
// later value.
Config parseArguments(int argc, char** argv) {
  Config config;
  config.jobs = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // Catches an option at the end with no value after it, and with that a lone --help.
    if (i + 1 >= argc) usage();
    const std::string value = argv[++i];
    if (option == "--tmp") {
      config.tmp = value;
    } else if (option == "--shm") {
      config.shm = value;
    } else if (option == "--kit") {
      config.kit = value;
    } else if (option == "--kiln") {
      config.kiln = value;
    } else if (option == "--ops") {
      config.ops = value;
    } else if (option == "--pairs") {
      // atoi turns text that is no number into 0, which the minimum below rejects as well.
      config.pairs = std::atoi(value.c_str());
      if (config.pairs < 5) die("--pairs must be at least 5");
    } else if (option == "--jobs") {
      config.jobs = std::atoi(value.c_str());
      if (config.jobs < 1) die("--jobs must be at least 1");
    } else if (option == "--peer-delivers") {
      config.peerDelivers = value == "yes";
    } else if (option == "--rows") {
      // The given list replaces the default of all six rows: "2,4" runs just those two.
      config.rows.clear();
      std::stringstream list(value);
      for (std::string item; std::getline(list, item, ',');) config.rows.push_back(std::atoi(item.c_str()));
    } else {
      usage();
    }
  }
  if (config.tmp.empty() || config.shm.empty()) usage();
  return config;
}

}  // namespace

int main(int argc, char** argv) {
  Bench bench(parseArguments(argc, argv));
  // A missed goal shows as NO in the table and leaves the exit status at 0; only a failure on the
  // way ends with another one.
  bench.runRows();
  return 0;
}
