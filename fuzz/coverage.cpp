#include "coverage.h"

// The linker's bounds of the counters section, under the names it gives them.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" std::uint8_t __start___sancov_cntrs[] __attribute__((weak, visibility("hidden")));
extern "C" std::uint8_t __stop___sancov_cntrs[] __attribute__((weak, visibility("hidden")));
// NOLINTEND(bugprone-reserved-identifier)

namespace fuzzing {

std::uint8_t* coverageCounters() { return __start___sancov_cntrs; }

std::size_t coverageCounterCount() { return static_cast<std::size_t>(__stop___sancov_cntrs - __start___sancov_cntrs); }

}  // namespace fuzzing
