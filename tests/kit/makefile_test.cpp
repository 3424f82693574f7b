// The kit's makefile as kiln drives it: incremental rebuilds through the
// compiler's header dependencies and through the recorded settings, the
// build output, and the meaning of the configuration options.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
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

// The compile commands make echoed, one per object built (with V=1).
std::vector<std::string> compileLines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (line.find(" -c '") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// The short lines of the default output ("CC cut.o", "LD cut"), sorted: with
// several jobs their order varies.
std::vector<std::string> stepLines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    for (const char* step : {"CC ", "AR ", "LD ", "STRIP ", "INSTALL "}) {
      if (line.rfind(step, 0) == 0 && line.find(' ', std::string(step).size()) == std::string::npos) {
        lines.push_back(line);
      }
    }
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<std::string> sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The objects of cut: its own two and the kit's shared helpers.
const std::vector<std::string> kCutObjects = {"cut",   "fields", "blockio", "ends",
                                              "kitio", "lines",  "numbers", "options"};

// What building cut runs, by the steps a change reaches.
const std::vector<std::string> kEveryStep = {"CC cut.o",    "CC fields.o", "CC blockio.o", "CC ends.o",
                                             "CC kitio.o",  "CC lines.o",  "CC numbers.o", "CC options.o",
                                             "AR libkit.a", "LD cut",      "STRIP cut",    "INSTALL cut"};
const std::vector<std::string> kLinkSteps = {"LD cut", "STRIP cut", "INSTALL cut"};
const std::vector<std::string> kArchiveSteps = {"AR libkit.a", "LD cut", "STRIP cut", "INSTALL cut"};
const std::vector<std::string> kStripSteps = {"STRIP cut", "INSTALL cut"};
const std::vector<std::string> kInstallOnly = {"INSTALL cut"};

Environment withVariables(Environment environment, const Environment& extra) {
  for (const auto& [name, value] : extra) environment[name] = value;
  return environment;
}

// A compiler driver that, as a distributing one does, first runs the
// preprocessor on its own where it was started, without the compile's -o,
// and only then compiles.
constexpr char kPreprocessingDriver[] = R"(#!/bin/sh
preprocess() {
  drop=no
  for word in "$@"; do
    shift
    if [ "$drop" = yes ]; then drop=no; continue; fi
    case $word in
      -o) drop=yes ;;
      -c) ;;
      *) set -- "$@" "$word" ;;
    esac
  done
  /usr/bin/cc -E "$@" >/dev/null
}
case " $* " in
  *" -c "*) preprocess "$@" || exit ;;
esac
exec /usr/bin/cc "$@"
)";

std::string wrapperOf(const std::string& tool) { return "#!/bin/sh\nexec " + tool + " \"$@\"\n"; }

class KitMakefile : public testing::Test {
 protected:
  RunResult kiln(std::vector<std::string> args, const Environment& extra = {}) {
    return runKiln(args, withVariables(kilnEnvironment(dir_.path()), extra), dir_.path());
  }
  std::string path(const std::string& relative) const { return dir_ / relative; }

  // Gives `file` a modification time just after that of everything in
  // `directory`, so that make sees it newer whatever the clock's grain.
  void makeNewerThan(const std::string& file, const std::string& directory) {
    long long newest = 0;
    for (const auto& [name, content] : directoryFiles(directory)) {
      newest = std::max(newest, modificationTime(directory + "/" + name));
    }
    setModificationTime(file, newest + 1);
  }

  // Builds cut from `input` in the kept work directory `workRoot`/cut into
  // the directory `out`, which it makes.
  RunResult buildCutIn(const std::string& input, const std::string& workRoot, const std::string& out,
                       const std::vector<std::string>& options, const Environment& extra,
                       const std::string& jobs = "4") {
    makeDirectories(out);
    std::vector<std::string> args = {"--target",        "cut",    "--input",     input,
                                     "--output-dir",    out,      "--work-root", workRoot,
                                     "--keep-work-dir", "--jobs", jobs};
    args.insert(args.end(), options.begin(), options.end());
    return kiln(args, extra);
  }

  // The program a build from nothing makes with these settings, in the same
  // work directory (whose path the linker may record).
  std::string cleanBuild(const std::string& input, const std::string& workRoot, const std::string& out,
                         const std::vector<std::string>& options, const Environment& extra) {
    removeAll(workRoot + "/cut");
    const RunResult r = buildCutIn(input, workRoot, out, options, extra);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return r.status == 0 ? readFile(out + "/cut") : std::string();
  }

  TempDir dir_;
};

class IncrementalBuild : public KitMakefile {
 protected:
  void SetUp() override {
    copyKit(path("kit"));
    makeDirectories(path("out"));
  }

  // Builds cut in the kept work directory W/cut and returns make's output.
  RunResult buildCut(const Environment& extra = {}, const std::string& jobs = "4") {
    return buildCutIn(path("kit/Kilnfile"), path("work"), path("out"), {}, extra, jobs);
  }

  std::map<std::string, long long> objectTimes() {
    std::map<std::string, long long> times;
    for (const std::string& stem : kCutObjects) {
      times[stem] = modificationTime(path("work/cut/obj/") + stem + ".o");
    }
    return times;
  }

  // Makes a source newer than everything in the build directory.
  void touchSource(const std::string& name) { makeNewerThan(path("kit/src/" + name), path("work/cut/obj")); }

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
  touchSource("fields.c");

  const RunResult second = buildCut();
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  expectRebuilt(before, {"fields"});
  EXPECT_EQ(stepLines(second.out), sorted({"CC fields.o", "LD cut", "STRIP cut", "INSTALL cut"})) << second.out;
  EXPECT_EQ(permissionsOf(path("out/cut")), 0755u);
  const RunResult run = runProgram(path("out/cut"), {"-d", ":", "-f", "2"}, {}, path(""), "a:b\n");
  EXPECT_EQ(run.out, "b\n");
}

TEST_F(IncrementalBuild, TouchingAHeaderRecompilesWhatIncludesIt) {
  ASSERT_EQ(buildCut().status, 0);
  auto before = objectTimes();
  ASSERT_EQ(unlink(path("out/cut").c_str()), 0);
  touchSource("fields.h");
  ASSERT_EQ(buildCut().status, 0);
  expectRebuilt(before, {"cut", "fields"});

  before = objectTimes();
  ASSERT_EQ(unlink(path("out/cut").c_str()), 0);
  touchSource("kit.h");
  ASSERT_EQ(buildCut().status, 0);
  expectRebuilt(before, kCutObjects);
}

TEST_F(IncrementalBuild, NothingToDoStillDeliversTheProduct) {
  ASSERT_EQ(buildCut().status, 0);
  const auto before = objectTimes();
  ASSERT_EQ(unlink(path("out/cut").c_str()), 0);
  const RunResult second = buildCut();
  ASSERT_EQ(second.status, 0) << second.err;
  expectRebuilt(before, {});
  EXPECT_EQ(stepLines(second.out), kInstallOnly) << second.out;
  EXPECT_EQ(permissionsOf(path("out/cut")), 0755u);
}

// A driver that preprocesses where it runs and without -o must find the
// dependency files named: nothing lands in the sources, and header tracking
// still works.
TEST_F(IncrementalBuild, APreprocessingDriverWritesNothingIntoTheSources) {
  makeDirectories(path("driver"));
  writeFile(path("driver/cc"), kPreprocessingDriver, 0755);
  const Environment driver = {{"KILN_TOOLDIR", path("driver")}};
  const std::string tree = treeSnapshot(path("kit"));

  const RunResult first = buildCut(driver);
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(treeSnapshot(path("kit")), tree);
  for (const std::string& stem : kCutObjects) {
    SCOPED_TRACE(stem);
    const std::string object = path("work/cut/obj/") + stem + ".o";
    EXPECT_EQ(readFile(path("work/cut/obj/") + stem + ".d").rfind(object + ":", 0), 0u);
  }

  const auto before = objectTimes();
  ASSERT_EQ(unlink(path("out/cut").c_str()), 0);
  touchSource("fields.h");
  const std::string touched = treeSnapshot(path("kit"));
  const RunResult second = buildCut(driver);
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  expectRebuilt(before, {"cut", "fields"});
  EXPECT_EQ(treeSnapshot(path("kit")), touched);
}

// A build stopped by a failure after the settings changed leaves the objects
// it did not reach for the next build to redo, though their record of the
// settings is then already up to date.
TEST_F(IncrementalBuild, ABuildStoppedAfterASettingsChangeLeavesNoStaleObject) {
  ASSERT_EQ(buildCut().status, 0);
  ASSERT_EQ(unlink(path("out/cut").c_str()), 0);
  const std::string source = readFile(path("kit/src/cut.c"));
  writeFile(path("kit/src/cut.c"), source + "\n#error stopped here\n");
  const Environment unoptimised = {{"CFLAGS", "-O0"}};
  ASSERT_NE(buildCut(unoptimised, "1").status, 0);

  writeFile(path("kit/src/cut.c"), source);
  makeNewerThan(path("kit/src/cut.c"), path("work/cut/obj"));
  const RunResult resumed = buildCut(unoptimised);
  ASSERT_EQ(resumed.status, 0) << resumed.out << resumed.err;
  EXPECT_EQ(stepLines(resumed.out), sorted(kEveryStep));
  EXPECT_TRUE(readFile(path("out/cut")) ==
              cleanBuild(path("kit/Kilnfile"), path("work"), path("clean"), {}, unoptimised));
}

// A change of any setting in a kept work directory redoes the steps it
// reaches and no others, and the program delivered is the one a build from
// nothing makes with the new settings.
struct SettingsChange {
  const char* label;
  std::vector<std::string> firstOptions;
  Environment firstEnvironment;
  std::vector<std::string> secondOptions;
  Environment secondEnvironment;
  std::vector<std::string> steps;  // what the second build runs
  bool newProgram;                 // whether its program must differ from the first
  // Runs between the builds, given the build directory.
  std::function<void(const std::string&)> beforeSecond = [](const std::string&) {};
};

class TrackedSettings : public KitMakefile {
 protected:
  void SetUp() override {
    writeFile(path("os.mk"), "CFLAGS = -Os\n");
    writeFile(path("os-again.mk"), "CFLAGS = -Os\n");
    writeFile(path("edited.mk"), "# nothing yet\n");
    for (const char* tool : {"cc", "ar", "strip"}) {
      makeDirectories(path(std::string("tools-") + tool));
      writeFile(path(std::string("tools-") + tool + "/" + tool), wrapperOf(std::string("/usr/bin/") + tool), 0755);
    }
    makeDirectories(path("alternatives"));
    writeFile(path("alternatives/one"), wrapperOf("/usr/bin/cc"), 0755);
    writeFile(path("alternatives/two"), wrapperOf("/usr/bin/cc"), 0755);
    pointCompilerAt("one");
  }

  void pointCompilerAt(const std::string& name) {
    unlink(path("alternatives/cc").c_str());
    ASSERT_EQ(symlink(name.c_str(), path("alternatives/cc").c_str()), 0);
  }
};

TEST_F(TrackedSettings, AChangedSettingRebuildsWhatItReaches) {
  const std::string configPath = "--config-path";
  const std::vector<SettingsChange> cases = {
      {"nothing changed", {}, {}, {}, {}, kInstallOnly, false},
      {"--config-a given", {}, {}, {"--config-a", "-O0 -g"}, {}, kEveryStep, true},
      {"--config-a dropped", {"--config-a", "-O0 -g"}, {}, {}, {}, kEveryStep, true},
      {"--config-b given", {}, {}, {"--config-b", "KIT_NOTE=1"}, {}, kEveryStep, false},
      {"--config-c CFLAGS", {}, {}, {"--config-c", "CFLAGS = -O1"}, {}, kEveryStep, true},
      {"--config-c CPPFLAGS", {}, {}, {"--config-c", "CPPFLAGS = -DKIT_NOTE"}, {}, kEveryStep, false},
      {"--config-c LDFLAGS", {}, {}, {"--config-c", "LDFLAGS = -Wl,--build-id=none"}, {}, kLinkSteps, true},
      {"--config-c LDLIBS", {}, {}, {"--config-c", "LDLIBS = -lm"}, {}, kLinkSteps, false},
      {"CFLAGS in the environment", {}, {}, {}, {{"CFLAGS", "-O0"}}, kEveryStep, true},
      {"CPPFLAGS in the environment", {}, {}, {}, {{"CPPFLAGS", "-DKIT_NOTE"}}, kEveryStep, false},
      {"LDFLAGS in the environment", {}, {}, {}, {{"LDFLAGS", "-Wl,--build-id=none"}}, kLinkSteps, true},
      {"LDLIBS in the environment", {}, {}, {}, {{"LDLIBS", "-lm"}}, kLinkSteps, false},
      {"a --config-path makefile given", {}, {}, {configPath, path("os.mk")}, {}, kEveryStep, true},
      {"another --config-path makefile with the same content",
       {configPath, path("os.mk")},
       {},
       {configPath, path("os-again.mk")},
       {},
       kEveryStep,
       false},
      {"the --config-path makefile edited",
       {configPath, path("edited.mk")},
       {},
       {configPath, path("edited.mk")},
       {},
       kEveryStep,
       true,
       [this](const std::string& objects) {
         writeFile(path("edited.mk"), "$(KILN_BUILDDIR)/fields.o: CFLAGS += -O0\n");
         makeNewerThan(path("edited.mk"), objects);
       }},
      {"another compiler", {}, {}, {}, {{"KILN_TOOLDIR", path("tools-cc")}}, kEveryStep, false},
      {"the compiler's path resolving to another file",
       {},
       {{"KILN_TOOLDIR", path("alternatives")}},
       {},
       {{"KILN_TOOLDIR", path("alternatives")}},
       kEveryStep,
       false,
       [this](const std::string&) { pointCompilerAt("two"); }},
      {"another archiver", {}, {}, {}, {{"KILN_TOOLDIR", path("tools-ar")}}, kArchiveSteps, false},
      {"another strip", {}, {}, {}, {{"KILN_TOOLDIR", path("tools-strip")}}, kStripSteps, false},
  };
  int row = 0;
  for (const SettingsChange& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string root = path("row" + std::to_string(++row));
    const std::string work = root + "/work";
    const RunResult first = buildCutIn(kitInput(), work, root + "/first", c.firstOptions, c.firstEnvironment);
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    c.beforeSecond(work + "/cut/obj");
    const RunResult second = buildCutIn(kitInput(), work, root + "/second", c.secondOptions, c.secondEnvironment);
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(stepLines(second.out), sorted(c.steps)) << second.out;

    const std::string delivered = readFile(root + "/second/cut");
    EXPECT_TRUE(delivered == cleanBuild(kitInput(), work, root + "/clean", c.secondOptions, c.secondEnvironment))
        << "not the program a build from nothing makes";
    if (c.newProgram) {
      EXPECT_FALSE(delivered == readFile(root + "/first/cut")) << "the old program was delivered";
    }
  }
}

TEST_F(KitMakefile, ConfigurationOptionsReachEveryCompile) {
  writeFile(path("user.mk"), "CPPFLAGS += -DFROM_USER_MAKEFILE\n");
  const RunResult r =
      kiln({"--target", "cut", "--input", kitInput(), "--output-dir", path(""), "--config-a", "-g3", "--config-b",
            "KIT_NOTE=1", "--config-c", "CFLAGS += -O0", "--config-path", path("user.mk")},
           {{"V", "1"}});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> compiled = compileLines(r.out);
  ASSERT_EQ(compiled.size(), kCutObjects.size()) << r.out;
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

// A failed compile fails the build and delivers nothing; the compiler's own
// message reaches the user with the short lines and under --quiet alike.
TEST_F(KitMakefile, AFailedCompileFailsTheBuildWithTheCompilersMessage) {
  writeFile(path("bad.mk"), "CFLAGS += -fno-such-flag-for-the-kit\n");
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "quiet" : "default");
    const std::string workRoot = path(quiet ? "work-quiet" : "work");
    std::vector<std::string> args = {"--target", "seq",           "--input",      kitInput(),    "--output-dir",
                                     path(""),   "--config-path", path("bad.mk"), "--work-root", workRoot};
    if (quiet) args.insert(args.begin(), "-q");
    const RunResult r = kiln(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("error: unrecognized command-line option '-fno-such-flag-for-the-kit'"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, quiet ? "" : "CC seq.o\n");
    EXPECT_FALSE(pathExists(path("seq")));
    EXPECT_FALSE(pathExists(workRoot + "/seq/seq"));
  }
}

// Settings the makefile cannot work with stop it before any step, with a
// message that names the fault, and nothing is delivered.
struct RefusalCase {
  const char* label;
  std::string input;
  std::vector<std::string> options;
  const char* message;
};

TEST_F(KitMakefile, RefusesSettingsItCannotWorkWith) {
  const std::vector<RefusalCase> cases = {
      {"no objects", kitInput(), {"--config-c", "KILN_OBJECTS :="}, "KILN_OBJECTS is empty"},
      {"a shared helper among the objects",
       kitInput(),
       {"--config-c", "KILN_OBJECTS += kitio.o"},
       "a target lists a shared helper among its own objects: kitio.o"},
  };
  int run = 0;
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string out = path("out" + std::to_string(++run));
    makeDirectories(out);
    std::vector<std::string> args = {"--target", "cut", "--input", c.input, "--output-dir", out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult r = kiln(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "a step ran";
    EXPECT_FALSE(pathExists(out + "/cut"));
  }
}

// Each path kiln hands the makefile may hold any byte but a newline; the
// characters make cannot take in a file name stop it before any step, with
// one line that names the path and the character, and nothing is written
// anywhere (a wildcard could have named another directory's files).
TEST_F(KitMakefile, RefusesEachCharacterMakeCannotUseInAPath) {
  const struct {
    const char* character;
    const char* name;
    const char* inMakeText;  // the character in a kiln.mk line, as make reads it back
  } characters[] = {
      {" ", "a blank", " "}, {"\t", "a tab", "\t"}, {":", "':'", ":"},  {";", "';'", ";"}, {"|", "'|'", "|"},
      {"=", "'='", "="},     {"%", "'%'", "%"},     {"*", "'*'", "*"},  {"?", "'?'", "?"}, {"[", "'['", "["},
      {"]", "']'", "]"},     {"#", "'#'", "\\#"},   {"$", "'$'", "$$"},
  };
  int run = 0;
  for (const auto& c : characters) {
    const std::string odd = std::string("a") + c.character + "b";
    const std::string kit = path("kit" + std::to_string(++run) + odd);
    copyKit(kit);
    writeFile(path("user" + odd + ".mk"), "CFLAGS += -O1\n");
    const std::string root = path("w" + std::to_string(run));
    const struct {
      const char* what;
      std::string input;
      std::vector<std::string> options;
      std::string refused;  // kiln-XXXXXX for a unique work directory
    } paths[] = {
        {"the path of kiln.mk", kitInput(), {"--work-root", root + odd}, root + odd + "/cut/kiln.mk"},
        {"the source directory", kit + "/Kilnfile", {"--work-root", root}, kit + "/src"},
        {"the build directory",
         kitInput(),
         {"--work-root", root, "--config-c", "KILN_BUILDDIR := " + path("obj") + "a" + c.inMakeText + "b"},
         path("obj") + odd},
        // A unique work directory: a named one would hold the name too.
        {"the product", kitInput(), {"--output-name", odd + ".x"}, path("kiln-XXXXXX/") + odd + ".x"},
        {"the --config-path makefile",
         kitInput(),
         {"--work-root", root, "--config-path", path("user" + odd + ".mk")},
         path("user" + odd + ".mk")},
    };
    for (const auto& p : paths) {
      SCOPED_TRACE(std::string(c.name) + " in " + p.what);
      const std::string out = path("out" + std::to_string(run));
      removeAll(out);
      makeDirectories(out);
      std::vector<std::string> args = {"--target", "cut", "--input", p.input, "--output-dir", out};
      args.insert(args.end(), p.options.begin(), p.options.end());
      const RunResult r = kiln(args);
      const std::string err = std::regex_replace(r.err, std::regex("kiln-[A-Za-z0-9]{6}"), "kiln-XXXXXX");
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "") << "a step ran";
      EXPECT_NE(err.find(std::string("*** ") + p.what + " '" + p.refused + "' holds " + c.name +
                         ", which make cannot use in a file name.  Stop.\n"),
                std::string::npos)
          << r.err;
      EXPECT_EQ(entries(out), std::vector<std::string>{});
      EXPECT_FALSE(pathExists(path("obj") + odd));
    }
  }
}

struct OutputCase {
  const char* label;
  std::vector<std::string> options;
  Environment environment;
  enum { kShort, kCommands, kNothing } shows;
};

TEST_F(KitMakefile, BuildOutputIsShortVerboseOrNothing) {
  writeFile(path("verbose.mk"), "V = 1\n");
  const std::vector<OutputCase> cases = {
      {"default", {}, {}, OutputCase::kShort},
      {"V=0 in the environment", {}, {{"V", "0"}}, OutputCase::kShort},
      {"V=1 in the environment", {}, {{"V", "1"}}, OutputCase::kCommands},
      {"V=1 as a --config-c line", {"--config-c", "V=1"}, {}, OutputCase::kCommands},
      {"V=1 in the --config-path makefile", {"--config-path", path("verbose.mk")}, {}, OutputCase::kCommands},
      {"quiet", {"-q"}, {}, OutputCase::kNothing},
      {"quiet with V=1", {"-q", "--config-c", "V=1"}, {{"V", "1"}}, OutputCase::kNothing},
  };
  int run = 0;
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string out = path("out" + std::to_string(++run));
    makeDirectories(out);
    std::vector<std::string> args = {"--target", "cut", "--input", kitInput(), "--output-dir", out, "--jobs", "4"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult r = kiln(args, c.environment);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(pathExists(out + "/cut"));
    switch (c.shows) {
      case OutputCase::kShort:
        EXPECT_EQ(stepLines(r.out), sorted(kEveryStep));
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), static_cast<long>(kEveryStep.size())) << r.out;
        break;
      case OutputCase::kCommands:
        EXPECT_TRUE(stepLines(r.out).empty()) << r.out;
        EXPECT_EQ(compileLines(r.out).size(), kCutObjects.size()) << r.out;
        EXPECT_NE(r.out.find("/usr/bin/ar' rcs '"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("/obj/program.linked' '"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("/usr/bin/strip' -o '"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("/usr/bin/install' -m 0755 '"), std::string::npos) << r.out;
        break;
      case OutputCase::kNothing:
        EXPECT_EQ(r.out, "");
        break;
    }
  }
}

// The section names of an ELF file, as readelf lists them.
std::vector<std::string> sectionNames(const std::string& file) {
  const RunResult r = runProgram("/usr/bin/readelf", {"-SW", file}, {{"LC_ALL", "C"}}, "/");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> names;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    const std::size_t open = line.find("] ");
    if (line.find("  [") != 0 || open == std::string::npos) continue;
    std::istringstream fields(line.substr(open + 2));
    std::string name;
    if (fields >> name) names.push_back(name);
  }
  return names;
}

bool hasSection(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

struct DebugCase {
  const char* label;
  std::vector<std::string> options;
  Environment environment;
  bool debug;
};

// DEBUG=1 delivers the program with its symbols and debug information,
// compiled without optimisation; without it the program is stripped.
TEST_F(KitMakefile, DebugBuildsKeepTheirSymbols) {
  writeFile(path("debug.mk"), "DEBUG = 1\n");
  const std::vector<DebugCase> cases = {
      {"default", {}, {}, false},
      {"-g in --config-a alone", {"--config-a", "-O0 -g"}, {}, false},
      {"DEBUG=0", {"--config-c", "DEBUG=0"}, {}, false},
      {"DEBUG=1 as a --config-c line", {"--config-c", "DEBUG=1"}, {}, true},
      {"DEBUG=1 in the environment", {}, {{"DEBUG", "1"}}, true},
      {"DEBUG=1 in the --config-path makefile", {"--config-path", path("debug.mk")}, {}, true},
      {"DEBUG=1 over CFLAGS from the environment", {"--config-c", "DEBUG=1"}, {{"CFLAGS", "-O2"}}, true},
  };
  int run = 0;
  for (const DebugCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string out = path("out" + std::to_string(++run));
    makeDirectories(out);
    std::vector<std::string> args = {"--target",     "tr", "--input",       kitInput(),
                                     "--output-dir", out,  "--output-name", "tr.debug"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult r = kiln(args, withVariables(c.environment, {{"V", "1"}}));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::string> sections = sectionNames(out + "/tr.debug");
    EXPECT_EQ(hasSection(sections, ".debug_info"), c.debug);
    EXPECT_EQ(hasSection(sections, ".debug_line"), c.debug);
    EXPECT_EQ(hasSection(sections, ".symtab"), c.debug);
    EXPECT_EQ(r.out.find("/usr/bin/strip' -o '") == std::string::npos, c.debug) << r.out;
    if (c.debug) {
      for (const std::string& line : compileLines(r.out))
        EXPECT_NE(line.find(" -O2 -O0 -g "), std::string::npos) << line;
    }
    EXPECT_EQ(runProgram(out + "/tr.debug", {"a-z", "A-Z"}, {}, out, "debug\n").out, "DEBUG\n");
  }
}

// With V=1 every compile, archive, link, strip and install command shows the
// full path of the tool kiln found, so a compiler wrapper in KILN_TOOLDIR
// can be seen at work.
TEST_F(KitMakefile, VerboseOutputNamesTheToolsKilnFound) {
  const std::string tools = path("wrappers");
  makeDirectories(tools);
  for (const char* tool : {"cc", "ar", "strip", "install"}) {
    writeFile(tools + "/" + tool, wrapperOf(std::string("/usr/bin/") + tool), 0755);
  }
  makeDirectories(path("out"));
  const RunResult r = kiln({"--target", "cut", "--input", kitInput(), "--output-dir", path("out")},
                           {{"V", "1"}, {"KILN_TOOLDIR", tools}});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::istringstream in(r.out);
  std::map<std::string, int> commands;
  for (std::string line; std::getline(in, line);) {
    SCOPED_TRACE(line);
    if (line.rfind("rm -f ", 0) == 0) continue;  // the old archive's removal
    const std::string head = "'" + tools + "/";
    ASSERT_EQ(line.rfind(head, 0), 0u) << "a command without the found tool's full path";
    commands[line.substr(head.size(), line.find('\'', head.size()) - head.size())]++;
  }
  // a compile per object and the link
  const int compiles = static_cast<int>(kCutObjects.size()) + 1;
  const std::map<std::string, int> expected = {{"cc", compiles}, {"ar", 1}, {"strip", 1}, {"install", 1}};
  EXPECT_EQ(commands, expected) << r.out;
}

}  // namespace
