/*
 * Builds a target against a fake set of effects and compares the whole log with the expected text,
 * so a missing, extra or misplaced step fails the test. The fake and the build's own echo lines
 * write to one stream, settings().logFile, which must therefore be open for the length of the
 * build and closed before the log is read. A second test asks chooseBuildEffects() for the dry-run
 * effects, calls them with arguments that would fail or leave traces if acted on, and then checks
 * that the directory is unchanged.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "build/effects.h"
#include "build/pipeline.h"
#include "cli/settings.h"
#include "fs/paths.h"
#include "support/fixture.h"
#include "support/tempdir.h"

using namespace testing_support;

namespace {

constexpr char kWorkDir[] = "/w/kiln-fake";

// Effects that only write a line per call into the log, between the echo
// lines, so that the log shows every step in the order it came.
class RecordingEffects : public BuildEffects {
 public:
  std::string makeWorkDirectory(const std::string& outputName) override {
    note("makeWorkDirectory " + outputName);
    // No such directory is made. The build derives its later paths from this answer, such as
    // /w/kiln-fake/obj and /w/kiln-fake/prod, which is why the expected log can be written out in
    // full.
    return kWorkDir;
  }
  void makeBuildDirectory(const std::string& path) override { note("makeBuildDirectory " + path); }
  void enterDirectory(const std::string& path) override { note("enterDirectory " + path); }
  void writeBuildConfig(const std::string& configFilePath, const std::string& sourceDir, const std::string& buildDir,
                        const std::string& workProductPath, const std::string& targetName) override {
    note("writeBuildConfig " + configFilePath + " " + sourceDir + " " + buildDir + " " + workProductPath + " " +
         targetName);
  }
  void runBuildCommand(const std::string& command, const std::string& outputName) override {
    note("runBuildCommand " + command + " " + outputName);
  }
  void requireProduct(const std::string& workProductPath) override { note("requireProduct " + workProductPath); }
  void deliverProduct(const std::string& workProductPath, const std::string& finalPath) override {
    note("deliverProduct " + workProductPath + " " + finalPath);
  }
  void removeWorkDirectory(const std::string& workDir) override { note("removeWorkDirectory " + workDir); }

 private:
  // Writes to the same FILE as the echo lines, so buffering cannot reorder the two kinds of line.
  // The "> " prefix tells an effect from an echo.
  static void note(const std::string& call) { std::fprintf(settings().logFile, "> %s\n", call.c_str()); }
};

class BuildTargetSteps : public KilnTest {
 protected:
  void SetUp() override {
    KilnTest::SetUp();
    // The output directory has to be real even with fake effects: the test lists it after each
    // build.
    makeDirectories(dir_ / "out");
    settings().makeName = "/opt/make";
    settings().jobs = 3;
    settings().workRoot = "/w";
  }

  // The log of one build of `cat` as `prod` with the recording effects.
  std::string logOfBuild() {
    const std::string log = dir_ / "kiln.log";
    // Mode "w" empties the file, so a second build in the same test starts from a blank log.
    settings().logFile = std::fopen(log.c_str(), "w");
    RecordingEffects effects;
    buildTarget(effects, "/k", "cat", "prod", dir_ / "out");
    // Closing flushes the buffered lines, so it must come before readFile. The pointer is then
    // cleared, because settings() outlives this call and would otherwise hold a closed stream.
    std::fclose(settings().logFile);
    settings().logFile = nullptr;
    return readFile(log);
  }

  TempDir dir_;
};

// The lines of a log, each with its newline.
std::string linesOf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST_F(BuildTargetSteps, EveryEffectComesInItsPlaceBetweenTheEchoLines) {
  const std::string product = dir_ / "out/prod";
  const std::string work = kWorkDir;
  // The name and the 3 after -j come from the settings made in SetUp.
  const std::string command = "/opt/make -r -j3 -Oline KILN_MK='" + work + "/kiln.mk'";
  const std::vector<std::string> delivered = {
      "# build " + product + " from target cat",
      "> makeWorkDirectory prod",
      "mkdir " + work,
      "mkdir " + work + "/obj",
      "> makeBuildDirectory " + work + "/obj",
      "cd /k/src",
      "> enterDirectory /k/src",
      "> writeBuildConfig " + work + "/kiln.mk /k/src " + work + "/obj " + work + "/prod cat",
      command,
      "> runBuildCommand " + command + " prod",
      "> requireProduct " + work + "/prod",
      "mv " + work + "/prod " + product,
      "> deliverProduct " + work + "/prod " + product,
  };
  // These two steps have no echo line. The build goes back to the starting directory before the
  // work directory is removed; the fake never really changes directory, so currentDirectory()
  // still names that start.
  const std::vector<std::string> cleanUp = {"> enterDirectory " + currentDirectory(), "> removeWorkDirectory " + work};
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "work directory kept" : "work directory removed");
    settings().keepWorkDir = keep;
    // With keep set the log must end at deliverProduct. The parentheses are needed, since + binds
    // tighter than ?: does.
    EXPECT_EQ(logOfBuild(), linesOf(delivered) + (keep ? "" : linesOf(cleanUp)));
    EXPECT_EQ(entries(dir_ / "out"), std::vector<std::string>{}) << "the probe leaves nothing";
  }
}

TEST_F(BuildTargetSteps, DryRunChoosesEffectsThatTouchNothing) {
  EXPECT_NE(dynamic_cast<RealBuildEffects*>(chooseBuildEffects().get()), nullptr);
  settings().dryRun = true;
  const std::unique_ptr<BuildEffects> dry = chooseBuildEffects();
  // An ASSERT, not an EXPECT: with the real effects the calls below would run commands and remove
  // directories, so the test has to stop here.
  ASSERT_EQ(dynamic_cast<RealBuildEffects*>(dry.get()), nullptr);
  settings().workRoot = dir_.path();
  // The X's are the part mkdtemp would replace. Getting them back unchanged shows that no
  // directory was made.
  EXPECT_EQ(dry->makeWorkDirectory("prod"), dir_ / "kiln-XXXXXX");
  dry->makeBuildDirectory(dir_ / "kiln-XXXXXX/obj");
  dry->enterDirectory(dir_ / "missing");
  dry->writeBuildConfig(dir_ / "kiln.mk", "/k/src", "/w/obj", "/w/prod", "cat");
  dry->runBuildCommand("exit 1", "prod");
  dry->requireProduct(dir_ / "missing");
  dry->deliverProduct(dir_ / "missing", dir_ / "out/prod");
  // This directory exists, so a real removal would show in the listing below, which expects "out"
  // and nothing else.
  dry->removeWorkDirectory(dir_ / "out");
  EXPECT_EQ(entries(dir_.path()), std::vector<std::string>{"out"});
  EXPECT_EQ(currentDirectory(), absolutePath("."));
}

}  // namespace
