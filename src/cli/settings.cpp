#include "cli/settings.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

Settings& settings() {
  static Settings record;
  return record;
}

std::int32_t parseDecimal(const char* text) {
  constexpr long kMin = std::numeric_limits<std::int32_t>::min();
  constexpr long kMax = std::numeric_limits<std::int32_t>::max();
  // strtol already clamps to the range of long; errno is not needed for that.
  const long value = std::strtol(text, nullptr, 10);
  if (value < kMin) return static_cast<std::int32_t>(kMin);
  if (value > kMax) return static_cast<std::int32_t>(kMax);
  return static_cast<std::int32_t>(value);
}
