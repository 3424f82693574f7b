// A parallel --all against the same run one target after another: the fake
// make finishes its targets in an order the test chooses (each waits for its
// turn through a FIFO), writes to both streams before and after that wait,
// and what the user sees must not tell the two runs apart.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pipeline_fixture.h"
#include "support/catalogue_names.h"

using namespace testing_support;

namespace {

// A run that hangs shows as killed after this long, instead of holding up
// the whole suite.
constexpr char kRunLimitSeconds[] = "60";

struct Observed {
  int status = -1;
  std::string out;
  std::string err;
  std::string log;
  std::vector<std::string> products;
  std::vector<std::string> workDirs;
};

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

// The targets in reverse catalogue order, each finishing before the one
// before it: every target but the last waits for its turn with its output
// held, and the first one comes to the front while its make still runs.
std::vector<std::string> reversed() { return {kCatalogueNames.rbegin(), kCatalogueNames.rend()}; }

// Neighbours swapped (tac before cat, head before rev, ...): every other
// target finishes while the one before it still builds, also when only a
// few run at once.
std::vector<std::string> pairsSwapped() {
  std::vector<std::string> order = kCatalogueNames;
  for (std::size_t i = 0; i + 1 < order.size(); i += 2) std::swap(order[i], order[i + 1]);
  return order;
}

std::vector<std::string> without(std::vector<std::string> names, const std::string& name) {
  names.erase(std::remove(names.begin(), names.end(), name), names.end());
  return names;
}

class ParallelTest : public PipelineTest {
 protected:
  ParallelTest() {
    env["FAKE_TALK"] = "1";
    makeDirectories(path("rec/turn"));
    // Held open for reading and writing, so that the fake makes neither
    // block on opening a turn nor lose one passed on before its reader came.
    for (const std::string& name : kCatalogueNames) {
      makeFifo(path("rec/turn/" + name));
      turns_.push_back(open(path("rec/turn/" + name).c_str(), O_RDWR | O_CLOEXEC));
    }
  }
  ~ParallelTest() override {
    for (const int fd : turns_) close(fd);
  }

  static void makeFifo(const std::string& fifo) { ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << fifo; }

  std::vector<std::string> allArgs(const std::vector<std::string>& extra) const {
    std::vector<std::string> args = {"--input", kitFile(), "--all", "--output-dir", outDir(), "--log", path("log")};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  // Runs kiln on a clean output directory (but for `planted`) and work root,
  // both streams into one pipe when `combined`, and collects what it left.
  Observed observe(const std::vector<std::string>& args, bool combined = false) {
    for (const std::string& dir : {outDir(), tmpDir(), path("wr")}) removeAll(dir);
    makeDirectories(outDir());
    makeDirectories(tmpDir());
    if (!planted.empty()) writeFile(outDir() + "/" + planted, "planted\n");
    std::vector<std::string> all = {"-s", "KILL", kRunLimitSeconds, kilnPath()};
    if (combined) all = {"-c", "exec \"$0\" \"$@\" 2>&1", kilnPath()};
    all.insert(all.end(), args.begin(), args.end());
    const RunResult r = runProgram(combined ? "/bin/sh" : "/usr/bin/timeout", all, env, top());
    Observed seen{r.status, withTemplate(r.out), withTemplate(r.err), withTemplate(readFile(path("log"))), {}, {}};
    for (const std::string& name : entries(outDir())) {
      seen.products.push_back(name + ": " + withTemplate(readFile(outDir() + "/" + name)));
    }
    seen.workDirs = entries(tmpDir());
    for (std::string& dir : seen.workDirs) dir = withTemplate(dir);
    return seen;
  }

  Observed sequential(const std::vector<std::string>& extra, bool combined = false) {
    env.erase("FAKE_ORDER");
    return observe(allArgs(extra), combined);
  }

  Observed parallel(const std::vector<std::string>& extra, const std::vector<std::string>& order, int width,
                    bool combined = false) {
    env["FAKE_ORDER"] = joined(order);
    std::vector<std::string> args = allArgs(extra);
    args.insert(args.end(), {"--parallel", std::to_string(width)});
    const Observed seen = observe(args, combined);
    env.erase("FAKE_ORDER");
    return seen;
  }

  static void expectSame(const Observed& alone, const Observed& side) {
    EXPECT_EQ(side.status, alone.status);
    EXPECT_EQ(side.out, alone.out);
    EXPECT_EQ(side.err, alone.err);
    EXPECT_EQ(side.log, alone.log);
    EXPECT_EQ(side.products, alone.products);
    EXPECT_EQ(side.workDirs, alone.workDirs);
  }

  // A product planted before the run, or empty.
  std::string planted;

 private:
  std::vector<int> turns_;
};

TEST_F(ParallelTest, SeenExactlyAsTheRunOneTargetAfterAnother) {
  const struct {
    const char* label;
    std::vector<std::string> args;
    const char* mode;     // FAKE_MODE
    const char* planted;  // a product there before the run
    bool combined;        // standard output and error into one pipe
  } cases[] = {
      {"success", {}, "product", "", false},
      {"verbose", {"-v"}, "product", "", false},
      {"quiet", {"-q"}, "product", "", false},
      {"verbose, both streams in one pipe", {"-v"}, "product", "", true},
      {"keeping the work directories", {"-v", "--keep-work-dir"}, "product", "", false},
      {"a given work root", {"-v", "--work-root", path("wr")}, "product", "", false},
      {"a failed build in the middle", {"-v"}, "fail-at-tr", "", false},
      {"a failed build in the middle, both streams in one pipe", {"-v"}, "fail-at-tr", "", true},
      {"no product left in the middle", {}, "none-at-tr", "", false},
      {"an existing product in the middle", {"-v"}, "product", "tr", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    env["FAKE_MODE"] = c.mode;
    planted = c.planted;
    const Observed alone = sequential(c.args, c.combined);
    const std::vector<std::string> runs[] = {without(reversed(), planted), without(pairsSwapped(), planted)};
    for (const int width : {24, 3}) {
      SCOPED_TRACE("--parallel " + std::to_string(width));
      // With only three at once, a target waits for its turn only on one
      // that has started.
      expectSame(alone, parallel(c.args, width == 24 ? runs[0] : runs[1], width, c.combined));
    }
  }
}

}  // namespace

namespace {

// tac floods both streams while cat, in front, still builds: megabytes held
// in files come out whole and in their place.
TEST_F(ParallelTest, HeldOutputOfMegabytesComesOutWhole) {
  env["FAKE_MODE"] = "product";
  env["FAKE_FLOOD"] = "tac";
  const Observed alone = sequential({"-v"});
  ASSERT_GT(alone.out.size(), 4000000u);
  ASSERT_GT(alone.err.size(), 2000000u);
  const Observed side = parallel({"-v"}, reversed(), 24);
  EXPECT_EQ(side.status, 0);
  // Compared as flags: a difference printed whole would be megabytes long.
  EXPECT_TRUE(side.out == alone.out) << side.out.size() << " bytes, alone " << alone.out.size();
  EXPECT_TRUE(side.err == alone.err) << side.err.size() << " bytes, alone " << alone.err.size();
  EXPECT_EQ(side.log, alone.log);
}

TEST_F(ParallelTest, TheVariableGivesTheCountWhenTheOptionDoesNot) {
  env["FAKE_MODE"] = "product";
  const Observed alone = sequential({});
  // Built one at a time, the reverse order would never let cat finish.
  env["KILN_PARALLEL"] = "24";
  expectSame(alone, parallel({}, reversed(), 0));
  env["KILN_PARALLEL"] = "1";
  expectSame(alone, parallel({}, reversed(), 24));
}

TEST_F(ParallelTest, ACountBelowOneIsRefusedBeforeAnythingIsMade) {
  const struct {
    const char* option;    // null: not given
    const char* variable;  // KILN_PARALLEL, null: unset
    const char* source;
  } cases[] = {
      {"-2", nullptr, "--parallel"}, {nullptr, "0", "KILN_PARALLEL"}, {nullptr, "abc", "KILN_PARALLEL"},
      {"0", "-1", "KILN_PARALLEL"},  {"-1", "4", "--parallel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    std::vector<std::string> args = allArgs({"-v"});
    if (c.option != nullptr) args.insert(args.end(), {"--parallel", c.option});
    env.erase("KILN_PARALLEL");
    if (c.variable != nullptr) env["KILN_PARALLEL"] = c.variable;
    const RunResult r = kiln(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("kiln: the parallel count from ") + c.source + " must be at least 1\n");
    EXPECT_FALSE(pathExists(path("log")));
    EXPECT_EQ(entries(tmpDir()), std::vector<std::string>{});
  }
}

// One target, or a dry run of all: --parallel is accepted and changes nothing.
TEST_F(ParallelTest, WithoutAllOrInADryRunNothingChanges) {
  const std::vector<std::string> runs[] = {buildArgs("tr"), allArgs({"--dry-run"})};
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(args.back());
    const auto freshKiln = [this](const std::vector<std::string>& words) {
      removeAll(outDir());
      makeDirectories(outDir());
      return kiln(words);
    };
    const RunResult alone = freshKiln(args);
    std::vector<std::string> parallelArgs = args;
    parallelArgs.insert(parallelArgs.end(), {"--parallel", "4"});
    const RunResult side = freshKiln(parallelArgs);
    EXPECT_EQ(side.status, alone.status);
    EXPECT_EQ(withTemplate(side.out), withTemplate(alone.out));
    EXPECT_EQ(side.err, alone.err);
  }
}

}  // namespace
