#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/tempdir.h"

namespace testing_support {

// A kit with a Kilnfile and an empty src/, a bin/ directory holding a fake
// make (as gmake) and the four tools, an output and a work-root directory,
// and the record the fake make writes. kiln runs in the fixture's top.
class PipelineTest : public testing::Test {
 protected:
  PipelineTest();

  // kiln with the fake make: a run that hangs is cut off within seconds.
  RunResult kiln(const std::vector<std::string>& args) { return runKiln(args, env, top(), kFakeBuildBound); }
  // Runs a copy of kiln in the fixture, where any user can reach it, as uid
  // and gid kNobody with no extra groups.
  RunResult unprivilegedKiln(const std::vector<std::string>& args);

  const std::string& top() const { return dir_.path(); }
  std::string path(const std::string& relative) const { return dir_ / relative; }
  std::string kitFile() const { return path("kit/Kilnfile"); }
  std::string sourceDir() const { return path("kit/src"); }
  std::string outDir() const { return path("out"); }
  std::string tmpDir() const { return path("tmp"); }
  // Arguments that build `target` into out/.
  std::vector<std::string> buildArgs(const std::string& target) const;

  // What the fake make recorded about its last run.
  std::vector<std::string> makeArgv() const;
  std::string makeCwd() const;
  std::string makeConfig() const { return readFile(path("rec/kiln.mk")); }
  std::vector<std::string> products() const;
  bool makeRan() const { return pathExists(path("rec/argv")); }

  Environment env;

 private:
  TempDir dir_;
};

std::vector<std::string> lines(const std::string& text);

// The text with the six unique characters of every work-directory name
// replaced by the template's X's, as a dry run shows them.
std::string withTemplate(const std::string& text);

}  // namespace testing_support
