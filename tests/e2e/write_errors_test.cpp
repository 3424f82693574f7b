// Every file kiln writes, on a device that is always full and on a small
// file system that has run full: a failed write ends kiln with status 1 and
// a report naming what could not be written, never status 0. And in a
// shared pipe the report comes after the steps that led to it.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "detached_kiln.h"
#include "pipeline_fixture.h"
#include "support/fixture.h"

namespace testing_support {
namespace {

constexpr char kNoSpace[] = "No space left on device";

// Writes into a new file at `directory` until its file system is full.
void fillUp(const std::string& directory) {
  const int fd = open((directory + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const std::string block(4096, 'x');
  while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
  }
  if (fd >= 0) close(fd);
}

class WriteErrorTest : public PipelineTest {
 protected:
  WriteErrorTest() : tmpfs_(path("full")) {
    if (tmpfs_.mounted()) fillUp(full());
  }

  std::string full() const { return path("full"); }

  // kiln with standard output into `stdoutPath`, standard error into a file.
  std::pair<int, std::string> kilnWritingTo(const std::vector<std::string>& args, const std::string& stdoutPath) {
    DetachedKiln kiln(args, env, top(), stdoutPath, path("stderr"));
    const int status = kiln.wait();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), readFile(path("stderr"))};
  }

  // Both places where a write fails for want of space.
  std::vector<std::pair<const char*, std::string>> fullPlaces() const {
    return {{"/dev/full", "/dev/full"}, {"full tmpfs", full() + "/file"}};
  }

  SmallTmpfs tmpfs_;
};

TEST_F(WriteErrorTest, LogThatCannotBeWrittenEndsKilnBeforeAnythingIsBuilt) {
  ASSERT_TRUE(tmpfs_.mounted());
  for (const auto& [label, log] : fullPlaces()) {
    SCOPED_TRACE(label);
    std::vector<std::string> args = buildArgs("cat");
    args.insert(args.end(), {"--log", log});
    const RunResult r = kiln(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kiln: cannot write the log " + log + ": " + kNoSpace + "\n");
    EXPECT_FALSE(makeRan());
    EXPECT_EQ(entries(outDir()), std::vector<std::string>{});
  }
}

// Standard output is checked before kiln exits, also in the modes that end
// early, and before make runs, so no build goes on after its steps were lost.
TEST_F(WriteErrorTest, StandardOutputThatCannotBeWrittenIsStatusOne) {
  ASSERT_TRUE(tmpfs_.mounted());
  std::vector<std::string> verbose = buildArgs("cat");
  verbose.emplace_back("-v");
  std::vector<std::string> dryRun = buildArgs("cat");
  dryRun.emplace_back("--dry-run");
  const struct {
    const char* label;
    std::vector<std::string> args;
  } modes[] = {
      {"verbose build", verbose},
      {"dry run", dryRun},
      {"listing", {"--list-targets"}},
      {"version", {"--version"}},
  };
  for (const auto& mode : modes) {
    for (const auto& [label, out] : fullPlaces()) {
      SCOPED_TRACE(std::string(mode.label) + ", " + label);
      const auto [status, err] = kilnWritingTo(mode.args, out);
      EXPECT_EQ(status, 1);
      EXPECT_EQ(err, std::string("kiln: cannot write standard output: ") + kNoSpace + "\n");
      EXPECT_FALSE(makeRan());
      EXPECT_EQ(entries(outDir()), std::vector<std::string>{});
    }
  }
}

TEST_F(WriteErrorTest, KilnMkThatCannotBeWrittenEndsKilnBeforeMakeRuns) {
  ASSERT_TRUE(tmpfs_.mounted());
  env["TMPDIR"] = full();
  const RunResult r = kiln(buildArgs("cat"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(withTemplate(r.err), "kiln: cannot write " + full() + "/kiln-XXXXXX/kiln.mk" + ": " + kNoSpace + "\n");
  EXPECT_FALSE(makeRan());
}

// `kiln ... 2>&1 | cat`: standard output is flushed before a fatal report,
// so the report follows the steps in the shared pipe.
TEST_F(WriteErrorTest, FatalReportComesAfterTheStepsInASharedPipe) {
  std::vector<std::string> noMake = buildArgs("cat");
  noMake.insert(noMake.end(), {"-v", "--gmake", "nosuch"});
  std::vector<std::string> verbose = buildArgs("cat");
  verbose.emplace_back("-v");
  const struct {
    const char* label;
    std::vector<std::string> args;
    const char* mode;
    std::string lastLines;
  } cases[] = {
      {"missing make", noMake, "product", "cd " + sourceDir() + "\nkiln: cannot find the tool nosuch\n"},
      {"failed build", verbose, "fail", "fake make: failing\nkiln: the build of cat failed\n"},
      {"no product", verbose, "none",
       "fake make output\nkiln: the build left no product at " + tmpDir() + "/kiln-XXXXXX/cat\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    env["FAKE_MODE"] = c.mode;
    DetachedKiln kiln(c.args, env, top(), "", "");
    const std::string output = withTemplate(kiln.combinedOutput());
    kiln.wait();
    EXPECT_TRUE(output.starts_with("# build " + outDir() + "/cat from target cat\n")) << output;
    EXPECT_TRUE(output.ends_with(c.lastLines)) << output;
  }
}

}  // namespace
}  // namespace testing_support
