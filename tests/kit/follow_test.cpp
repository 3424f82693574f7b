// tail -f and -F against the system's tail: the test drives the followed
// files itself and waits, within a bound, for what each follower prints;
// the follower ends through --pid of a process the test ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kit_support.h"
#include "support/tempdir.h"

using namespace testing_support;
using namespace kit_testing;

namespace {

constexpr auto kPatience = std::chrono::seconds(5);

void writeTo(const std::string& path, const std::string& text, int flags) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | flags, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
}
void append(const std::string& path, const std::string& text) { writeTo(path, text, O_APPEND); }
void overwrite(const std::string& path, const std::string& text) { writeTo(path, text, O_TRUNC); }

// A process that lives until the test ends it: what --pid watches.
class Sleeper {
 public:
  Sleeper() : pid_(fork()) {
    if (pid_ == 0) {
      pause();
      _exit(0);
    }
  }
  ~Sleeper() { end(); }
  pid_t pid() const { return pid_; }
  void end() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_;
};

// A follower running in `dir`, its standard output and error in pipes.
class Follower {
 public:
  Follower(const std::string& program, const std::vector<std::string>& args, const std::string& dir) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(err[1], 2);
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      if (chdir(dir.c_str()) != 0) _exit(127);
      std::vector<char*> argv = {const_cast<char*>(program.c_str())};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      char path[] = "PATH=/usr/bin:/bin";
      char locale[] = "LC_ALL=C";
      char* env[] = {path, locale, nullptr};
      execve(program.c_str(), argv.data(), env);
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  Follower(const Follower&) = delete;
  Follower& operator=(const Follower&) = delete;
  ~Follower() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
    close(err_);
  }

  // Waits until standard output is `expected`; false, with what was
  // printed instead, when it is not so within the bound.
  testing::AssertionResult printed(const std::string& expected) {
    if (readUntil([&] { return output.size() >= expected.size(); }) && output == expected) {
      return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "expected on standard output within 5 s: \"" << expected << "\"\nprinted: \""
                                       << output << "\"\nstandard error: \"" << errors << "\"";
  }

  // Waits until something is on standard error; false when nothing is
  // within the bound.
  bool warned() {
    return readUntil([&] { return !errors.empty(); });
  }

  void signal(int number) const { kill(pid_, number); }

  // Waits for the follower's end; its exit status, or -1 when it did not
  // end within the bound.
  int exitStatus() {
    if (!readUntil([] { return false; })) {
      int status = 0;
      if (waitpid(pid_, &status, 0) != pid_) return -1;
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return -1;
  }

  std::string output;
  std::string errors;

 private:
  // Reads both pipes until `done` holds (true) or they close or the bound
  // passes (false).
  bool readUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    bool open = true;
    while (!done() && open) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fds[] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
      if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
      open = false;
      for (int i = 0; i < 2; ++i) {
        char chunk[4096];
        const ssize_t got = (fds[i].revents & (POLLIN | POLLHUP)) ? read(fds[i].fd, chunk, sizeof chunk) : -1;
        if (got > 0) (i == 0 ? output : errors).append(chunk, static_cast<std::size_t>(got));
        if (got != 0) open = true;
      }
    }
    return done();
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
};

// Waits for the first output, then for a line "+" appended to `path`:
// the follower has then taken up following, watches included, so that
// what the test does next cannot slip in before.
void settled(Follower& tail, const std::string& path, const std::string& first) {
  ASSERT_TRUE(tail.printed(first));
  append(path, "+\n");
  ASSERT_TRUE(tail.printed(first + "+\n"));
}

// One scenario, played with each follower: the files it starts with, the
// arguments after --pid, and what it does while the follower runs.
struct Scenario {
  std::string label;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> args;
  std::function<void(Follower&, const TempDir&)> play;
  std::string finalOutput;
  bool warns;      // something on standard error
  int status = 0;  // once the watched process has ended
  // The system's status where it differs (see kit/README.md), else -1.
  int systemStatus = -1;
};

class KitFollow : public BuiltKit {
 protected:
  // The system's tail, the kit's with inotify and the kit's polling.
  std::vector<std::pair<std::string, std::vector<std::string>>> followers() const {
    return {{"/usr/bin/tail", {}}, {program("tail"), {}}, {program("tail"), {"---disable-inotify"}}};
  }

  void playEach(const Scenario& scenario) {
    for (const auto& [path, extra] : followers()) {
      SCOPED_TRACE(scenario.label + ": " + path + (extra.empty() ? "" : " " + extra.front()));
      TempDir dir(root());
      for (const auto& [name, content] : scenario.files) writeFile(dir / name, content);
      Sleeper watched;
      std::vector<std::string> args = extra;
      args.insert(args.end(), {"-s", "0.05", "--pid=" + std::to_string(watched.pid())});
      args.insert(args.end(), scenario.args.begin(), scenario.args.end());
      Follower follower(path, args, dir.path());
      scenario.play(follower, dir);
      if (testing::Test::HasFatalFailure()) return;
      watched.end();
      const bool system = path == "/usr/bin/tail" && scenario.systemStatus >= 0;
      EXPECT_EQ(follower.exitStatus(), system ? scenario.systemStatus : scenario.status)
          << "the follower did not end as the watched process did";
      EXPECT_EQ(follower.output, scenario.finalOutput);
      EXPECT_EQ(!follower.errors.empty(), scenario.warns) << follower.errors;
    }
  }
};

TEST_F(KitFollow, FollowsFilesAsTheSystemsTailDoes) {
  const std::vector<Scenario> scenarios = {
      {"appended lines",
       {{"f", "1\n2\n3\n"}},
       {"-f", "-n", "2", "f"},
       [](Follower& tail, const TempDir& dir) {
         ASSERT_TRUE(tail.printed("2\n3\n"));
         append(dir / "f", "4\n");
         ASSERT_TRUE(tail.printed("2\n3\n4\n"));
         append(dir / "f", "5");
         ASSERT_TRUE(tail.printed("2\n3\n4\n5"));
       },
       "2\n3\n4\n5",
       false},
      {"a truncated file printed again from its start",
       {{"f", "long line\n"}},
       {"-f", "f"},
       [](Follower& tail, const TempDir& dir) {
         ASSERT_TRUE(tail.printed("long line\n"));
         overwrite(dir / "f", "x\n");
         ASSERT_TRUE(tail.printed("long line\nx\n"));
       },
       "long line\nx\n",
       true},
      {"a renamed file followed by descriptor",
       {{"f", "a\n"}},
       {"-f", "f"},
       [](Follower& tail, const TempDir& dir) {
         settled(tail, dir / "f", "a\n");
         ASSERT_EQ(std::rename((dir / "f").c_str(), (dir / "g").c_str()), 0);
         append(dir / "g", "b\n");
         ASSERT_TRUE(tail.printed("a\n+\nb\n"));
         overwrite(dir / "f", "new\n");
         append(dir / "g", "c\n");
         ASSERT_TRUE(tail.printed("a\n+\nb\nc\n"));
       },
       "a\n+\nb\nc\n",
       false},
      {"a replaced file followed by name",
       {{"f", "a\n"}},
       {"-F", "f"},
       [](Follower& tail, const TempDir& dir) {
         settled(tail, dir / "f", "a\n");
         writeFile(dir / "g", "new\n");
         ASSERT_EQ(std::rename((dir / "g").c_str(), (dir / "f").c_str()), 0);
         ASSERT_TRUE(tail.printed("a\n+\nnew\n"));
         append(dir / "f", "more\n");
         ASSERT_TRUE(tail.printed("a\n+\nnew\nmore\n"));
       },
       "a\n+\nnew\nmore\n",
       true},
      {"a file that appears, followed by name with retries",
       {{"g", "0\n"}},
       {"-F", "later", "g"},
       [](Follower& tail, const TempDir& dir) {
         settled(tail, dir / "g", "==> g <==\n0\n");
         append(dir / "later", "here\n");
         ASSERT_TRUE(tail.printed("==> g <==\n0\n+\n\n==> later <==\nhere\n"));
       },
       "==> g <==\n0\n+\n\n==> later <==\nhere\n",
       true,
       1,
       0},
      {"a removed file that comes back",
       {{"f", "a\n"}},
       {"--follow=name", "--retry", "f"},
       [](Follower& tail, const TempDir& dir) {
         settled(tail, dir / "f", "a\n");
         ASSERT_EQ(unlink((dir / "f").c_str()), 0);
         append(dir / "f", "back\n");
         ASSERT_TRUE(tail.printed("a\n+\nback\n"));
       },
       "a\n+\nback\n",
       true},
      {"headers when the output changes files",
       {{"a", "1\n"}, {"b", "2\n"}},
       {"-f", "a", "b"},
       [](Follower& tail, const TempDir& dir) {
         ASSERT_TRUE(tail.printed("==> a <==\n1\n\n==> b <==\n2\n"));
         append(dir / "a", "3\n");
         ASSERT_TRUE(tail.printed("==> a <==\n1\n\n==> b <==\n2\n\n==> a <==\n3\n"));
         append(dir / "a", "4\n");
         ASSERT_TRUE(tail.printed("==> a <==\n1\n\n==> b <==\n2\n\n==> a <==\n3\n4\n"));
       },
       "==> a <==\n1\n\n==> b <==\n2\n\n==> a <==\n3\n4\n",
       false},
  };
  for (const Scenario& scenario : scenarios) playEach(scenario);
}

TEST_F(KitFollow, StopsWhenNoFileIsLeftToFollowByName) {
  for (const auto& [path, extra] : followers()) {
    SCOPED_TRACE(path + (extra.empty() ? "" : " " + extra.front()));
    TempDir dir(root());
    writeFile(dir / "f", "a\n");
    std::vector<std::string> args = extra;
    args.insert(args.end(), {"-s", "0.05", "--follow=name", "f"});
    Follower tail(path, args, dir.path());
    settled(tail, dir / "f", "a\n");
    ASSERT_EQ(unlink((dir / "f").c_str()), 0);
    EXPECT_EQ(tail.exitStatus(), 1) << "the follower did not give up the removed file";
    EXPECT_NE(tail.errors.find("no files remaining"), std::string::npos) << tail.errors;
  }
}

TEST_F(KitFollow, WithoutAPidFollowsUntilASignal) {
  TempDir dir(root());
  writeFile(dir / "f", "a\n");
  Follower tail(program("tail"), {"-f", "f"}, dir.path());
  ASSERT_TRUE(tail.printed("a\n"));
  tail.signal(SIGTERM);
  EXPECT_EQ(tail.exitStatus(), 128 + SIGTERM);
  EXPECT_EQ(tail.errors, "");
}

}  // namespace
