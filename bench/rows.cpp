#include "rows.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>

#include "fixtures.h"
#include "process.h"
#include "support.h"
#include "table.h"

namespace {

constexpr double kRemoveGoal = 1.0;
constexpr double kCopyGoal = 1.1;
constexpr double kTargetOverheadGoalMs = 2.0;
constexpr double kKitGoal = 1.02;
constexpr double kRssGoalMiB = 4.0;
constexpr double kWarmCacheGoal = 0.5;
// A remote hit costs a round trip and a write into the local cache on top
// of a local hit.
constexpr double kTeamCacheGoal = 0.6;
constexpr double kParallelGoal = 0.30;
constexpr double kMachineLimitGoal = 1.3;
constexpr double kParallelRssGoalMiB = 8.0;
constexpr int kParallelMemoryWidth = 24;
constexpr double kDistccGoal = 1.0;
constexpr char kDistccDir[] = "/usr/lib/distcc";
constexpr char kDistccd[] = "/usr/bin/distccd";
constexpr int kDistccServers = 3;
constexpr int kDistccSlots = 4;
// The unprivileged user distccd runs as when the bench runs as root.
constexpr uid_t kNobody = 65534;
constexpr char kCcacheDir[] = "/usr/lib/ccache";
constexpr int kMemoryRuns = 5;

void progress(const char* text) {
  std::fprintf(stderr, "kiln_bench: %s\n", text);
  std::fflush(stderr);
}

double mebibytes(long kibibytes) { return static_cast<double>(kibibytes) / 1024.0; }

// The finished make commands that kiln echoed in a verbose run.
std::vector<std::string> echoedCommands(const std::string& echoPath) {
  std::vector<std::string> commands;
  std::istringstream lines(readWholeFile(echoPath));
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" KILN_MK=") != std::string::npos) commands.push_back(line);
  }
  return commands;
}

// Checks that a run left its product and removes it for the next run.
void removeProduct(const std::string& product, const char* missing) {
  if (unlink(product.c_str()) != 0) die("%s at %s", missing, product.c_str());
}

// Row 4's kit: an empty Kilnfile and a make program that only writes the
// product named in the kiln.mk it is given.
struct FakeKit {
  std::string kilnfile;
  std::string source;
  std::string make;
};

// Row 4's peer: the make command of one kept run of kiln, run by sh -c where
// kiln runs it, on the kiln.mk that run kept; and the product it writes.
struct TargetPeer {
  Command command;
  std::string workRoot;
  std::string product;
};

// Row 5's peer, from one kept run of kiln: its make command up to the
// KILN_MK=... word, and the kiln.mk of every target.
struct KitPeer {
  std::string commandHead;
  std::vector<std::string> kilnMk;  // in the order of the target names
  std::string keptRoot;             // the work root of that run, which each kiln.mk names
};

class Bench {
 public:
  explicit Bench(Config config)
      : config_(std::move(config)),
        runner_(baseEnvironment(), dir("stderr.txt")),
        rm_(findProgram("rm")),
        cp_(findProgram("cp")),
        sh_("/bin/sh") {}

  void runRows() {
    auto wanted = [this](int n) {
      return std::find(config_.rows.begin(), config_.rows.end(), n) != config_.rows.end();
    };
    if (wanted(1)) rows_.push_back(removeTreeRow());
    if (wanted(2)) rows_.push_back(removeChainRow());
    if (wanted(3)) rows_.push_back(copyRow());
    if (wanted(4) || wanted(6)) singleTargetRows(wanted(4), wanted(6));
    if (wanted(5)) rows_.push_back(kitRow());
    if (wanted(7)) rows_.push_back(cacheRow());
    if (wanted(8) || wanted(9)) parallelRows(wanted(8), wanted(9), "", 8);
    if (wanted(10)) parallelRows(true, false, kCcacheDir, 10);
    if (wanted(11)) rows_.push_back(parallelMemoryRow());
    if (wanted(12)) rows_.push_back(distccRow());
    if (wanted(8)) rows_.push_back(teamCacheRow());
    std::sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) { return a.number < b.number; });
    printTable(rows_, notes_);
  }

 private:
  std::vector<std::string> baseEnvironment() const {
    return {"PATH=/usr/local/bin:/usr/bin:/bin", "LC_ALL=C", "HOME=" + config_.tmp};
  }

  // The base environment with TMPDIR, under which kiln makes its work directories.
  std::vector<std::string> environmentWithTmpdir(const std::string& workRoot) const {
    std::vector<std::string> environment = baseEnvironment();
    environment.push_back("TMPDIR=" + workRoot);
    return environment;
  }

  int pairsOr(int fallback) const { return config_.pairs > 0 ? config_.pairs : fallback; }

  std::string dir(const std::string& name) const { return joinPath(config_.tmp, name); }

  std::string roundDir(const std::string& tag, int round) const { return dir(tag + std::to_string(round)); }

  // Rows 1 and 2: one fresh fixture per run, removed by the timed process.
  Row removalRow(int number, const char* what, const std::function<void(const std::string&)>& build, int counted) {
    auto side = [&](const char* tag, bool isKiln) {
      Side s;
      s.prepare = [=, this](int round) {
        const std::string root = roundDir(std::string(tag) + std::to_string(number) + "-", round);
        build(root);
        sync();
        if (isKiln) return Command{{config_.ops, "remove", root}};
        return Command{{rm_, "-rf", root}};
      };
      s.finish = [=, this](int round) {
        const std::string root = roundDir(std::string(tag) + std::to_string(number) + "-", round);
        if (exists(root)) die("%s left %s behind", isKiln ? "removeTree" : "rm -rf", root.c_str());
      };
      return s;
    };
    const Pairs pairs = alternate(runner_, counted, side("peer", false), side("kiln", true));
    return ratioRow(number, what, "rm -rf", pairs, kRemoveGoal);
  }

  Row removeTreeRow() {
    progress("row 1: removeTree on 100,000 files in 1,000 directories");
    return removalRow(1, "removeTree, 100,000 empty files in 1,000 directories", makeTree, pairsOr(9));
  }

  Row removeChainRow() {
    progress("row 2: removeTree on a chain of 2,000 nested directories");
    return removalRow(2, "removeTree, chain of 2,000 nested directories", makeChain, pairsOr(15));
  }

  // Row 3: the source stays on the tmpfs; each run writes a new destination
  // on disk, which is checked, deleted and synced away before the next run.
  Row copyRow() {
    progress("row 3: the copy fallback of moveFile, 256 MiB, tmpfs to disk");
    const std::string source = joinPath(config_.shm, "data.bin");
    const std::string target = dir("copy");
    makeDir(target);
    if (deviceOf(config_.shm) == deviceOf(target))
      die("%s and %s are one file system", config_.shm.c_str(), target.c_str());
    makeDataFile(source);
    const std::string destination = joinPath(target, "data.bin");
    auto side = [&](bool isKiln) {
      Side s;
      s.prepare = [=, this](int) {
        sync();
        if (isKiln) return Command{{config_.ops, "move", source, destination}};
        return Command{{cp_, source, destination}};
      };
      s.finish = [=](int) {
        if (fileSize(destination) != static_cast<off_t>(kCopyBytes))
          die("the copy at %s is incomplete", destination.c_str());
        if (!exists(source)) die("the copy removed its source");
        unlink(destination.c_str());
      };
      return s;
    };
    const Pairs pairs = alternate(runner_, pairsOr(9), side(false), side(true));
    unlink(source.c_str());
    return ratioRow(3, "moveFile copy fallback, 256 MiB, /dev/shm → disk", "cp", pairs, kCopyGoal);
  }

  std::vector<std::string> targetNames() const {
    const std::string listing = dir("targets.txt");
    runner_.run({{config_.kiln, "--list-targets"}, "", listing});
    std::vector<std::string> names = splitWords(readWholeFile(listing));
    if (names.empty()) die("kiln --list-targets printed nothing");
    return names;
  }

  // Runs kiln verbosely with its work directories kept under workRoot and
  // returns the make commands it echoed, for the peer to run as they are;
  // ends the benchmark unless there are as many as expected. What it
  // delivers goes to an output directory of its own, cleared afterwards.
  std::vector<std::string> captureMakeCommands(const std::string& tag, const std::vector<std::string>& arguments,
                                               const std::string& workRoot, std::size_t expected) const {
    const std::string out = dir("dump" + tag + "-out");
    const std::string echo = dir("echo" + tag + ".txt");
    makeDir(out);
    std::vector<std::string> words = {config_.kiln, "-v"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    words.insert(words.end(), {"--output-dir", out, "--work-root", workRoot, "--keep-work-dir"});
    runner_.run({words, "", echo});
    std::vector<std::string> commands = echoedCommands(echo);
    if (commands.size() != expected) die("expected %zu make commands in %s", expected, echo.c_str());
    clearTree(out);
    return commands;
  }

  // Rows 4 and 6: kiln --target with a make program that only writes the
  // product, against the same command kiln runs, run by sh -c.
  void singleTargetRows(bool wantTime, bool wantMemory) {
    progress("rows 4 and 6: kiln --target with a make program that only creates the product");
    const FakeKit kit = makeFakeKit();
    const std::string target = targetNames().front();
    const TargetPeer peer = captureTargetCommand(kit, target);

    const std::string out = dir("out4");
    const std::string workRoot = dir("work4");
    makeDir(out);
    makeDir(workRoot);
    const Command kiln{
        {config_.kiln, "--target", target, "--input", kit.kilnfile, "--output-dir", out, "--gmake", kit.make}};
    const std::string product = joinPath(out, target);
    // Both sides run with the same environment, TMPDIR included.
    const std::vector<std::string> environment = environmentWithTmpdir(workRoot);
    const Pairs pairs = timeTarget(peer, kiln, product, environment);

    if (wantTime) rows_.push_back(overheadRow(target, pairs));
    if (wantMemory) rows_.push_back(memoryRow(kiln, product, environment, pairs));
    clearTree(peer.workRoot);
  }

  FakeKit makeFakeKit() const {
    const std::string kit = dir("kit4");
    FakeKit fake{joinPath(kit, "Kilnfile"), joinPath(kit, "src"), dir("fakemake")};
    makeDir(kit);
    makeDir(fake.source);
    writeWholeFile(fake.kilnfile, "");
    writeWholeFile(fake.make,
                   "#!/bin/sh\n"
                   "# Writes the product named in the kiln.mk given as KILN_MK=..., nothing else.\n"
                   "for arg; do case $arg in KILN_MK=*) mk=${arg#KILN_MK=} ;; esac; done\n"
                   "while IFS= read -r line; do\n"
                   "  case $line in 'KILN_PRODUCT := '*) product=${line#KILN_PRODUCT := } ;; esac\n"
                   "done < \"$mk\"\n"
                   ": > \"$product\"\n",
                   0755);
    return fake;
  }

  TargetPeer captureTargetCommand(const FakeKit& kit, const std::string& target) const {
    const std::string workRoot = dir("peer4");
    const std::vector<std::string> commands =
        captureMakeCommands("4", {"--target", target, "--input", kit.kilnfile, "--gmake", kit.make}, workRoot, 1);
    const std::string work = joinPath(workRoot, target);
    if (!exists(joinPath(work, "kiln.mk"))) die("kiln kept no kiln.mk under %s", workRoot.c_str());
    return {Command{{sh_, "-c", commands.front()}, kit.source}, workRoot, joinPath(work, target)};
  }

  // Row 4's pairs: the peer's command against kiln --target, each product
  // checked and removed after its run.
  Pairs timeTarget(const TargetPeer& peerRun, const Command& kilnRun, const std::string& product,
                   const std::vector<std::string>& environment) const {
    Side peer;
    peer.prepare = [&](int) { return peerRun.command; };
    peer.finish = [&](int) { removeProduct(peerRun.product, "the peer made no product"); };
    Side kiln;
    kiln.prepare = [&](int) { return kilnRun; };
    kiln.finish = [&](int) { removeProduct(product, "kiln delivered no product"); };
    return alternate(Runner(environment, dir("stderr.txt")), pairsOr(41), peer, kiln);
  }

  static Row overheadRow(const std::string& target, const Pairs& pairs) {
    Row row = ratioRow(4, "kiln --target " + target + ", make only writes the product", "sh -c '<same make command>'",
                       pairs, 0);
    const double overheadMs = (medianSeconds(pairs.kiln) - medianSeconds(pairs.peer)) * 1e3;
    row.goal = format("overhead ≤ %.0f ms", kTargetOverheadGoalMs);
    row.met = (overheadMs <= kTargetOverheadGoalMs ? "yes" : "NO") + format(" (overhead %.2f ms)", overheadMs);
    return row;
  }

  // Traced runs of their own, after the timed ones: the tracer would slow
  // the process down.
  Row memoryRow(const Command& kilnRun, const std::string& product, const std::vector<std::string>& environment,
                const Pairs& pairs) {
    long ownPeak = 0;
    for (int run = 0; run < kMemoryRuns; ++run) {
      ownPeak = std::max(ownPeak, ownPeakRssKiB(kilnRun, environment));
      removeProduct(product, "kiln delivered no product");
    }
    long waitPeak = 0;
    for (const auto& o : pairs.kiln) waitPeak = std::max(waitPeak, o.maxRssKiB);
    Row row = namedRow(6, "peak resident memory of kiln during row 4 (VmHWM of kiln's own process)", "—");
    row.kilnTime = format("%.2f MiB", mebibytes(ownPeak));
    row.goal = format("≤ %.0f MiB", kRssGoalMiB);
    row.met = mebibytes(ownPeak) <= kRssGoalMiB ? "yes" : "NO";
    notes_.push_back(
        "row 6: VmHWM of kiln's own address space, read at its exit event under ptrace (largest of 5 "
        "runs); the make child and the harness are not in it. For comparison, ru_maxrss from wait4 "
        "was " +
        format("%.2f MiB", mebibytes(waitPeak)) +
        ": it is the largest of kiln, its reaped children and the harness's own resident set, which a "
        "vfork-style spawn hands to the child until its exec.");
    return row;
  }

  // Rows 5 and 7 build the kit: its Kilnfile and the Makefile in its src.
  bool hasKit() const {
    return !config_.kit.empty() && exists(joinPath(config_.kit, "Kilnfile")) &&
           exists(joinPath(joinPath(config_.kit, "src"), "Makefile"));
  }

  std::string noKitReason() const { return "no kit (Kilnfile and src/Makefile) at " + config_.kit; }

  // Row 5: kiln --all -j N against one sh looping over the targets with
  // kiln's own make command and kiln.mk contents in fresh work directories.
  Row kitRow() {
    if (!hasKit()) {
      return notRunRow(5, "kiln --all on the kit", "sh loop of make per target", ratioGoal(kKitGoal), noKitReason());
    }
    const std::string kilnfile = joinPath(config_.kit, "Kilnfile");
    const std::string jobs = std::to_string(config_.jobs);
    progress(("row 5: kiln --all -j" + jobs + " on the kit").c_str());
    const std::vector<std::string> names = targetNames();
    const KitPeer peer = captureKitCommands(kilnfile, names, jobs);
    const Pairs pairs = timeKit(kilnfile, names, jobs, peer);
    return ratioRow(5, "kiln --all -j" + jobs + " on the kit",
                    config_.peerDelivers ? "sh loop: make, mv, rm -rf per target" : "sh loop: make per target", pairs,
                    kKitGoal);
  }

  KitPeer captureKitCommands(const std::string& kilnfile, const std::vector<std::string>& names,
                             const std::string& jobs) const {
    KitPeer peer{"", {}, dir("dump5-work")};
    const std::vector<std::string> commands =
        captureMakeCommands("5", {"--all", "--input", kilnfile, "--jobs", jobs}, peer.keptRoot, names.size());
    const std::string firstMk = "KILN_MK='" + joinPath(joinPath(peer.keptRoot, names.front()), "kiln.mk") + "'";
    const std::size_t at = commands.front().find(firstMk);
    if (at == std::string::npos) die("unexpected make command: %s", commands.front().c_str());
    peer.commandHead = commands.front().substr(0, at);
    for (const auto& name : names) {
      peer.kilnMk.push_back(readWholeFile(joinPath(joinPath(peer.keptRoot, name), "kiln.mk")));
    }
    clearTree(peer.keptRoot);
    return peer;
  }

  // The peer's fresh work directories for the round, each with its kiln.mk
  // naming them, and its loop over the targets.
  Command prepareKitPeer(const KitPeer& captured, const std::vector<std::string>& names, int round) const {
    const std::string root = roundDir("peer5-", round);
    makeDir(root);
    std::string loop = "for t in";
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string work = joinPath(root, names[i]);
      makeDir(work);
      makeDir(joinPath(work, "obj"));
      writeWholeFile(joinPath(work, "kiln.mk"),
                     replaceAll(captured.kilnMk[i], joinPath(captured.keptRoot, names[i]) + "/", work + "/"));
      loop += " " + names[i];
    }
    const std::string work = "'" + root + "/'\"$t\"";
    loop += "; do " + captured.commandHead + "KILN_MK=" + work + "'/kiln.mk' || exit 1";
    if (config_.peerDelivers) {
      makeDir(roundDir("peer5-out-", round));
      loop += "; mv " + work + "/\"$t\" '" + roundDir("peer5-out-", round) + "'/ && rm -rf " + work + " || exit 1";
    }
    loop += "; done";
    sync();
    return Command{{sh_, "-c", loop}, joinPath(config_.kit, "src")};
  }

  Pairs timeKit(const std::string& kilnfile, const std::vector<std::string>& names, const std::string& jobs,
                const KitPeer& captured) const {
    Side peer;
    peer.prepare = [&](int round) { return prepareKitPeer(captured, names, round); };
    peer.finish = [&](int round) {
      for (const auto& name : names) {
        const std::string product = config_.peerDelivers ? joinPath(roundDir("peer5-out-", round), name)
                                                         : joinPath(joinPath(roundDir("peer5-", round), name), name);
        if (!exists(product)) die("the peer built no %s", name.c_str());
      }
      clearTree(roundDir("peer5-", round));
      clearTree(roundDir("peer5-out-", round));
    };
    Side kiln;
    kiln.prepare = [&](int round) {
      makeDir(roundDir("out5-", round));
      sync();
      return Command{
          {config_.kiln, "--all", "--input", kilnfile, "--output-dir", roundDir("out5-", round), "--jobs", jobs}};
    };
    kiln.finish = [&](int round) {
      for (const auto& name : names) {
        if (!exists(joinPath(roundDir("out5-", round), name))) die("kiln delivered no %s", name.c_str());
      }
      clearTree(roundDir("out5-", round));
    };
    makeDir(dir("work5"));
    return alternate(Runner(environmentWithTmpdir(dir("work5")), dir("stderr.txt")), pairsOr(7), peer, kiln);
  }

  // Row 7: kiln --all through ccache with a cache filled by an earlier
  // --all, against the same run with a new, empty cache each time. Both
  // sides name their cache through env, so both pay the same extra exec.
  Row cacheRow() {
    const char* what = "kiln --all through ccache, warm cache";
    const char* peerWhat = "the same with an empty cache";
    if (!hasKit()) return notRunRow(7, what, peerWhat, ratioGoal(kWarmCacheGoal), noKitReason());
    const std::string kilnfile = joinPath(config_.kit, "Kilnfile");
    if (!exists(joinPath(kCcacheDir, "cc"))) {
      return notRunRow(7, what, peerWhat, ratioGoal(kWarmCacheGoal), std::string("no ccache at ") + kCcacheDir);
    }
    const std::string jobs = std::to_string(config_.jobs);
    progress(("row 7: kiln --all -j" + jobs + " through ccache, warm cache against an empty one").c_str());
    const std::string warm = dir("cache7-warm");
    const Runner runner(environmentWithTmpdir(dir("work7")), dir("stderr.txt"));
    makeDir(dir("work7"));
    const auto build = [&](const std::string& cache, const std::string& out) {
      return ccacheBuild({"CCACHE_DIR=" + cache}, kilnfile, out);
    };
    runner.run(build(warm, dir("fill7-out")));  // fills the warm cache, untimed
    clearTree(dir("fill7-out"));
    Side peer;
    peer.prepare = [&](int round) { return build(roundDir("cache7-cold-", round), roundDir("peer7-out-", round)); };
    peer.finish = [&](int round) {
      clearTree(roundDir("cache7-cold-", round));
      clearTree(roundDir("peer7-out-", round));
    };
    Side kiln;
    kiln.prepare = [&](int round) { return build(warm, roundDir("out7-", round)); };
    kiln.finish = [&](int round) { clearTree(roundDir("out7-", round)); };
    const Pairs pairs = alternate(runner, pairsOr(5), peer, kiln);
    clearTree(warm);
    return ratioRow(7, std::string(what) + ", -j" + jobs, peerWhat, pairs, kWarmCacheGoal);
  }

  // kiln --all -j N from the kit of `kilnfile` into `out`, which it makes,
  // with ccache's cc first and the ccache settings given (NAME=VALUE).
  Command ccacheBuild(const std::vector<std::string>& ccacheSettings, const std::string& kilnfile,
                      const std::string& out) const {
    makeDir(out);
    sync();
    std::vector<std::string> words = {findProgram("env"), "KILN_TOOLDIR=" + std::string(kCcacheDir)};
    words.insert(words.end(), ccacheSettings.begin(), ccacheSettings.end());
    words.insert(words.end(), {config_.kiln, "--all", "--input", kilnfile, "--output-dir", out, "--jobs",
                               std::to_string(config_.jobs)});
    return Command{words};
  }

  // Row 13: the second machine of a team. Another copy of the kit, at
  // another path, filled the team's remote cache once; each timed run is
  // kiln --all from this machine's copy with an empty local cache of its
  // own and that remote cache, against the same with an empty cache and no
  // remote one. base_dir, the common parent of both copies, lets the two
  // paths share their results.
  Row teamCacheRow() {
    const char* what = "kiln --all through ccache, empty local cache, team cache on redis";
    const char* peerWhat = "the same with an empty cache and no team cache";
    if (!hasKit()) return notRunRow(13, what, peerWhat, ratioGoal(kTeamCacheGoal), noKitReason());
    if (!exists(joinPath(kCcacheDir, "cc"))) {
      return notRunRow(13, what, peerWhat, ratioGoal(kTeamCacheGoal), std::string("no ccache at ") + kCcacheDir);
    }
    if (config_.redis.empty()) {
      return notRunRow(13, what, peerWhat, ratioGoal(kTeamCacheGoal), "no redis server (bench/run starts one)");
    }
    const std::string jobs = std::to_string(config_.jobs);
    progress(("row 13: kiln --all -j" + jobs + " through ccache with a team cache against an empty cache").c_str());
    const std::string first = dir("team13-first/kit");
    const std::string second = dir("team13/second/kit");
    makeDir(dir("team13-first"));
    makeDir(dir("team13"));
    makeDir(dir("team13/second"));
    for (const std::string& copy : {first, second}) runner_.run({{cp_, "-R", config_.kit, copy}});
    const Runner runner(environmentWithTmpdir(dir("work13")), dir("stderr.txt"));
    makeDir(dir("work13"));
    const std::string baseDir = "CCACHE_BASEDIR=" + config_.tmp;
    const std::string remote = "CCACHE_REMOTE_STORAGE=" + config_.redis;
    const std::string secondKilnfile = joinPath(second, "Kilnfile");
    runner.run(ccacheBuild({"CCACHE_DIR=" + dir("cache13-first"), baseDir, remote}, joinPath(first, "Kilnfile"),
                           dir("fill13-out")));  // fills the team cache, untimed
    clearTree(dir("fill13-out"));
    Side peer;
    peer.prepare = [&](int round) {
      return ccacheBuild({"CCACHE_DIR=" + roundDir("cache13-cold-", round), baseDir}, secondKilnfile,
                         roundDir("peer13-out-", round));
    };
    peer.finish = [&](int round) {
      clearTree(roundDir("cache13-cold-", round));
      clearTree(roundDir("peer13-out-", round));
    };
    Side kiln;
    kiln.prepare = [&](int round) {
      return ccacheBuild({"CCACHE_DIR=" + roundDir("cache13-local-", round), baseDir, remote}, secondKilnfile,
                         roundDir("out13-", round));
    };
    kiln.finish = [&](int round) {
      clearTree(roundDir("cache13-local-", round));
      clearTree(roundDir("out13-", round));
    };
    const Pairs pairs = alternate(runner, pairsOr(5), peer, kiln);
    for (const char* tree : {"team13-first", "team13", "cache13-first"}) clearTree(dir(tree));
    return ratioRow(13, std::string(what) + ", -j" + jobs, peerWhat, pairs, kTeamCacheGoal);
  }

  // Rows 8 and 9 (and 10 through a warm ccache): kiln --all --parallel P -j J
  // against kiln --all -j J, P = J = the number of cores, cold (each run in
  // fresh work and output directories); and the parallel run's wall time
  // against the machine's limit, its own CPU time spread over the cores.
  void parallelRows(bool wantRatio, bool wantLimit, const std::string& toolDir, int number) {
    const std::string jobs = std::to_string(config_.jobs);
    const std::string what = "kiln --all --parallel " + jobs + " -j" + jobs + (toolDir.empty() ? "" : ", warm ccache");
    const std::string peerWhat = "kiln --all -j" + jobs;
    if (!hasKit()) {
      rows_.push_back(notRunRow(number, what, peerWhat, ratioGoal(kParallelGoal), noKitReason()));
      return;
    }
    if (!toolDir.empty() && !exists(joinPath(toolDir, "cc"))) {
      rows_.push_back(notRunRow(number, what, peerWhat, ratioGoal(kParallelGoal), "no ccache at " + toolDir));
      return;
    }
    progress(("row " + std::to_string(number) + ": " + what + " against " + peerWhat).c_str());
    const std::string tag = "par" + std::to_string(number) + "-";
    const std::string env = findProgram("env");
    const std::string cache = dir(tag + "cache");
    const auto build = [&, this](const std::string& out, bool parallel) {
      makeDir(out);
      sync();
      std::vector<std::string> words = {env};
      if (!toolDir.empty()) words.insert(words.end(), {"KILN_TOOLDIR=" + toolDir, "CCACHE_DIR=" + cache});
      words.insert(words.end(), {config_.kiln, "--all", "--input", joinPath(config_.kit, "Kilnfile"), "--output-dir",
                                 out, "--jobs", jobs});
      if (parallel) words.insert(words.end(), {"--parallel", jobs});
      return Command{words};
    };
    const Runner runner(environmentWithTmpdir(dir(tag + "work")), dir("stderr.txt"));
    makeDir(dir(tag + "work"));
    if (!toolDir.empty()) {
      runner.run(build(dir(tag + "fill"), false));  // fills the cache, untimed
      clearTree(dir(tag + "fill"));
    }
    const auto side = [&, this](bool parallel) {
      Side s;
      const std::string out = tag + (parallel ? "kiln-" : "peer-");
      s.prepare = [=, this](int round) { return build(roundDir(out, round), parallel); };
      s.finish = [=, this](int round) {
        if (!exists(joinPath(roundDir(out, round), "yes"))) die("kiln delivered no yes");
        clearTree(roundDir(out, round));
      };
      return s;
    };
    const Pairs pairs = alternate(runner, pairsOr(5), side(false), side(true));
    if (!toolDir.empty()) clearTree(cache);
    if (wantRatio) rows_.push_back(ratioRow(number, what, peerWhat, pairs, kParallelGoal));
    if (wantLimit) rows_.push_back(machineLimitRow(number + 1, pairs));
  }

  Row machineLimitRow(int number, const Pairs& pairs) const {
    std::vector<double> ratios;
    for (const Outcome& o : pairs.kiln) ratios.push_back(o.seconds / (o.cpuSeconds / config_.jobs));
    std::sort(ratios.begin(), ratios.end());
    Row row = namedRow(number,
                       "row 8's parallel run: wall time / (its CPU time / " + std::to_string(config_.jobs) + " cores)",
                       "the machine's limit");
    double cpu = 0;
    for (const Outcome& o : pairs.kiln) cpu += o.cpuSeconds;
    row.peerTime = formatTime(cpu / static_cast<double>(pairs.kiln.size()) / config_.jobs);
    row.kilnTime = formatTime(medianSeconds(pairs.kiln));
    row.ratioMedian = format("%.3f", median(ratios));
    row.ratioMin = format("%.3f", ratios.front());
    row.ratioMax = format("%.3f", ratios.back());
    row.goal = ratioGoal(kMachineLimitGoal);
    row.met = median(ratios) <= kMachineLimitGoal ? "yes" : "NO";
    return row;
  }

  // Row 11: the peak resident set of kiln's own process (not of its
  // members) in a parallel --all of every target at once.
  Row parallelMemoryRow() {
    const std::string width = std::to_string(kParallelMemoryWidth);
    Row row =
        namedRow(11, "peak resident memory of kiln at --all --parallel " + width + " (VmHWM of its own process)", "—");
    row.goal = format("≤ %.0f MiB", kParallelRssGoalMiB);
    if (!hasKit()) {
      row.met = "not run: " + noKitReason();
      return row;
    }
    progress(("row 11: peak memory of kiln --all --parallel " + width).c_str());
    makeDir(dir("work11"));
    long peak = 0;
    for (int run = 0; run < kMemoryRuns; ++run) {
      const std::string out = roundDir("out11-", run);
      makeDir(out);
      const Command kiln{{config_.kiln, "--all", "--input", joinPath(config_.kit, "Kilnfile"), "--output-dir", out,
                          "--jobs", std::to_string(config_.jobs), "--parallel", width}};
      peak = std::max(peak, ownPeakRssKiB(kiln, environmentWithTmpdir(dir("work11"))));
      clearTree(out);
    }
    row.kilnTime = format("%.2f MiB", mebibytes(peak));
    row.met = mebibytes(peak) <= kParallelRssGoalMiB ? "yes" : "NO";
    return row;
  }

  // Row 12: --all through distcc against three distccd servers on
  // 127.0.0.1 of four slots each: --parallel 3 --jobs 4, N x J the slots as
  // the README advises, against the run one target after another with
  // --jobs 12, the slots too.
  Row distccRow() {
    const std::string what = "kiln --all --parallel " + std::to_string(kDistccServers) + " -j" +
                             std::to_string(kDistccSlots) + " through distcc, " + std::to_string(kDistccServers) +
                             " servers of " + std::to_string(kDistccSlots) + " slots on 127.0.0.1";
    const std::string slots = std::to_string(kDistccServers * kDistccSlots);
    const std::string peerWhat = "kiln --all -j" + slots + ", the same servers";
    if (!hasKit()) return notRunRow(12, what, peerWhat, ratioGoal(kDistccGoal), noKitReason());
    if (!exists(joinPath(kDistccDir, "cc")) || !exists(kDistccd)) {
      return notRunRow(12, what, peerWhat, ratioGoal(kDistccGoal), "no distcc and distccd");
    }
    progress(("row 12: " + what).c_str());
    const std::string daemons = dir("distccd12");
    makeDir(daemons);
    makeDir(joinPath(daemons, "client"));
    // distccd runs as nobody when the bench runs as root: it must reach its
    // directory through the bench's own.
    if (geteuid() == 0 && (chmod(config_.tmp.c_str(), 0711) != 0 || chown(daemons.c_str(), kNobody, kNobody) != 0)) {
      die("cannot hand %s over to distccd", daemons.c_str());
    }
    std::string hosts;
    std::vector<std::string> pidFiles;
    for (int i = 0; i < kDistccServers; ++i) {
      pidFiles.push_back(joinPath(daemons, "pid" + std::to_string(i)));
      hosts += "127.0.0.1:" + std::to_string(startDistccd(pidFiles.back(), daemons)) + "/" +
               std::to_string(kDistccSlots) + " ";
    }
    const std::string env = findProgram("env");
    const auto side = [&, this](bool parallel) {
      Side s;
      const std::string out = parallel ? "distcc12-kiln-" : "distcc12-peer-";
      s.prepare = [=, this](int round) {
        makeDir(roundDir(out, round));
        std::vector<std::string> words = {env,
                                          "KILN_TOOLDIR=" + std::string(kDistccDir),
                                          "DISTCC_HOSTS=" + hosts,
                                          "DISTCC_DIR=" + joinPath(daemons, "client"),
                                          "DISTCC_FALLBACK=0",
                                          config_.kiln,
                                          "--all",
                                          "--input",
                                          joinPath(config_.kit, "Kilnfile"),
                                          "--output-dir",
                                          roundDir(out, round)};
        const std::vector<std::string> counts = {"--parallel", std::to_string(kDistccServers), "--jobs",
                                                 std::to_string(kDistccSlots)};
        if (parallel) words.insert(words.end(), counts.begin(), counts.end());
        if (!parallel) words.insert(words.end(), {"--jobs", slots});
        return Command{words};
      };
      s.finish = [=, this](int round) {
        if (!exists(joinPath(roundDir(out, round), "yes"))) die("kiln delivered no yes through distcc");
        clearTree(roundDir(out, round));
      };
      return s;
    };
    makeDir(dir("work12"));
    const Pairs pairs =
        alternate(Runner(environmentWithTmpdir(dir("work12")), dir("stderr.txt")), pairsOr(5), side(false), side(true));
    for (const std::string& pidFile : pidFiles) kill(static_cast<pid_t>(std::stol(readWholeFile(pidFile))), SIGTERM);
    return ratioRow(12, what, peerWhat, pairs, kDistccGoal);
  }

  // Starts a distccd on a free port of 127.0.0.1 and returns the port once
  // its pid file is written (a bounded wait).
  int startDistccd(const std::string& pidFile, const std::string& daemons) const {
    const int port = freeLoopbackPort();
    std::vector<std::string> words = {kDistccd, "--daemon"};
    if (geteuid() == 0) words.insert(words.end(), {"--user", "nobody"});
    words.insert(words.end(),
                 {"--listen", "127.0.0.1", "--allow", "127.0.0.1", "--port", std::to_string(port), "--jobs",
                  std::to_string(kDistccSlots), "--pid-file", pidFile, "--log-file", joinPath(daemons, "log")});
    runner_.run(Command{words});
    for (int attempt = 0; attempt < 100 && (!exists(pidFile) || readWholeFile(pidFile).empty()); ++attempt) {
      usleep(50000);
    }
    if (!exists(pidFile) || readWholeFile(pidFile).empty()) die("distccd did not start on port %d", port);
    return port;
  }

  static int freeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      die("no free port on 127.0.0.1");
    }
    close(fd);
    return ntohs(address.sin_port);
  }

  Config config_;
  Runner runner_;
  std::string rm_;
  std::string cp_;
  std::string sh_;
  std::vector<Row> rows_;
  std::vector<std::string> notes_;
};

}  // namespace

void runBench(const Config& config) { Bench(config).runRows(); }
