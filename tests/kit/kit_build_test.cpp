// Builds the bundled kit once with the real kiln and GNU make, then holds
// every program against the system's utility of the same name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <string>
#include <vector>

#include "kit_support.h"
#include "program_cases.h"
#include "support/catalogue_names.h"
#include "support/process.h"
#include "support/tempdir.h"

using namespace testing_support;
using namespace kit_testing;

namespace {

// How much of the endless output of yes is compared.
constexpr std::size_t kEndlessPrefix = 300000;

const Environment kProgramEnvironment = {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}};

class KitBuild : public BuiltKit {
 protected:
  static void SetUpTestSuite() {
    // Children inherit the disposition; with SIGPIPE ignored everywhere, a
    // program writing into a closed pipe fails the same way on both sides.
    std::signal(SIGPIPE, SIG_IGN);
    treeBefore_ = treeSnapshot(kitDirectory());
    BuiltKit::SetUpTestSuite();
    treeAfter_ = treeSnapshot(kitDirectory());
  }

  static inline std::string treeBefore_;
  static inline std::string treeAfter_;
};

TEST_F(KitBuild, DeliversEveryProgramAsAnExecutable) {
  std::vector<std::string> expected;
  for (const std::string& name : kCatalogueNames) {
    SCOPED_TRACE(name);
    const std::string product = program(name);
    ASSERT_TRUE(pathExists(product));
    EXPECT_TRUE(S_ISREG(statusOf(product).st_mode));
    EXPECT_EQ(permissionsOf(product), 0755u);
    expected.push_back(name);
  }
  std::vector<std::string> delivered;
  for (const auto& [name, content] : directoryFiles(outputDir())) delivered.push_back(name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(delivered, expected);
}

TEST_F(KitBuild, LeavesTheKitTreeUntouched) { EXPECT_EQ(treeAfter_, treeBefore_); }

// Side by side, every target is built exactly as one after another.
TEST_F(KitBuild, ABuildSideBySideDeliversTheSameBytes) {
  const std::string out = root() + "/parallel-out";
  makeDirectories(out);
  const RunResult r =
      runKiln({"--all", "--jobs", "4", "--parallel", "24", "-q", "--input", kitInput(), "--output-dir", out},
              kilnEnvironment(root() + "/work"), root());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::map<std::string, std::string> alone = directoryFiles(outputDir());
  const std::map<std::string, std::string> side = directoryFiles(out);
  ASSERT_EQ(side.size(), alone.size());
  for (const auto& [name, content] : alone) {
    SCOPED_TRACE(name);
    ASSERT_EQ(side.count(name), 1u);
    EXPECT_TRUE(side.at(name) == content) << describeDifference(content, side.at(name));
  }
}

struct Side {
  RunResult result;
  std::map<std::string, std::string> files;  // the run directory afterwards
};

void placeFiles(const ProgramCase& c, const std::string& dir) {
  for (const std::string& name : c.files) writeFile(dir + "/" + name, inputFiles().at(name));
}

Side runCase(const std::string& program, const ProgramCase& c, const std::string& dir) {
  placeFiles(c, dir);
  Side side;
  side.result = runProgram(program, c.args, kProgramEnvironment, dir, c.input);
  side.files = directoryFiles(dir);
  return side;
}

// yes runs until its pipe closes: the shell keeps the first bytes and its
// status and standard error in files.
Side runEndless(const std::string& program, const ProgramCase& c, const std::string& dir) {
  std::vector<std::string> args = {
      "-c", "{ \"$0\" \"$@\" 2>yes.err; echo $? >yes.status; } | head -c " + std::to_string(kEndlessPrefix), program};
  args.insert(args.end(), c.args.begin(), c.args.end());
  Side side;
  side.result = runProgram("/bin/sh", args, kProgramEnvironment, dir);
  side.result.status = std::stoi(readFile(dir + "/yes.status"));
  side.result.err = readFile(dir + "/yes.err");
  return side;
}

TEST_F(KitBuild, ProgramsMatchTheSystemUtilities) {
  for (const ProgramCase& c : programCases()) {
    SCOPED_TRACE(c.program + ": " + c.label);
    const std::string system = "/usr/bin/" + c.program;
    ASSERT_TRUE(pathExists(system)) << "the comparison needs the system's " << c.program;
    TempDir systemDir(root()), kitDir(root());
    const bool endless = c.program == "yes";
    const Side expected = endless ? runEndless(system, c, systemDir.path()) : runCase(system, c, systemDir.path());
    const std::string built = program(c.program);
    const Side actual = endless ? runEndless(built, c, kitDir.path()) : runCase(built, c, kitDir.path());

    EXPECT_EQ(actual.result.status, expected.result.status) << "stderr: " << actual.result.err;
    EXPECT_TRUE(actual.result.out == expected.result.out)
        << "standard output: " << describeDifference(expected.result.out, actual.result.out);
    EXPECT_EQ(actual.result.err.empty(), expected.result.err.empty())
        << "system stderr: " << expected.result.err << "\nkit stderr: " << actual.result.err;
    if (endless) continue;
    ASSERT_EQ(actual.files.size(), expected.files.size());
    for (const auto& [name, content] : expected.files) {
      SCOPED_TRACE("file " + name);
      ASSERT_EQ(actual.files.count(name), 1u);
      EXPECT_TRUE(actual.files.at(name) == content) << describeDifference(content, actual.files.at(name));
    }
  }
}

}  // namespace
