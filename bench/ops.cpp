// One kiln file operation per process:
//   kiln_bench_ops remove PATH          removeTree(PATH)
//   kiln_bench_ops move SOURCE DEST     moveFile(SOURCE, DEST)
// A failure ends the process through kiln's own fatal report.

#include <cstdio>
#include <cstring>

#include "fs/fileops.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "remove") == 0) {
    removeTree(argv[2]);
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "move") == 0) {
    moveFile(argv[2], argv[3]);
    return 0;
  }
  std::fputs("usage: kiln_bench_ops remove PATH | move SOURCE DEST\n", stderr);
  return 2;
}
