#pragma once

// The rows of the benchmark: for each, its fixtures, its two sides and its
// line of the table.

#include <string>
#include <vector>

struct Config {
  std::string kiln;   // the kiln binary
  std::string ops;    // kiln_bench_ops, which runs one of kiln's file operations
  std::string tmp;    // on disk
  std::string shm;    // on a tmpfs
  std::string kit;    // the kit: its Kilnfile and src/Makefile; empty or incomplete: the rows of the kit are not run
  std::string redis;  // a redis server for ccache's remote storage, redis://HOST:PORT; empty: row 13 is not run
  std::vector<int> rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  int pairs = 0;  // 0: each row's own default
  int jobs = 0;
  bool peerDelivers = false;  // row 5: the peer also moves each product out and removes its work directory
};

// Runs the rows the configuration names and prints the table, in the order
// of the rows; a failure of either side ends the benchmark.
void runBench(const Config& config);
