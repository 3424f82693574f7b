// The rows of cksum, each run against the system's cksum.
#include <cstdint>

#include "program_cases.h"

namespace kit_testing {
namespace {

// Bytes of every value with no short period, so that data moved to the
// wrong place by a fast path changes the checksum.
std::string scrambled(std::size_t length) {
  std::string bytes(length, '\0');
  std::uint32_t state = 2463534242u;
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

constexpr std::size_t kRead = 128 * 1024;  // what the kit reads at once

}  // namespace

ProgramTable cksumTable() {
  ProgramTable table;
  // Long data is folded in units of 16 bytes down to a residue of 300 units,
  // from 600 units on: lengths on both sides of that, with odd bytes after
  // the last unit, and reads that end at a unit or in one.
  table.files = {
      {"crc_below_folding", scrambled(9599)},
      {"crc_folding", scrambled(9600)},
      {"crc_odd_bytes", scrambled(9617)},
      {"crc_one_read", scrambled(kRead)},
      {"crc_read_and_a_byte", scrambled(kRead + 1)},
      {"crc_reads", scrambled(3 * kRead + 4811)},
  };
  table.cases = {
      {"cksum", "files", {"text", "nonl", "empty", "long", "high"}, "", with({"text"})},
      {"cksum", "standard input", {}, kText, {}},
      {"cksum", "dash", {"-"}, kLongInput, {}},
      {"cksum", "empty standard input", {}, "", {}},
      {"cksum", "missing file", {"nosuch", "text"}, "", {"text"}},
      {"cksum", "options after operands", {"text", "-x"}, "", {"text"}},
      {"cksum", "-- ends the options", {"text", "--", "-n"}, "", {"text"}},
      {"cksum",
       "lengths around the folding",
       {"crc_below_folding", "crc_folding", "crc_odd_bytes"},
       "",
       {"crc_below_folding", "crc_folding", "crc_odd_bytes"}},
      {"cksum",
       "lengths around a read",
       {"crc_one_read", "crc_read_and_a_byte", "crc_reads"},
       "",
       {"crc_one_read", "crc_read_and_a_byte", "crc_reads"}},
      // A pipe hands over pieces of any length.
      {"cksum", "long standard input", {}, scrambled(5 * kRead + 7), {}},
  };
  return table;
}

}  // namespace kit_testing
