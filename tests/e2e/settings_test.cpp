/*
 * Checks how kiln settles its settings before a build: which error wins, where it looks for a
 * Kilnfile, and what relative paths and environment variables turn into. Most tests walk a table
 * of cases and use dry runs, so the decision can be read from the printed steps without building
 * anything. chosenKit() recovers the selected kit from the printed cd step. The environment map
 * belongs to the fixture and is carried from one case to the next, so loops that vary it erase the
 * old values first.
 */
#include <unistd.h>

#include "pipeline_fixture.h"
#include "support/catalogue_names.h"

using namespace testing_support;

namespace {

class SettingsTest : public PipelineTest {
 protected:
  // The source directory that a dry run shows it would enter.
  std::string chosenKit(const RunResult& r) {
    // The match starts at the newline, so at + 4 skips it and "cd ", and the search for the line's
    // end starts one past it. From "\ncd /t/kit/src\n" the source is /t/kit/src, and dropping four
    // characters leaves /t/kit. Without a cd step the result is empty, which matches no expected
    // kit.
    const std::size_t at = r.out.find("\ncd ");
    if (at == std::string::npos) return "";
    const std::size_t end = r.out.find('\n', at + 1);
    const std::string source = r.out.substr(at + 4, end - at - 4);
    return source.substr(0, source.size() - 4);  // drop "/src"
  }
};

TEST_F(SettingsTest, ErrorsGoToStandardErrorOnlyInTheirOrder) {
  // Several rows break two rules at once to pin the order of the checks: a missing Kilnfile is
  // reported before the unknown target "nonsense", and --config-c with --all before the output
  // name.
  const struct {
    const char* label;
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {"no input anywhere", {"--target", "nonsense"}, "kiln: no Kilnfile found"},
      {"no target", {"--input", "k/Kilnfile"}, "kiln: no target given"},
      {"operand is not a target", {"--input", "k/Kilnfile", "cat"}, "kiln: no target given"},
      {"empty target", {"--input", "k/Kilnfile", "--target="}, "kiln: no target given"},
      {"unknown target", {"--input", "k/Kilnfile", "--target", "Cat"}, "kiln: unknown target 'Cat'"},
      {"all with config-c",
       {"--input", "k", "--all", "--config-c", "x", "--output-name", "a.b"},
       "kiln: --all cannot be combined with --config-c or --config-a"},
      {"all with config-a",
       {"--input", "k", "--all", "--config-a", "x"},
       "kiln: --all cannot be combined with --config-c"},
      {"all with output name",
       {"--input", "k", "--all", "--output-name", "a.b"},
       "kiln: --all cannot be combined with --output-name"},
      {"output name without a dot",
       {"--input", "k", "--target", "cat", "--output-name", "cat"},
       "kiln: the output name needs an extension"},
      {"output name ending in a dot",
       {"--input", "k", "--target", "cat", "--output-name", "cat."},
       "kiln: the output name needs an extension"},
  };
  // A search path that leads nowhere keeps the row without --input from finding a kit through the
  // environment.
  env["KILN_KIT_PATH"] = path("nowhere");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> args = c.args;
    // Asking for a log and verbose output shows that these errors come before either is produced:
    // standard output stays empty and no log file appears.
    args.insert(args.end(), {"--log", "log", "-v"});
    const RunResult r = kiln(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Only the start is compared, so a row may give a shortened message; the newline count then
    // holds the report to a single line.
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    EXPECT_FALSE(pathExists(path("log")));
    EXPECT_EQ(entries(tmpDir()), std::vector<std::string>{});
  }
}

TEST_F(SettingsTest, AcceptedCombinations) {
  // These rows mark the edges of the rules above. The dot in v1.2/cat satisfies the extension
  // check although it is in the directory part, and a dry run accepts an input path that is not
  // there.
  const struct {
    const char* label;
    std::vector<std::string> args;
  } cases[] = {
      {"all ignores an unknown target", {"--all", "--target", "Nope"}},
      {"dot in a directory component", {"--target", "cat", "--output-name", "v1.2/cat"}},
      {"input that does not exist", {"--target", "cat", "--input", "kit/Missing"}},
  };
  makeDirectories(path("out/v1.2"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--dry-run", "--output-dir", outDir()});
    // The default kit is added just for rows without their own --input, so the missing path is
    // really the one under test.
    if (std::find(args.begin(), args.end(), "--input") == args.end()) args.insert(args.end(), {"--input", kitFile()});
    const RunResult r = kiln(args);
    EXPECT_EQ(r.status, 0) << r.err;
  }
}

TEST_F(SettingsTest, InputSearchList) {
  // Directory a stays without a Kilnfile so that the search has something to pass over, and in
  // dirkit the Kilnfile is itself a directory.
  for (const char* dir : {"a", "b", "c", "dirkit/Kilnfile"}) makeDirectories(path(dir));
  writeFile(path("b/Kilnfile"), "");
  writeFile(path("c/Kilnfile"), "");
  // An empty chosen means that the search must fail. In ":;a;;:c:" the empty pieces are skipped, a
  // has no Kilnfile, and c is taken.
  const struct {
    const char* label;
    const char* kitPath;  // null: unset
    const char* fallback;
    std::string chosen;
  } cases[] = {
      {"second entry", "a:b:c", nullptr, path("b")},
      {"semicolon separates too", "a;c", nullptr, path("c")},
      {"runs of separators", ":;a;;:c:", nullptr, path("c")},
      {"neither variable set", nullptr, nullptr, ""},
      {"fallback variable", nullptr, "c", path("c")},
      {"first variable wins", "b", "c", path("b")},
      {"set but empty hides the fallback", "", "c", ""},
      {"a directory named Kilnfile counts", "a:dirkit:b", nullptr, path("dirkit")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    env.erase("KILN_KIT_PATH");
    env.erase("KILN_PATH");
    // Null leaves the variable unset, while an empty string sets it to nothing. The two differ: a
    // set but empty KILN_KIT_PATH still keeps KILN_PATH from being consulted.
    if (c.kitPath != nullptr) env["KILN_KIT_PATH"] = c.kitPath;
    if (c.fallback != nullptr) env["KILN_PATH"] = c.fallback;
    const RunResult r = kiln({"--target", "cat", "--dry-run", "--output-dir", outDir()});
    if (c.chosen.empty()) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err.rfind("kiln: no Kilnfile found", 0), 0u) << r.err;
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(chosenKit(r), c.chosen);
    }
  }
}

TEST_F(SettingsTest, VerboseNoticeShowsTheCandidateAsFormed) {
  env["KILN_KIT_PATH"] = "kit";
  const RunResult r = kiln({"--target", "cat", "-v", "--dry-run", "--output-dir", outDir(), "--log", "log"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The notice keeps the relative spelling from the search path and comes first on standard
  // output, but stays out of the log. The cd step, by contrast, shows the absolute directory.
  EXPECT_EQ(r.out.rfind("kiln: using kit/Kilnfile\n", 0), 0u) << r.out;
  EXPECT_EQ(readFile(path("log")).find("using"), std::string::npos);
  EXPECT_EQ(chosenKit(r), path("kit"));
}

TEST_F(SettingsTest, ProgramDirectoryIsTheLastPlaceSearched) {
  // A copy of the program beside the Kilnfile makes the kit its own directory. The link next to it
  // points back at the original, so finding the kit through it shows that the link's place counts
  // and not its target's.
  writeFile(path("kit/kiln"), readFile(kilnPath()), 0755);
  ASSERT_EQ(symlink(kilnPath().c_str(), path("kit/kiln-link").c_str()), 0);
  for (const char* program : {"kit/kiln", "kit/kiln-link"}) {
    SCOPED_TRACE(program);
    const RunResult byPath =
        runProgram(path(program), {"--target", "cat", "--dry-run", "--output-dir", outDir()}, env, top());
    EXPECT_EQ(byPath.status, 0) << byPath.err;
    EXPECT_EQ(chosenKit(byPath), path("kit"));
    // A relative invocation path is taken against the current directory.
    const RunResult relative =
        runWithArgv(path(program), {program, "--target", "cat", "--dry-run", "--output-dir", outDir()}, env, top());
    EXPECT_EQ(chosenKit(relative), path("kit"));
  }
}

TEST_F(SettingsTest, ABareProgramNameLooksInTheCurrentDirectory) {
  // The name has no slash, so its directory is the current one, here the kit; the executable
  // actually started is elsewhere.
  const RunResult r =
      runWithArgv(kilnPath(), {"kiln", "--target", "cat", "--dry-run", "--output-dir", outDir()}, env, path("kit"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(chosenKit(r), path("kit"));
}

TEST_F(SettingsTest, AnEmptyArgumentVectorSkipsTheProgramDirectory) {
  // Whether the kernel passes no argv[0] or an empty one, there is no program
  // directory, and the current directory must not stand in for it.
  for (const std::vector<std::string>& argv : {std::vector<std::string>{}, std::vector<std::string>{""}}) {
    SCOPED_TRACE(argv.size());
    // The run starts inside the kit on purpose: had the current directory been searched, the error
    // would have been about the missing target instead.
    const RunResult r = runWithArgv(kilnPath(), argv, env, path("kit"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("kiln: no Kilnfile found", 0), 0u) << r.err;
  }
  RunResult r;
  // Nine characters are the length of "/Kilnfile", which leaves the kit directory. Now the search
  // succeeds without a program name, and the run gets as far as the missing target.
  env["KILN_KIT_PATH"] = kitFile().substr(0, kitFile().size() - 9);
  r = runWithArgv(kilnPath(), {}, env, top());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("kiln: no target given", 0), 0u) << r.err;
}

// With --keep-work-dir kiln stays in the source directory after a target,
// so in --all a path made absolute only later would name a place under it.
TEST_F(SettingsTest, RelativePathsAreMadeAbsoluteAgainstTheStartDirectory) {
  makeDirectories(path("out/sub"));
  for (const std::vector<std::string>& targets : {std::vector<std::string>{"--target", "cat"}, {"--all"}}) {
    SCOPED_TRACE(targets[0]);
    // Each path here is relative to out, where the run starts, not to the fixture's top directory.
    std::vector<std::string> args = {"--input", "../kit/Kilnfile", "--output-dir", ".",  "--work-root",
                                     "w",       "--config-path",   "user.mk",      "-v", "--keep-work-dir"};
    args.insert(args.end(), targets.begin(), targets.end());
    const RunResult r = runKiln(args, env, path("out"));
    ASSERT_EQ(r.status, 0) << r.err;
    // One element means {"--all"}, which builds the whole catalogue; the other list has two
    // elements and builds just cat.
    const std::vector<std::string> names = targets.size() == 1 ? kCatalogueNames : std::vector<std::string>{"cat"};
    for (const std::string& name : names) EXPECT_TRUE(pathExists(path("out/" + name))) << name;
    std::size_t changes = 0;
    for (const std::string& line : lines(r.out)) {
      if (line.rfind("cd ", 0) != 0) continue;
      // The ".." stays in the path: it is made absolute by prefixing the start directory, without
      // being simplified. The count below makes sure that there was one such step for each
      // product, so the loop cannot pass by finding none.
      EXPECT_EQ(line, "cd " + path("out/../kit/src"));
      ++changes;
    }
    EXPECT_EQ(changes, names.size());
    EXPECT_NE(makeConfig().find("KILN_INCLUDE := " + path("out/user.mk") + "\n"), std::string::npos);
    EXPECT_TRUE(pathExists(path("out/w/cat/kiln.mk")));
    // The next round builds cat again, and a product left behind would make kiln refuse.
    for (const std::string& name : names) removeAll(path("out/" + name));
  }
}

TEST_F(SettingsTest, AnUnopenableLogEndsTheRunBeforeAnyBuild) {
  // The directory no does not exist, so opening the log fails; the empty temporary directory shows
  // that no work directory was left.
  const RunResult r = kiln({"--input", kitFile(), "--target", "cat", "--output-dir", outDir(), "--log", "no/log"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kiln: cannot open no/log (mode w): No such file or directory\n");
  EXPECT_EQ(entries(tmpDir()), std::vector<std::string>{});
}

TEST_F(SettingsTest, WorkRootFromTheEnvironment) {
  // Empty is not treated as unset: the slash and template are appended to nothing, giving
  // /kiln-XXXXXX, while an unset variable falls back to /tmp. A relative value is shown as given,
  // unlike the paths from options.
  const struct {
    const char* label;
    const char* tmpdir;  // null: unset
    std::string shown;
  } cases[] = {
      {"set", "/some/where", "/some/where/kiln-XXXXXX"},
      {"unset", nullptr, "/tmp/kiln-XXXXXX"},
      {"empty", "", "/kiln-XXXXXX"},
      {"relative, not made absolute", "rel", "rel/kiln-XXXXXX"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    env.erase("TMPDIR");
    if (c.tmpdir != nullptr) env["TMPDIR"] = c.tmpdir;
    // A dry run prints the mkdir step without carrying it out, so a row may name a place that does
    // not exist.
    const RunResult r = kiln({"--input", kitFile(), "--target", "cat", "--dry-run", "--output-dir", outDir()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nmkdir " + c.shown + "\n"), std::string::npos) << r.out;
  }
}

}  // namespace
