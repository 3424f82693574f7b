#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzzing {

// The inline coverage counters of the whole binary, which libFuzzer reads
// after each input. coverage.cpp is built without coverage of its own: the
// section bounds it names would clash with the instrumentation's.
std::uint8_t* coverageCounters();
std::size_t coverageCounterCount();

}  // namespace fuzzing
