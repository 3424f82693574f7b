/*
 * Runs kiln on an unreadable product and on paths full of shell metacharacters, and checks that
 * nothing planted in them takes effect. The planted commands would create pwned files, which
 * somethingElseRan() looks for after a run. The tests also compare the arguments make received,
 * read back through makeArgv(), with the command lines kiln prints, because an argument reaches
 * make unquoted while the printed form is quoted for a shell.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "pipeline_fixture.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

class SafetyTest : public PipelineTest {
 protected:
  // Every file named pwned* that a shell might have made where it ran.
  bool somethingElseRan() const {
    // Both directories are searched because a stray command leaves its file in whatever directory
    // its shell was in.
    for (const std::string& dir : {top(), sourceDir()}) {
      for (const std::string& name : entries(dir)) {
        if (name.rfind("pwned", 0) == 0) return true;
      }
    }
    return false;
  }
};

TEST_F(SafetyTest, AnUnreadableProductIsNeitherEmptiedNorRemoved) {
  // Writable but unreadable: an existence test by reading cannot see it, and
  // only an exclusive probe keeps its bytes. Root reads everything, so the
  // run has to be unprivileged.
  writeFile(path("out/cat"), "precious bytes", 0222);
  ASSERT_EQ(chown(path("out/cat").c_str(), kNobody, kNobody), 0);
  // The unprivileged run must be able to create and delete entries here; otherwise the product
  // would survive through directory permissions alone.
  chmod(outDir().c_str(), 0777);
  chmod(tmpDir().c_str(), 0777);
  const RunResult r = unprivilegedKiln(buildArgs("cat"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kiln: " + path("out/cat") + " already exists; kiln never replaces a product\n");
  EXPECT_EQ(readFile(path("out/cat")), "precious bytes");
  EXPECT_EQ(entries(tmpDir()), std::vector<std::string>{});
}

// In the replacement format $$ stands for one dollar, so four give two: a$b becomes a$$b.
std::string doubledDollars(const std::string& text) { return std::regex_replace(text, std::regex("\\$"), "$$$$"); }

// It holds no slash, so the whole text stays one path component.
const char kHostileName[] = "w o'r\"k $HOME `touch pwned1`;touch pwned2; $(touch pwned3)\\ '\\''";

TEST_F(SafetyTest, AHostileWorkRootReachesMakeAsOnePath) {
  const std::string root = path(kHostileName);
  makeDirectories(root);
  env["TMPDIR"] = root;
  std::vector<std::string> args = buildArgs("cat");
  args.push_back("-v");
  const RunResult real = kiln(args);
  ASSERT_EQ(real.status, 0) << real.err;
  EXPECT_FALSE(somethingElseRan());
  const std::vector<std::string> argv = makeArgv();
  ASSERT_EQ(argv.size(), 5u);
  // make reads $$ as $.
  EXPECT_EQ(withTemplate(argv[4]), "KILN_MK=" + doubledDollars(root) + "/kiln-XXXXXX/kiln.mk");
  EXPECT_TRUE(pathExists(path("out/cat")));
  EXPECT_EQ(entries(root), std::vector<std::string>{});

  // This replaces the trailing -v. The product has to go as well, because kiln refuses to run over
  // an existing one.
  args.back() = "--dry-run";
  removeAll(path("out/cat"));
  const RunResult dry = kiln(args);
  ASSERT_EQ(dry.status, 0) << dry.err;
  const std::string command = lines(dry.out).at(4);
  EXPECT_NE(withTemplate(real.out).find("\n" + command + "\n"), std::string::npos)
      << "the dry run shows the command that a real run executes: " << command;
}

TEST_F(SafetyTest, AHostileOutputNameInAGivenWorkRoot) {
  const std::string name = "x';touch pwned1;'$(touch pwned2) `touch pwned3`.bin";
  std::vector<std::string> args = buildArgs("cat");
  args.insert(args.end(), {"--work-root", path("w"), "--output-name", name});
  const RunResult r = kiln(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(somethingElseRan());
  // With a given work root the directory is named after the output name, without a random suffix,
  // so no template is needed here.
  EXPECT_EQ(makeArgv().back(), "KILN_MK=" + doubledDollars(path("w/" + name + "/kiln.mk")));
  EXPECT_TRUE(pathExists(outDir() + "/" + name));
}

TEST_F(SafetyTest, AHostileMakePathIsQuotedToo) {
  const std::string make = path("my bin;touch pwned1/it's $(touch pwned2) make");
  // The name contains a slash after pwned1, so the hostile text is split between a directory and
  // the program in it.
  makeDirectories(make.substr(0, make.rfind('/')));
  writeFile(make, readFile(path("bin/gmake")), 0755);
  std::vector<std::string> args = buildArgs("cat");
  args.insert(args.end(), {"--gmake", make, "-v"});
  const RunResult r = kiln(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(somethingElseRan());
  EXPECT_EQ(makeArgv()[0], make);
  // A quote inside single quotes is shown as '\'': close, escaped quote, reopen.
  EXPECT_NE(r.out.find("\n'" + path("my bin;touch pwned1/it'\\''s $(touch pwned2) make") + "' -r -j1"),
            std::string::npos)
      << r.out;
}

TEST_F(SafetyTest, MovedLineAndPathsWithBlanksAreShownUnquoted) {
  const std::string out = path("out dir");
  makeDirectories(out);
  const RunResult r = kiln({"--input", kitFile(), "--target", "cat", "--output-dir", out, "--dry-run"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out).back(), "mv " + tmpDir() + "/kiln-XXXXXX/cat " + out + "/cat");
}

}  // namespace
