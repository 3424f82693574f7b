#include <gtest/gtest.h>

#include "support/process.h"
#include "support/tempdir.h"

using namespace testing_support;

TEST(Smoke, VersionRuns) {
  TempDir dir;
  const RunResult r = runKiln({"--version"}, {}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "kiln 1.0.0\n");
}
