// parseDecimal and formatDecimal: formatting gives the plain decimal text,
// parsing it gives the number back, and parsing any text agrees with a
// reference reader written out here (strtol's reading, clamped to 32 bits).
//
// Input: the first four bytes are the number to format (native byte order,
// missing bytes zero); the whole input up to its first NUL is the text to
// parse.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "build/pipeline.h"
#include "check.h"
#include "cli/settings.h"

using fuzzing::require;

namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();

// Blanks as isspace in the C locale, one optional sign, then digits up to
// the first other character; the value saturates at the 32-bit limits.
std::int32_t referenceDecimal(const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text)) != 0) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  std::int64_t magnitude = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    magnitude = std::min<std::int64_t>(magnitude * 10 + (*text - '0'), kMax + 1);
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  return static_cast<std::int32_t>(std::min(std::max(value, kMin), kMax));
}

void checkFormat(std::int32_t n) {
  const std::string text = formatDecimal(n);
  char plain[16];
  std::snprintf(plain, sizeof plain, "%d", n);
  require(text == plain, "formatDecimal gives the plain decimal text", text);
  require(parseDecimal(text.c_str()) == n, "parsing the formatted text gives the number back", text);
  require(formatDecimal(parseDecimal(text.c_str())) == text, "format, parse, format gives the same text", text);
}

void checkParse(const std::string& text) {
  const std::int32_t value = parseDecimal(text.c_str());
  require(value == referenceDecimal(text.c_str()), "parseDecimal agrees with the reference reader", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::int32_t n = 0;
  std::memcpy(&n, data, std::min(size, sizeof n));
  checkFormat(n);
  checkParse(fuzzing::inputText(data, size).c_str());
  return 0;
}
