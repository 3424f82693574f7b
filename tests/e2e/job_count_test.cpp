// The job count's bound with the real GNU make, which hangs for good from
// about 70,000 jobs up: the largest count allowed reaches make and builds,
// one more is refused before make runs, from the option and the variable.
#include <string>
#include <vector>

#include "pipeline_fixture.h"

namespace testing_support {
namespace {

class JobCountTest : public PipelineTest {
 protected:
  JobCountTest() {
    writeFile(sourceDir() + "/Makefile",
              "include $(KILN_MK)\n"
              "$(KILN_PRODUCT):\n"
              "\t@echo built > $@\n");
    env["PATH"] = path("bin") + ":/usr/bin:/bin";
  }
};

TEST_F(JobCountTest, AtMost65535JobsReachMake) {
  const struct {
    const char* label;
    const char* option;  // null: not given
    const char* variable;
    const char* report;  // null: delivered with that count
    const char* count;
  } cases[] = {
      {"option at the bound", "65535", nullptr, nullptr, "65535"},
      {"variable at the bound", nullptr, "65535", nullptr, "65535"},
      {"option above", "65536", nullptr, "--jobs", nullptr},
      {"variable above", nullptr, "65536", "KILN_JOBS", nullptr},
      {"option beyond 32 bits", "99999999999", nullptr, "--jobs", nullptr},
      {"variable beyond 32 bits", nullptr, "2147483648", "KILN_JOBS", nullptr},
      {"option wins over a huge variable", "3", "2147483648", nullptr, "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    removeAll(outDir());
    makeDirectories(outDir());
    std::vector<std::string> args = buildArgs("cat");
    args.insert(args.end(), {"-v", "--gmake", "/usr/bin/make"});
    if (c.option != nullptr) args.insert(args.end(), {"--jobs", c.option});
    env.erase("KILN_JOBS");
    if (c.variable != nullptr) env["KILN_JOBS"] = c.variable;
    const RunResult r = kiln(args);
    if (c.report == nullptr) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.out.find(std::string("/usr/bin/make -r -j") + c.count + " -Oline "), std::string::npos) << r.out;
      EXPECT_EQ(readFile(outDir() + "/cat"), "built\n");
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err,
                std::string("kiln: the job count from ") + c.report + " is above 65535, more than make can run\n");
      EXPECT_EQ(r.out.find("/usr/bin/make"), std::string::npos) << r.out;
      EXPECT_EQ(entries(outDir()), std::vector<std::string>{});
    }
  }
}

// A count make cannot run is a settings error: refused before the log, the
// work directory or anything else is made, by a dry run as by a real run.
TEST_F(PipelineTest, CountsMakeCannotRunAreRefusedBeforeAnythingIsMade) {
  const struct {
    const char* label;
    const char* option;    // null: not given
    const char* variable;  // null: unset
    std::string report;
  } cases[] = {
      {"negative option", "-3", nullptr, "the job count from --jobs is -3, but make needs at least 1"},
      {"option above", "70000", nullptr, "the job count from --jobs is above 65535, more than make can run"},
      {"variable without digits", nullptr, "abc", "the job count from KILN_JOBS is 0, but make needs at least 1"},
      {"empty variable", nullptr, "", "the job count from KILN_JOBS is 0, but make needs at least 1"},
      {"variable zero", nullptr, "0", "the job count from KILN_JOBS is 0, but make needs at least 1"},
      {"negative variable", nullptr, "-1", "the job count from KILN_JOBS is -1, but make needs at least 1"},
      {"option 0 is not given", "0", "abc", "the job count from KILN_JOBS is 0, but make needs at least 1"},
  };
  for (const auto& c : cases) {
    for (const bool dryRun : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (dryRun ? ", dry run" : ""));
      std::vector<std::string> args = buildArgs("cat");
      args.insert(args.end(), {"-v", "--log", path("log")});
      if (dryRun) args.emplace_back("--dry-run");
      if (c.option != nullptr) args.insert(args.end(), {"--jobs", c.option});
      env.erase("KILN_JOBS");
      if (c.variable != nullptr) env["KILN_JOBS"] = c.variable;
      const RunResult r = kiln(args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "kiln: " + c.report + "\n");
      EXPECT_EQ(r.out, "");
      EXPECT_FALSE(pathExists(path("log")));
      EXPECT_EQ(entries(tmpDir()), std::vector<std::string>{});
      EXPECT_EQ(entries(outDir()), std::vector<std::string>{});
      EXPECT_FALSE(makeRan());
    }
  }
}

}  // namespace
}  // namespace testing_support
