// The kit's makefile as kiln drives it: incremental rebuilds through the
// compiler's header dependencies, quiet builds and the meaning of the
// configuration options.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kit_support.h"
#include "support/process.h"
#include "support/tempdir.h"

using namespace testing_support;
using namespace kit_testing;

namespace {

// The compile lines make echoed, one per object built.
std::vector<std::string> compileLines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (line.find(" -c '") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

class KitMakefile : public testing::Test {
 protected:
  RunResult kiln(std::vector<std::string> args) { return runKiln(args, kilnEnvironment(dir_.path()), dir_.path()); }
  std::string path(const std::string& relative) const { return dir_ / relative; }
  TempDir dir_;
};

class IncrementalBuild : public KitMakefile {
 protected:
  void SetUp() override {
    copyKit(path("kit"));
    makeDirectories(path("out"));
  }

  // Builds cut in the kept work directory W/cut and returns make's output.
  RunResult buildCut() {
    return kiln({"--target", "cut", "--input", path("kit/Kilnfile"), "--output-dir", path("out"), "--work-root",
                 path("work"), "--keep-work-dir", "--jobs", "4"});
  }

  std::map<std::string, long long> objectTimes() {
    std::map<std::string, long long> times;
    for (const char* stem : {"cut", "fields", "kitio", "lines", "numbers"}) {
      times[stem] = modificationTime(path("work/cut/obj/") + stem + ".o");
    }
    return times;
  }

  // Makes a source newer than every object, whatever the clock's grain.
  void touchSource(const std::string& name, const std::map<std::string, long long>& times) {
    long long newest = 0;
    for (const auto& [stem, time] : times) newest = std::max(newest, time);
    setModificationTime(path("kit/src/" + name), newest + 2000000000LL);
  }

  void expectRebuilt(const std::map<std::string, long long>& before, const std::vector<std::string>& rebuilt) {
    const std::map<std::string, long long> after = objectTimes();
    for (const auto& [stem, time] : before) {
      SCOPED_TRACE(stem);
      const bool expected = std::find(rebuilt.begin(), rebuilt.end(), stem) != rebuilt.end();
      EXPECT_EQ(after.at(stem) != time, expected);
    }
  }
};

TEST_F(IncrementalBuild, TouchingOneSourceRecompilesOnlyItsObject) {
  ASSERT_EQ(buildCut().status, 0);
  const auto before = objectTimes();
  ASSERT_EQ(unlink(path("out/cut").c_str()), 0);  // kiln never replaces a product
  touchSource("fields.c", before);

  const RunResult second = buildCut();
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  expectRebuilt(before, {"fields"});
  const std::vector<std::string> compiled = compileLines(second.out);
  ASSERT_EQ(compiled.size(), 1u) << second.out;
  EXPECT_NE(compiled[0].find("/fields.c'"), std::string::npos) << compiled[0];
  EXPECT_EQ(permissionsOf(path("out/cut")), 0755u);
  const RunResult run = runProgram(path("out/cut"), {"-d", ":", "-f", "2"}, {}, path(""), "a:b\n");
  EXPECT_EQ(run.out, "b\n");
}

TEST_F(IncrementalBuild, TouchingAHeaderRecompilesWhatIncludesIt) {
  ASSERT_EQ(buildCut().status, 0);
  auto before = objectTimes();
  ASSERT_EQ(unlink(path("out/cut").c_str()), 0);
  touchSource("fields.h", before);
  ASSERT_EQ(buildCut().status, 0);
  expectRebuilt(before, {"cut", "fields"});

  before = objectTimes();
  ASSERT_EQ(unlink(path("out/cut").c_str()), 0);
  touchSource("kit.h", before);
  ASSERT_EQ(buildCut().status, 0);
  expectRebuilt(before, {"cut", "fields", "kitio", "lines", "numbers"});
}

TEST_F(IncrementalBuild, NothingToDoStillDeliversTheProduct) {
  ASSERT_EQ(buildCut().status, 0);
  const auto before = objectTimes();
  ASSERT_EQ(unlink(path("out/cut").c_str()), 0);
  const RunResult second = buildCut();
  ASSERT_EQ(second.status, 0) << second.err;
  expectRebuilt(before, {});
  EXPECT_TRUE(compileLines(second.out).empty()) << second.out;
  EXPECT_EQ(permissionsOf(path("out/cut")), 0755u);
}

TEST_F(KitMakefile, QuietBuildPrintsNothing) {
  const RunResult r = kiln({"-q", "--target", "tr", "--input", kitInput(), "--output-dir", path(""), "--jobs", "4"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(pathExists(path("tr")));
}

TEST_F(KitMakefile, ConfigurationOptionsReachEveryCompile) {
  writeFile(path("user.mk"), "CPPFLAGS += -DFROM_USER_MAKEFILE\n");
  const RunResult r =
      kiln({"--target", "cut", "--input", kitInput(), "--output-dir", path(""), "--config-a", "-g3", "--config-b",
            "KIT_NOTE=1", "--config-c", "CFLAGS += -O0", "--config-path", path("user.mk")});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> compiled = compileLines(r.out);
  ASSERT_EQ(compiled.size(), 5u) << r.out;
  for (const std::string& line : compiled) {
    SCOPED_TRACE(line);
    EXPECT_NE(line.find(" -g3 "), std::string::npos);
    EXPECT_NE(line.find(" -DKIT_NOTE=1 "), std::string::npos);
    EXPECT_NE(line.find(" -O0 "), std::string::npos);
    EXPECT_EQ(line.find(" -O2 "), std::string::npos) << "the --config-c line replaces the default";
    EXPECT_NE(line.find(" -DFROM_USER_MAKEFILE "), std::string::npos);
  }
  const RunResult run = runProgram(path("cut"), {"-c", "2-"}, {}, path(""), "abc\n");
  EXPECT_EQ(run.out, "bc\n");
}

TEST_F(KitMakefile, RefusesToRunWithoutKilnMk) {
  const RunResult r =
      runProgram("/usr/bin/make", {"-r", "-C", kitDirectory() + "/src"}, {{"PATH", "/usr/bin:/bin"}}, path(""));
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("KILN_MK is not set"), std::string::npos) << r.err;
}

TEST_F(KitMakefile, AFailedCompileFailsTheBuild) {
  writeFile(path("bad.mk"), "CFLAGS += -fno-such-flag-for-the-kit\n");
  const RunResult r = kiln({"--target", "seq", "--input", kitInput(), "--output-dir", path(""), "--config-path",
                            path("bad.mk"), "--work-root", path("work")});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(pathExists(path("seq")));
  EXPECT_FALSE(pathExists(path("work/seq/seq")));
}

}  // namespace
