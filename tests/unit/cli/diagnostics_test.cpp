#include "cli/diagnostics.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "cli/settings.h"
#include "support/fixture.h"
#include "support/tempdir.h"

using testing_support::quoted;
using testing_support::readFile;
using testing_support::TempDir;

namespace {

constexpr char kFull[] = "/dev/full";

// The streams of a child process as a case sets them up: standard output
// into a file or onto the full device, the log open on a file, on the full
// device, or not at all.
struct Streams {
  std::string output;
  std::string log;  // empty: no log
  bool verbose = true;
};

void setUp(const Streams& streams) {
  settings() = Settings{};
  settings().verbose = streams.verbose;
  if (std::freopen(streams.output.c_str(), "w", stdout) == nullptr) std::abort();
  if (!streams.log.empty()) {
    settings().logPath = streams.log;
    settings().logFile = std::fopen(streams.log.c_str(), "w");
  }
}

// A failed write of the log or of standard output ends kiln with status 1
// and one more line that names the stream and the system error, whether
// the write was an echo, a notice, the flush before make, a fatal report or
// the exit.
TEST(Diagnostics, FailedWriteOfTheLogOrStandardOutputIsReported) {
  const TempDir dir;
  const std::string out = dir / "out";
  const std::string log = dir / "log";
  const std::string noSpace = "No space left on device";
  const std::string logFailure = "kiln: cannot write the log /dev/full: " + noSpace + "\n";
  const std::string outputFailure = "kiln: cannot write standard output: " + noSpace + "\n";
  const struct {
    const char* label;
    Streams streams;
    std::function<void()> action;
    std::string message;
    std::optional<std::string> logged;  // the log file's content afterwards, when it is a file
  } cases[] = {
      {"echo to the log", {out, kFull, false}, [] { echo("step\n"); }, logFailure, std::nullopt},
      {"fatal report to the log",
       {out, kFull},
       [] { fatal("kiln: boom\n"); },
       "kiln: boom\n" + logFailure,
       std::nullopt},
      {"echo, then the flush before make",
       {kFull, log},
       [] {
         echo("step\n");
         flushStandardOutput();
       },
       outputFailure,
       "step\n" + outputFailure},
      {"notice, then a fatal report",
       {kFull, log},
       [] {
         notice("notice\n");
         fatal("kiln: boom\n");
       },
       "kiln: boom\n" + outputFailure,
       "kiln: boom\n" + outputFailure},
      {"echo, then the exit",
       {kFull, log},
       [] {
         checkOutputsAtExit();
         echo("step\n");
         std::exit(0);
       },
       outputFailure,
       "step\n" + outputFailure},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EXIT(
        {
          setUp(c.streams);
          c.action();
          std::exit(0);
        },
        testing::ExitedWithCode(1), "^" + quoted(c.message) + "$");
    if (c.logged) {
      EXPECT_EQ(readFile(c.streams.log), *c.logged);
    }
  }
}

// Each line is in the file as soon as the call returns, before any exit.
TEST(Diagnostics, EveryLogLineReachesTheFileAtOnce) {
  const TempDir dir;
  const std::string log = dir / "log";
  EXPECT_EXIT(
      {
        setUp({dir / "out", log, false});
        echo("# build %s\n", "x");
        echo("mkdir %s\n", "y");
        std::_Exit(readFile(log) == "# build x\nmkdir y\n" ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// The report is written, to the log and to standard error, then the process
// dies by the signal, with standard output written out before.
TEST(Diagnostics, FatalBySignalReportsThenDiesByTheSignal) {
  const TempDir dir;
  const std::string out = dir / "out";
  const std::string log = dir / "log";
  EXPECT_EXIT(
      {
        setUp({out, log});
        echo("step\n");
        fatalBySignal(SIGTERM, "kiln: the build of %s failed\n", "cat");
      },
      testing::KilledBySignal(SIGTERM), "^" + quoted("kiln: the build of cat failed\n") + "$");
  EXPECT_EQ(readFile(log), "step\nkiln: the build of cat failed\n");
  EXPECT_EQ(readFile(out), "step\n");
}

// A write that failed earlier is not forgotten when the final flush has
// nothing left to write and succeeds: the stream's error indicator holds it.
TEST(FlushStream, ReportsAFailedWriteOfTheFlushOrOfAnyEarlierWrite) {
  const struct {
    const char* label;
    const char* path;
    bool buffered;
    int error;
  } rows[] = {
      {"nothing failed", "/dev/null", false, 0},
      {"the flush fails", kFull, true, ENOSPC},
      {"an earlier unbuffered write failed", kFull, false, EIO},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    std::FILE* stream = std::fopen(row.path, "w");
    ASSERT_NE(stream, nullptr);
    if (!row.buffered) std::setvbuf(stream, nullptr, _IONBF, 0);
    std::fputs("text", stream);
    EXPECT_EQ(flushStream(stream), row.error);
    std::fclose(stream);
  }
}

}  // namespace
