// What the table of differential cases cannot show: --help and --version
// (whose texts differ from the system's), memory that stays bounded on a
// large pipe, the offset that head leaves on a seekable standard input,
// sort -R, whose order of different keys is the kit's own hash, and where
// the kit departs from its namesakes on purpose.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kit_support.h"
#include "support/catalogue_names.h"
#include "support/process.h"
#include "support/tempdir.h"

using namespace testing_support;
using namespace kit_testing;

namespace {

const Environment kProgramEnvironment = {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}};

class KitPrograms : public BuiltKit {
 protected:
  // Runs a shell script with $0 set to `program` and the arguments after it.
  static RunResult runScript(const std::string& script, const std::string& program,
                             const std::vector<std::string>& args, const std::string& dir) {
    std::vector<std::string> argv = {"-c", script, program};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram("/bin/sh", argv, kProgramEnvironment, dir);
  }
};

TEST_F(KitPrograms, EveryProgramAnswersHelpAndVersion) {
  TempDir dir(root());
  for (const std::string& name : testing_support::kCatalogueNames) {
    SCOPED_TRACE(name);
    const RunResult help = runProgram(program(name), {"--help"}, kProgramEnvironment, dir.path());
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_NE(help.out.find("usage: " + name), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
    const RunResult version = runProgram(program(name), {"--version"}, kProgramEnvironment, dir.path());
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out.rfind(name + " (kiln kit) ", 0), 0u) << version.out;
    EXPECT_EQ(version.err, "");
  }
}

TEST_F(KitPrograms, HelpAndVersionWorkAsPrefixesAndAmongOperands) {
  TempDir dir(root());
  writeFile(dir.path() + "/in", "a\n");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"in", "--help"}, {"--he"}, {"-n", "in", "--vers"}, {"--version", "--frobnicate"}}) {
    SCOPED_TRACE(args.front() + " " + args.back());
    const RunResult result = runProgram(program("cat"), args, kProgramEnvironment, dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("cat"), std::string::npos);
    EXPECT_EQ(result.out.find("a\n"), std::string::npos) << "no input is read";
  }
}

TEST_F(KitPrograms, HelpAfterAnUnknownOptionIsAUsageError) {
  TempDir dir(root());
  const RunResult result = runProgram(program("wc"), {"--frobnicate", "--help"}, kProgramEnvironment, dir.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("frobnicate"), std::string::npos) << result.err;
}

// Each program reads a pipe far larger than the memory it may use; the
// last command of the pipeline shows that it still wrote the right thing.
struct BoundedCase {
  std::string label;
  std::string producer;  // writes the pipe
  std::string program;
  std::vector<std::string> args;
  std::string consumer;  // reads the program's output
  std::string expected;
};

// 256 MiB of 'x' and no newline.
const std::string kLongLineProducer = "head -c 268435456 /dev/zero | tr '\\000' x";

TEST_F(KitPrograms, KeepOnlyWhatTheyNeedOfALargePipe) {
  const std::vector<BoundedCase> cases = {
      {"last bytes", "head -c 314572800 /dev/zero", "tail", {"-c", "10"}, "tr '\\000' z", "zzzzzzzzzz"},
      {"last line", "seq 20000000", "tail", {"-n", "1"}, "cat", "20000000\n"},
      {"last lines, traditional", "seq 20000000", "tail", {"-3"}, "cat", "19999998\n19999999\n20000000\n"},
      {"all but the last bytes", "head -c 314572800 /dev/zero", "head", {"-c", "-10"}, "wc -c", "314572790\n"},
      {"all but the last lines", "seq 20000000", "head", {"-n", "-2"}, "tail -n 1", "19999998\n"},
      {"NUL lines from the end", "head -c 314572800 /dev/zero", "tail", {"-z", "-n", "2"}, "wc -c", "2\n"},
      {"reversed lines", "seq 20000000", "tac", {}, "tail -n 2", "2\n1\n"},
      {"reversed records before their separators", "seq 20000000", "tac", {"-b", "-s", "00"}, "wc -c", "168888897\n"},
      {"first lines of one long line", "head -c 314572800 /dev/zero", "head", {"-n", "5"}, "wc -c", "314572800\n"},
      {"from the second line of one long line",
       "{ echo; head -c 314572800 /dev/zero; }",
       "tail",
       {"-n", "+2"},
       "wc -c",
       "314572800\n"},
      {"fields that are lines", "seq 20000000", "cut", {"-d", "\n", "-f", "19999999-"}, "cat", "19999999\n20000000\n"},
      {"one line of many", "seq 20000000", "paste", {"-s", "-d", "+"}, "wc -c", "168888897\n"},
      {"counted repeats", "yes 2>/dev/null | head -n 20000000", "uniq", {"-c"}, "cat", "20000000 y\n"},
      // One line of 256 MiB without a newline streams through.
      {"bytes of one long line", kLongLineProducer, "cut", {"-b", "2-3,9"}, "cat", "xxx\n"},
      {"characters of one long line", kLongLineProducer, "cut", {"-c", "1"}, "cat", "x\n"},
      {"first field of one long line", kLongLineProducer, "cut", {"-f1"}, "wc -c", "268435457\n"},
      {"undelimited long line left out", kLongLineProducer, "cut", {"-s", "-f2"}, "wc -c", "0\n"},
      {"long line folded", kLongLineProducer, "fold", {}, "wc -c", "271790899\n"},
      {"long line folded in bytes", kLongLineProducer, "fold", {"-b", "-w", "60"}, "wc -c", "272909380\n"},
      {"long line pasted beside nothing", kLongLineProducer, "paste", {"-", "-"}, "wc -c", "268435458\n"},
      {"long line pasted serially", kLongLineProducer, "paste", {"-s"}, "wc -c", "268435457\n"},
  };
  TempDir dir(root());
  for (const BoundedCase& c : cases) {
    SCOPED_TRACE(c.label);
    // 32 MiB of address space: far below the input, plenty for a buffer.
    const std::string script = c.producer + " | { ulimit -v 32768 && exec \"$0\" \"$@\"; } | " + c.consumer;
    const RunResult result = runScript(script, program(c.program), c.args, dir.path());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, c.expected);
  }
}

// uniq keeps one line besides the one it reads, whatever it prints: three
// equal lines of 40 MB fit in 146 MiB of address space, where a third
// buffer of the line would not.
TEST_F(KitPrograms, UniqHoldsTwoLinesAtMost) {
  const std::string producer =
      "for i in 1 2 3; do head -c 40000000 /dev/zero | tr '\\000' a; echo; done | "
      "{ ulimit -v 150000 && exec \"$0\" \"$@\"; } | wc -c";
  TempDir dir(root());
  for (const auto& [args, size] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"-c"}, "40000009"}, {{"-D"}, "120000003"}, {{"-D", "-u"}, "80000002"}, {{"--group"}, "120000003"}}) {
    SCOPED_TRACE(args.back());
    const RunResult result = runScript(producer, program("uniq"), args, dir.path());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, size + "\n");
  }
}

// Reading a pipe, a program writes out what it has before it waits for
// more: the writer of the pipe below sends its second line only after the
// reader at the end got the first. A program that held the first line back
// would wait forever; timeout ends the whole pipeline after 5 s instead.
TEST_F(KitPrograms, PassOnWhatTheyHaveBeforeWaitingForMoreInput) {
  const std::vector<std::vector<std::string>> commands = {
      {"cat"},  {"cat", "-n"},  {"cat", "-A"}, {"tr", "a", "b"}, {"cut", "-c", "1-"},
      {"fold"}, {"paste", "-"}, {"rev"},       {"nl", "-ba"},    {"tee"}};
  TempDir dir(root());
  ASSERT_EQ(mkfifo((dir.path() + "/answer").c_str(), 0600), 0);
  writeFile(dir.path() + "/pipeline",
            "{ echo first; read reply < answer; echo second; } | \"$@\" |"
            " { read line && echo \"$line\" && echo go > answer && cat; }\n");
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.front() + " " + (command.size() > 1 ? command[1] : ""));
    std::vector<std::string> args = {"5", "/bin/sh", "pipeline", program(command.front())};
    args.insert(args.end(), command.begin() + 1, command.end());
    const RunResult result = runProgram("/usr/bin/timeout", args, kProgramEnvironment, dir.path());
    ASSERT_NE(result.status, 124) << "the program kept its first line while it waited for the second";
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find('\n'), std::string::npos) << result.out;
  }
}

TEST_F(KitPrograms, HeadLeavesSeekableStandardInputAfterWhatItPrinted) {
  TempDir dir(root());
  std::string numbers;
  for (int i = 1; i <= 2000; ++i) numbers += std::to_string(i) + (i % 7 == 0 ? std::string(1, '\0') : "\n");
  writeFile(dir.path() + "/in", numbers);
  const std::string script = "(\"$0\" \"$@\" >/dev/null; cat) < in";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"-n", "-3"},
                                                                                    {"-c", "-3"},
                                                                                    {"-n", "2"},
                                                                                    {"-c", "5"},
                                                                                    {"-n", "-0"},
                                                                                    {"-z", "-n", "-2"},
                                                                                    {"-5"},
                                                                                    {"-n", "-1500"},
                                                                                    {"-c", "-100000"}}) {
    SCOPED_TRACE(args.front() + " " + args.back());
    const RunResult expected = runScript(script, "/usr/bin/head", args, dir.path());
    const RunResult actual = runScript(script, program("head"), args, dir.path());
    EXPECT_EQ(actual.status, expected.status);
    EXPECT_TRUE(actual.out == expected.out) << describeDifference(expected.out, actual.out);
  }
}

// tac copies a pipe into a temporary file that it removes as soon as it
// has made it: nothing is left behind, even when a signal ends it.
TEST_F(KitPrograms, TacSpillsAPipeToATemporaryFileThatNothingLeavesBehind) {
  TempDir dir(root());
  const std::string script =
      "mkdir tmp && mkfifo in || exit 2\n"
      "TMPDIR=\"$PWD/tmp\" \"$0\" < in > /dev/null & pid=$!\n"
      "exec 3> in\n"
      // More than a pipe holds: tac has opened its temporary file.
      "head -c 1000000 /dev/zero >&3\n"
      "ls -l /proc/$pid/fd | grep -c \"$PWD/tmp/.* (deleted)\"\n"
      "ls -A tmp | wc -l\n"
      "kill -TERM $pid; wait $pid; echo \"status $?\"\n"
      "ls -A tmp | wc -l\n";
  const RunResult result = runScript(script, program("tac"), {}, dir.path());
  EXPECT_EQ(result.out, "1\n0\nstatus 143\n0\n") << result.err;
}

// A temporary directory that fills up: tac reports it, prints nothing of a
// half-copied input and leaves nothing behind.
TEST_F(KitPrograms, TacReportsAFullTemporaryDirectory) {
  TempDir dir(root());
  const std::string script =
      "mkdir small && mount -t tmpfs -o size=64k tmpfs small || exit 2\n"
      "trap 'umount small' EXIT\n"
      "head -c 1000000 /dev/zero | { TMPDIR=\"$PWD/small\" \"$0\" 2>err; echo \"status $?\" >status; } | wc -c\n"
      "cat status; grep -c 'No space left' err; ls -A small | wc -l\n";
  const RunResult result = runScript(script, program("tac"), {}, dir.path());
  EXPECT_EQ(result.out, "0\nstatus 1\n1\n0\n") << result.err;
}

// The namesake cuts a line at a NUL byte and loses the rest of it; the
// kit's rev reverses the whole line, NUL bytes included.
TEST_F(KitPrograms, RevKeepsWhatFollowsANulByte) {
  TempDir dir(root());
  using namespace std::string_literals;
  const RunResult result = runProgram(program("rev"), {}, kProgramEnvironment, dir.path(), "ab\0cd\nx\0\n"s);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "dc\0ba\n\0x\n"s);
}

// The namesake factors numbers of any size; the kit's factor stops at
// 2^128 - 1 and says so, going on with the other numbers.
TEST_F(KitPrograms, FactorRefusesNumbersPast128Bits) {
  TempDir dir(root());
  const RunResult result = runProgram(
      program("factor"), {"340282366920938463463374607431768211455", "340282366920938463463374607431768211456", "6"},
      kProgramEnvironment, dir.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "340282366920938463463374607431768211455: 3 5 17 257 641 65537 274177 6700417 67280421310721\n6: 2 3\n");
  EXPECT_NE(result.err.find("'340282366920938463463374607431768211456' is too large"), std::string::npos) << result.err;
}

// sort -R orders by a hash keyed from the random source: the order is the
// source's, equal keys (here equal once folded) stay together, -r turns
// it around, and another source gives another order.
class RandomSort : public KitPrograms {
 protected:
  void SetUp() override {
    KitPrograms::SetUp();
    dir_ = std::make_unique<TempDir>(root());
    for (int i = 0; i < 60; ++i) {
      lines_.push_back("w" + std::to_string(i));
      if (i % 3 == 0) lines_.push_back("W" + std::to_string(i));  // equal to the one before under -f
    }
    std::string input;
    for (const std::string& line : lines_) input += line + "\n";
    writeFile(dir_->path() + "/in", input);
    writeFile(dir_->path() + "/source1", "0123456789abcdef");
    writeFile(dir_->path() + "/source2", "fedcba9876543210");
  }

  std::vector<std::string> sorted(std::vector<std::string> args) {
    args.push_back("in");
    const RunResult result = runProgram(program("sort"), args, kProgramEnvironment, dir_->path());
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<std::string> lines;
    std::istringstream stream(result.out);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
  }

  std::unique_ptr<TempDir> dir_;
  std::vector<std::string> lines_;
};

TEST_F(RandomSort, GivesThePermutationOfItsSource) {
  const std::vector<std::string> first = sorted({"-R", "--random-source=source1"});
  std::vector<std::string> sortedFirst = first, expected = lines_;
  std::sort(sortedFirst.begin(), sortedFirst.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sortedFirst, expected) << "every line once";
  EXPECT_NE(first, expected) << "not the byte order";
  EXPECT_EQ(sorted({"-R", "--random-source=source1"}), first) << "the same source, the same order";
  EXPECT_NE(sorted({"-R", "--random-source=source2"}), first) << "another source, another order";
  EXPECT_NE(sorted({"-R"}), sorted({"-R"})) << "the system's randomness gave one order twice";
  std::vector<std::string> reversed = sorted({"-R", "-r", "--random-source=source1"});
  std::reverse(reversed.begin(), reversed.end());
  EXPECT_EQ(reversed, first) << "-r turns the order around";
}

TEST_F(RandomSort, KeepsEqualKeysTogether) {
  std::set<std::string> finished;
  std::string current;
  for (const std::string& line : sorted({"-Rf", "--random-source=source1"})) {
    std::string key = line;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::toupper(c); });
    if (key == current) continue;
    EXPECT_TRUE(finished.insert(current).second) << "the key " << current << " came back";
    current = key;
  }
  EXPECT_EQ(finished.count(current), 0u) << "the last key " << current << " came back";
}

}  // namespace
