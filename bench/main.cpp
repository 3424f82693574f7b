// Times kiln against what a user would otherwise run by hand and prints one
// table of ratios. Every pair runs the peer, then kiln, each as a separate
// process on its own fresh, identical fixture; fixtures are built (and synced
// to disk) before the clock starts and cleared after it stops. The first pair
// of every row is a warm-up and is not counted.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "rows.h"
#include "support.h"

namespace {

[[noreturn]] void usage() {
  std::fputs(
      "usage: kiln_bench --tmp DISK_DIR --shm TMPFS_DIR [--kit KIT_DIR] [--rows 1,2,...] [--pairs N] [--jobs N]\n"
      "                  [--peer-delivers yes|no] [--kiln PATH] [--ops PATH] [--redis redis://HOST:PORT]\n",
      stderr);
  std::exit(2);
}

Config parseArguments(int argc, char** argv) {
  Config config;
  config.kiln = KILN_BENCH_KILN;
  config.ops = KILN_BENCH_OPS;
  config.jobs = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) usage();
    const std::string value = argv[++i];
    if (option == "--tmp") {
      config.tmp = value;
    } else if (option == "--shm") {
      config.shm = value;
    } else if (option == "--kit") {
      config.kit = value;
    } else if (option == "--redis") {
      config.redis = value;
    } else if (option == "--kiln") {
      config.kiln = value;
    } else if (option == "--ops") {
      config.ops = value;
    } else if (option == "--pairs") {
      config.pairs = std::atoi(value.c_str());
      if (config.pairs < 5) die("--pairs must be at least 5");
    } else if (option == "--jobs") {
      config.jobs = std::atoi(value.c_str());
      if (config.jobs < 1) die("--jobs must be at least 1");
    } else if (option == "--peer-delivers") {
      config.peerDelivers = value == "yes";
    } else if (option == "--rows") {
      config.rows.clear();
      std::stringstream list(value);
      for (std::string item; std::getline(list, item, ',');) config.rows.push_back(std::atoi(item.c_str()));
    } else {
      usage();
    }
  }
  if (config.tmp.empty() || config.shm.empty()) usage();
  return config;
}

}  // namespace

int main(int argc, char** argv) {
  runBench(parseArguments(argc, argv));
  return 0;
}
