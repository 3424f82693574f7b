/*
 * Runs kiln as a user would and checks its exit status, both streams, the log and what is left in
 * the output and work directories. With the fake make, the tests read its record to learn which
 * arguments, directory and config file it was given; the last test uses the real make and compiler
 * instead. Every test has a fixture of its own, so only the order of runs within a test matters: a
 * delivered product makes the next build of that target refuse, and a failed build leaves a work
 * directory that the next look at tmp/ would count.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "pipeline_fixture.h"
#include "support/catalogue_names.h"

using namespace testing_support;

namespace {

// Gives an empty string for no entry as well as for several, so that a path built from it names
// the parent directory and the checks that follow fail instead of picking one entry at random.
std::string onlyEntry(const std::vector<std::string>& names) { return names.size() == 1 ? names[0] : ""; }

TEST_F(PipelineTest, NormalRunDeliversTheProductAndRemovesTheWorkDirectory) {
  const RunResult r = kiln(buildArgs("cut"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "fake make output\n");  // nothing of kiln's own without -v
  EXPECT_EQ(r.err, "");
  // rfind with position 0 can match only at the start, so this is a test for the prefix.
  EXPECT_EQ(readFile(path("out/cut")).rfind("built ", 0), 0u);
  EXPECT_EQ(entries(tmpDir()), std::vector<std::string>{});

  EXPECT_EQ(makeCwd(), sourceDir());
  const std::vector<std::string> argv = makeArgv();
  ASSERT_EQ(argv.size(), 5u);
  EXPECT_EQ(argv[0], path("bin/gmake"));
  EXPECT_EQ(argv[1], "-r");
  EXPECT_EQ(argv[2], "-j1");
  EXPECT_EQ(argv[3], "-Oline");
  EXPECT_TRUE(std::regex_match(argv[4], std::regex("KILN_MK=" + tmpDir() + "/kiln-[A-Za-z0-9]{6}/kiln.mk"))) << argv[4];

  // Cuts the work directory out of the argument: "KILN_MK=" in front and "/kiln.mk" behind are 8
  // characters each.
  const std::string work = argv[4].substr(8, argv[4].size() - 8 - 8);
  // The whole text is compared, so the order of the lines, the empty KILN_EXTRAS and the space
  // after the last object count too.
  EXPECT_EQ(makeConfig(), "KILN_INSTALL := " + path("bin/install") + "\nKILN_STRIP := " + path("bin/strip") +
                              "\nKILN_CC := " + path("bin/cc") + "\nKILN_AR := " + path("bin/ar") +
                              "\nKILN_EXTRAS := \nKILN_SRCDIR := " + sourceDir() + "\nKILN_BUILDDIR := " + work +
                              "/obj\nKILN_PRODUCT := " + work + "/cut\nKILN_OBJECTS := cut.o fields.o \n");
}

TEST_F(PipelineTest, VerboseLinesComeInOrderAndTheLogHoldsTheSameEchoes) {
  const RunResult r = kiln({"--input", kitFile(), "--target", "cat", "--output-dir", outDir(), "-v", "--log", "log"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> out = lines(withTemplate(r.out));
  const std::string work = tmpDir() + "/kiln-XXXXXX";
  // The echo shows the KILN_MK value in quotes, as one would type it in a shell; the argument make
  // receives has none.
  const std::vector<std::string> expected = {
      "# build " + outDir() + "/cat from target cat",
      "kiln: work directory " + work,
      "mkdir " + work,
      "mkdir " + work + "/obj",
      "cd " + sourceDir(),
      path("bin/gmake") + " -r -j1 -Oline KILN_MK='" + work + "/kiln.mk'",
      "fake make output",
      "mv " + work + "/cat " + outDir() + "/cat",
  };
  EXPECT_EQ(out, expected);

  std::vector<std::string> echoed = expected;
  // The later line goes first: erasing index 1 before index 6 would shift the rest and take out
  // the mv line instead of make's output.
  echoed.erase(echoed.begin() + 6);  // make's own output goes to standard output only
  echoed.erase(echoed.begin() + 1);  // and so does the verbose notice
  EXPECT_EQ(lines(withTemplate(readFile(path("log")))), echoed);
}

TEST_F(PipelineTest, LogAloneKeepsStandardOutputForMake) {
  const RunResult r = kiln({"--input", kitFile(), "--target", "cat", "--output-dir", outDir(), "--log", "log"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "fake make output\n");
  // The six echoes are the header, two mkdir lines, cd, the make command and mv. Without -v they
  // go to the log and not to standard output.
  EXPECT_EQ(lines(readFile(path("log"))).size(), 6u);
}

TEST_F(PipelineTest, DryRunShowsTheRealRunsStepsAndMakesNothing) {
  std::vector<std::string> args = buildArgs("tr");
  args.push_back("--dry-run");
  const RunResult dry = kiln(args);
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_FALSE(makeRan());
  EXPECT_EQ(entries(tmpDir()), std::vector<std::string>{});
  EXPECT_EQ(entries(outDir()), std::vector<std::string>{});  // the probe left nothing
  EXPECT_NE(dry.out.find("mkdir " + tmpDir() + "/kiln-XXXXXX\n"), std::string::npos) << dry.out;

  // The dry run has to come first, since the real run delivers out/tr and kiln refuses a product
  // that exists. Replacing the last argument keeps all the others equal between the two runs.
  args.back() = "-v";
  const RunResult real = kiln(args);
  ASSERT_EQ(real.status, 0) << real.err;
  std::vector<std::string> realLines = lines(withTemplate(real.out));
  // Two kinds of line belong to the real run alone: make's own output and the verbose notice. The
  // notice stands second, ahead of make's output, so its index holds after this removal.
  realLines.erase(std::remove(realLines.begin(), realLines.end(), "fake make output"), realLines.end());
  realLines.erase(realLines.begin() + 1);  // the verbose notice
  EXPECT_EQ(lines(dry.out), realLines);
}

TEST_F(PipelineTest, DryRunStillLooksUpMakeAndRefusesAnExistingProduct) {
  removeAll(path("bin/gmake"));
  std::vector<std::string> args = buildArgs("cat");
  args.push_back("--dry-run");
  RunResult r = kiln(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot find the tool gmake"), std::string::npos) << r.err;

  // An empty file is enough for the lookup, because a dry run does not start make. With the tool
  // found again, the old product is the one thing left to refuse.
  writeFile(path("bin/gmake"), "", 0755);
  writeFile(path("out/cat"), "old");
  r = kiln(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("already exists"), std::string::npos);
  EXPECT_EQ(readFile(path("out/cat")), "old");
}

TEST_F(PipelineTest, KeepWorkDirLeavesTheWorkDirectoryWithItsFiles) {
  std::vector<std::string> args = buildArgs("cat");
  args.push_back("--keep-work-dir");
  ASSERT_EQ(kiln(args).status, 0);
  const std::string work = path("tmp/" + onlyEntry(entries(tmpDir())));
  EXPECT_EQ(entries(work), (std::vector<std::string>{"kiln.mk", "obj"}));  // renamed away: same file system
  EXPECT_TRUE(pathExists(path("out/cat")));
}

TEST_F(PipelineTest, ACopyAcrossFileSystemsKeepsTheProductInBothPlaces) {
  // Relies on /dev/shm being a different file system from the one that holds out/. A rename cannot
  // cross between the two, so the product is copied and the original stays in the kept work
  // directory.
  TempDir shm("/dev/shm");
  env["TMPDIR"] = shm.path();
  std::vector<std::string> args = buildArgs("cat");
  args.push_back("--keep-work-dir");
  ASSERT_EQ(kiln(args).status, 0);
  const std::string work = shm / onlyEntry(entries(shm.path()));
  EXPECT_EQ(entries(work), (std::vector<std::string>{"cat", "kiln.mk", "obj"}));
  EXPECT_EQ(readFile(work + "/cat"), readFile(path("out/cat")));
  struct stat status;
  ASSERT_EQ(stat(path("out/cat").c_str(), &status), 0);
  // The mask drops the file type bits. A rename would carry the mode along, but a copy has to set
  // it on the new file.
  EXPECT_EQ(status.st_mode & 0777, 0755u);
}

TEST_F(PipelineTest, GivenWorkRootUsesTheNamedDirectoryAndRemovesIt) {
  std::vector<std::string> args = buildArgs("cat");
  // The relative root is taken from the directory kiln starts in, the fixture's top. The directory
  // below it is named after the output name, cat.bin, while the objects still follow the target,
  // cat.
  args.insert(args.end(), {"--work-root", "w", "--output-name", "cat.bin"});
  ASSERT_EQ(kiln(args).status, 0);
  EXPECT_EQ(makeArgv().back(), "KILN_MK=" + path("w/cat.bin/kiln.mk"));
  EXPECT_NE(makeConfig().find("KILN_PRODUCT := " + path("w/cat.bin/cat.bin") + "\n"), std::string::npos);
  EXPECT_NE(makeConfig().find("KILN_OBJECTS := cat.o \n"), std::string::npos);  // from the target's row
  EXPECT_TRUE(pathExists(path("out/cat.bin")));
  // Only the directory made for this product goes; the root w itself stays.
  EXPECT_EQ(entries(path("w")), std::vector<std::string>{});
  EXPECT_EQ(entries(tmpDir()), std::vector<std::string>{});
}

TEST_F(PipelineTest, GivenWorkRootIsReusedWithWhatItHolds) {
  makeDirectories(path("w/cat/obj"));
  ASSERT_EQ(chmod(path("w/cat").c_str(), 0700), 0);
  writeFile(path("w/cat/obj/stale.o"), "old object");
  std::vector<std::string> args = buildArgs("cat");
  // Without --keep-work-dir a successful run would remove w/cat, and the old object with it,
  // leaving nothing to check.
  args.insert(args.end(), {"--work-root", path("w"), "--keep-work-dir"});
  ASSERT_EQ(kiln(args).status, 0);
  EXPECT_EQ(readFile(path("w/cat/obj/stale.o")), "old object");
}

TEST_F(PipelineTest, FailuresLeaveTheWorkDirectoryBehind) {
  const struct {
    const char* label;
    const char* mode;
    const char* message;
  } cases[] = {
      {"make fails", "fail", "kiln: the build of cat failed\n"},
      {"no product", "none", "kiln: the build left no product at " /* + work/cat */},
  };
  // The log stays in place between the cases, but their messages differ, so the first report
  // cannot pass for the second.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    env["FAKE_MODE"] = c.mode;
    const RunResult r = kiln({"--input", kitFile(), "--target", "cat", "--output-dir", outDir(), "--log", "log"});
    EXPECT_EQ(r.status, 1);
    const std::string work = tmpDir() + "/" + onlyEntry(entries(tmpDir()));
    EXPECT_TRUE(pathExists(work + "/kiln.mk"));
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(readFile(path("log")).find(c.message), std::string::npos) << "the report reaches the log too";
    EXPECT_FALSE(pathExists(path("out/cat")));
    // The next case looks for a single entry in tmp/, so this one's work directory has to go
    // first.
    removeAll(work);
  }
}

TEST_F(PipelineTest, MissingMakeEndsTheRunBeforeAnyConfigFile) {
  removeAll(path("bin/gmake"));
  const RunResult r = kiln(buildArgs("cat"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kiln: cannot find the tool gmake\n");
  const std::string work = tmpDir() + "/" + onlyEntry(entries(tmpDir()));
  // An obj directory without a kiln.mk shows the order of the steps: directories first, then the
  // search for make, then the config file.
  EXPECT_EQ(entries(work), std::vector<std::string>{"obj"});
}

TEST_F(PipelineTest, MakeFallsBackToTheShortName) {
  rename(path("bin/gmake").c_str(), path("bin/make").c_str());
  ASSERT_EQ(kiln(buildArgs("cat")).status, 0);
  // The recorded argv[0] tells which of the two names was found.
  EXPECT_EQ(makeArgv()[0], path("bin/make"));
}

TEST_F(PipelineTest, AMissingToolLeavesOnlyTheLinesBeforeIt) {
  removeAll(path("bin/cc"));
  const RunResult r = kiln(buildArgs("cat"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kiln: cannot find the tool cc\n");
  const std::string work = tmpDir() + "/" + onlyEntry(entries(tmpDir()));
  // Each tool is looked up as its line is written: install and strip are already in the file when
  // cc is missing, and ar is not reached.
  EXPECT_EQ(readFile(work + "/kiln.mk"),
            "KILN_INSTALL := " + path("bin/install") + "\nKILN_STRIP := " + path("bin/strip") + "\n");
  EXPECT_FALSE(makeRan());
}

TEST_F(PipelineTest, JobCountAndQuietReachTheCommand) {
  // The expected text runs on past the count, so -j1 cannot match inside -j12, and up to KILN, so
  // a stray --quiet shows. In " 7x" the leading blank is skipped and reading stops at the x, which
  // gives 7; an option of 0 gives way to the 9 from the environment.
  const struct {
    const char* label;
    std::vector<std::string> extra;
    const char* jobsEnv;  // null: unset
    std::string expected;
  } cases[] = {
      {"default", {}, nullptr, "-j1 -Oline KILN"},
      {"option", {"--jobs", "3"}, nullptr, "-j3 -Oline KILN"},
      {"environment", {}, "12", "-j12 -Oline KILN"},
      {"environment with junk", {}, " 7x", "-j7 -Oline KILN"},
      {"option wins", {"--jobs=5"}, "12", "-j5 -Oline KILN"},
      {"option zero means not given", {"--jobs", "0"}, "9", "-j9 -Oline KILN"},
      {"quiet", {"-q"}, nullptr, "-j1 -Oline --quiet KILN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> args = buildArgs("cat");
    args.push_back("--dry-run");
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    // env lasts through the loop, so a count set by one case would otherwise reach the next.
    env.erase("KILN_JOBS");
    if (c.jobsEnv != nullptr) env["KILN_JOBS"] = c.jobsEnv;
    const RunResult r = kiln(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(path("bin/gmake") + " -r " + c.expected), std::string::npos) << r.out;
  }
}

TEST_F(PipelineTest, AnExistingProductStopsTheRunBeforeAnyDirectoryIsMade) {
  // A directory in the product's place is refused just as a file is, so tac is made one and cat
  // the other.
  makeDirectories(path("out/tac"));
  writeFile(path("out/cat"), "precious");
  for (const char* target : {"cat", "tac"}) {
    SCOPED_TRACE(target);
    const RunResult r = kiln(buildArgs(target));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kiln: " + outDir() + "/" + target + " already exists; kiln never replaces a product\n");
    EXPECT_EQ(entries(tmpDir()), std::vector<std::string>{});
    EXPECT_FALSE(makeRan());
  }
  EXPECT_EQ(readFile(path("out/cat")), "precious");
}

TEST_F(PipelineTest, AnUnwritableOutputDirectoryIsReportedByTheProbe) {
  const RunResult r = kiln({"--input", kitFile(), "--target", "cat", "--output-dir", path("nowhere")});
  EXPECT_EQ(r.status, 1);
  // The output directory is tried by opening the product itself for writing, hence the mode in the
  // message. The empty tmp/ below shows that this comes before the work directory is made.
  EXPECT_EQ(r.err, "kiln: cannot open " + path("nowhere/cat") + " (mode w): No such file or directory\n");
  EXPECT_EQ(entries(tmpDir()), std::vector<std::string>{});
}

TEST_F(PipelineTest, AllBuildsEveryRowInOrderUnderItsOwnName) {
  // With --all the target name is not used: "nonsense" would fail if it were looked up.
  const RunResult r = kiln({"--input", kitFile(), "--all", "--target", "nonsense", "--output-dir", outDir()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> built;
  // The record holds full paths in the order of building; the part after the last slash is the
  // product's name. The directory listing below is compared with sorted names, as it says nothing
  // of that order.
  for (const std::string& product : products()) built.push_back(product.substr(product.rfind('/') + 1));
  EXPECT_EQ(built, kCatalogueNames);
  std::vector<std::string> sorted = kCatalogueNames;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(entries(outDir()), sorted);
  EXPECT_EQ(entries(tmpDir()), std::vector<std::string>{});
}

TEST_F(PipelineTest, AllStopsAtTheFirstFailure) {
  const struct {
    const char* label;
    const char* mode;
    const char* existing;
  } cases[] = {{"failing build", "fail-at-wc", nullptr}, {"existing product", "product", "wc"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    removeAll(outDir());
    makeDirectories(outDir());
    if (c.existing != nullptr) writeFile(outDir() + "/" + c.existing, "old");
    env["FAKE_MODE"] = c.mode;
    const RunResult r = kiln({"--input", kitFile(), "--all", "--output-dir", outDir()});
    EXPECT_EQ(r.status, 1);
    std::vector<std::string> delivered = entries(outDir());
    // wc is the sixth row, so the five before it are delivered. In the second case the old wc is
    // in the directory as well and has to be added to the list.
    std::vector<std::string> expected(kCatalogueNames.begin(), kCatalogueNames.begin() + 5);
    if (c.existing != nullptr) expected.push_back(c.existing);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(delivered, expected);
  }
}

TEST_F(PipelineTest, RelativeWorkRootFollowsTheStartDirectoryFromALinkedDirectory) {
  makeDirectories(path("real"));
  ASSERT_EQ(symlink(path("real").c_str(), path("link").c_str()), 0);
  env["TMPDIR"] = "t";
  makeDirectories(path("real/t"));
  // make runs in the kit's source directory, so the relative "t" must be made absolute from the
  // start directory before it is handed on. The paths come out under real/ because the system
  // reports the current directory with links resolved.
  const RunResult r = runKiln({"--input", kitFile(), "--all", "--output-dir", "."}, env, path("link"));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> made = products();
  ASSERT_EQ(made.size(), 24u);
  for (const std::string& product : made) {
    EXPECT_TRUE(std::regex_match(product, std::regex(path("real/t") + "/kiln-[A-Za-z0-9]{6}/[a-z0-9]+"))) << product;
  }
  EXPECT_EQ(entries(path("real/t")), std::vector<std::string>{});
  EXPECT_TRUE(pathExists(path("real/yes")));
}

TEST_F(PipelineTest, EmptyOutputDirectoryMeansTheStartDirectory) {
  const RunResult r = runKiln({"--input", kitFile(), "--target", "cat", "--config-c", "X := 1"}, env, path("out"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(pathExists(path("out/cat")));
  // The newlines on both sides show that the text becomes a line of its own in kiln.mk.
  EXPECT_NE(makeConfig().find("\nX := 1\n"), std::string::npos);
}

// A kit directly under the root has an empty directory part: its products
// go under the root, not into the start directory. A dry run shows the place
// without building there.
TEST_F(PipelineTest, KitUnderTheRootDeliversUnderTheRoot) {
  const RunResult r = kiln({"--input", "/Kilnfile", "--target", "cat", "--dry-run"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> out = lines(r.out);
  ASSERT_FALSE(out.empty());
  // The empty directory part joined with the name gives /cat, neither a bare cat nor //cat.
  EXPECT_EQ(out.front(), "# build /cat from target cat");
  EXPECT_EQ(out.back(), "mv " + tmpDir() + "/kiln-XXXXXX/cat /cat");
  EXPECT_FALSE(pathExists("/cat"));
}

TEST_F(PipelineTest, DefaultOutputDirectoryIsTheKitsDirectory) {
  // kiln starts in the fixture's top while the Kilnfile lies in kit/, so the two candidate places
  // differ and the check can tell them apart.
  const RunResult r = kiln({"--input", kitFile(), "--target", "seq", "--output-name", "seq.x"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(pathExists(path("kit/seq.x")));
}

TEST_F(PipelineTest, RealMakeBuildsARealProgram) {
  writeFile(sourceDir() + "/Makefile",
            "include $(KILN_MK)\n"
            "$(KILN_PRODUCT): hello.c\n"
            "\t$(KILN_CC) $(KILN_EXTRAS) -o '$(KILN_BUILDDIR)/hello' hello.c\n"
            "\t$(KILN_INSTALL) -m 0755 '$(KILN_BUILDDIR)/hello' '$@'\n");
  writeFile(sourceDir() + "/hello.c", "#include <stdio.h>\nint main(void) { puts(GREETING); return 0; }\n");
  // Leaves out the fixture's bin/, where the fake gmake and the empty tools would be found first.
  env["PATH"] = "/usr/bin:/bin";
  std::vector<std::string> args = buildArgs("cat");
  // The recipe's shell takes off the single quotes and the compiler sees the double ones, so
  // GREETING becomes a C string. -q keeps make from echoing the recipe, which is why standard
  // output is expected empty.
  args.insert(args.end(), {"--config-b", "GREETING='\"made by kiln\"'", "--config-a", "-O1", "-q"});
  const RunResult r = kiln(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(runProgram(path("out/cat"), {}, {}, top()).out, "made by kiln\n");
  // The recipe writes to KILN_BUILDDIR and KILN_PRODUCT, both in the work directory, so the source
  // directory must hold just the two files written above.
  EXPECT_EQ(entries(sourceDir()), (std::vector<std::string>{"Makefile", "hello.c"}));
}

}  // namespace
