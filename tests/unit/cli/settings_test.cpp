/*
 * Checks parseDecimal against a table of texts and a default Settings record against its starting
 * values. In the table a text without leading digits gives 0, and a number out of range gives the
 * nearer int32 limit.
 */
#include "cli/settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace {

// Parsing is base 10 and stops at the first character that does not fit, so "0x10" gives 0.
TEST(ParseDecimal, FollowsStrtolAndClampsToInt32) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"12", 12},
      {" 7x", 7},
      {"\t\n 4", 4},
      {"", 0},
      {"abc", 0},
      {"-3", -3},
      {"+5", 5},
      {"0x10", 0},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"99999999999999999999999999", INT32_MAX},
      {"-99999999999999999999999999", INT32_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("text '") + c.text + "'");
    EXPECT_EQ(parseDecimal(c.text), c.value);
  }
}

TEST(Settings, FreshRecordHasTheInitialValues) {
  const Settings s;
  EXPECT_EQ(s.makeName, "gmake");
  EXPECT_EQ(s.jobs, 0);
  EXPECT_EQ(s.parallel, 0);
  EXPECT_EQ(s.logFile, nullptr);
  EXPECT_FALSE(s.buildAll || s.quiet || s.verbose || s.dryRun || s.keepWorkDir || s.workRootGiven);
}

}  // namespace
