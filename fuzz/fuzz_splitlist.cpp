// splitList against its contract: only the first entry can be empty, a run
// of delimiters separates two entries, trailing delimiters give no entry.
//
// Input: the low two bits of the first byte choose the delimiter set: 0 the
// tool search set ":", 1 the input search set ":;", 2 the next byte, 3 the
// next two bytes. The rest of the input is the list.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "cli/resolve.h"
#include "tools/toollookup.h"

using fuzzing::require;

namespace {

std::string delimiterSet(const std::string& input, std::size_t& listStart) {
  if (input.empty()) return kSearchPathDelimiters;
  const unsigned choice = static_cast<unsigned char>(input[0]) & 3U;
  listStart = 1;
  if (choice == 0) return kSearchPathDelimiters;
  if (choice == 1) return kInputSearchSeparators;
  const std::size_t count = choice == 2 ? 1 : 2;
  std::string set = input.substr(1, count);
  listStart += set.size();
  return set;
}

// Walks the text along the entries: the first entry at the start, each
// further one after a run of at least one delimiter, then nothing but
// delimiters to the end. Joining the entries with the runs found between
// them gives the text back only when nothing was lost or made up.
void checkEntries(const std::string& text, const std::string& delimiters, const std::vector<std::string>& entries) {
  require(!entries.empty(), "there is always at least one entry", text);
  std::string rebuilt;
  std::size_t at = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& entry = entries[i];
    require(entry.find_first_of(delimiters) == std::string::npos, "no entry holds a delimiter", text);
    if (i > 0) {
      require(!entry.empty(), "only the first entry can be empty", text);
      const std::size_t runEnd = text.find_first_not_of(delimiters, at);
      require(runEnd != std::string::npos && runEnd > at, "a run of delimiters separates two entries", text);
      rebuilt += text.substr(at, runEnd - at);
      at = runEnd;
    }
    require(text.compare(at, entry.size(), entry) == 0, "the entries appear in the text in order", text);
    rebuilt += entry;
    at += entry.size();
  }
  require(text.find_first_not_of(delimiters, at) == std::string::npos,
          "only delimiters follow the last entry (an entry ends at a delimiter)", text);
  rebuilt += text.substr(at);
  require(rebuilt == text, "the entries joined with the delimiter runs between them give the text back", text);
}

// With one delimiter, no run of two and none at the end, joining the entries
// with that delimiter gives the text back.
void checkSimpleJoin(const std::string& text, const std::string& delimiters, const std::vector<std::string>& entries) {
  if (delimiters.size() != 1) return;
  const char delimiter = delimiters[0];
  if (text.find(std::string(2, delimiter)) != std::string::npos) return;
  if (!text.empty() && text.back() == delimiter) return;
  std::string joined = entries[0];
  for (std::size_t i = 1; i < entries.size(); ++i) joined += delimiter + entries[i];
  require(joined == text, "the entries joined with the delimiter give the text back", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = fuzzing::inputText(data, size);
  std::size_t listStart = 0;
  const std::string delimiters = delimiterSet(input, listStart);
  const std::string text = input.substr(std::min(listStart, input.size()));
  const std::vector<std::string> entries = splitList(text, delimiters);
  checkEntries(text, delimiters, entries);
  checkSimpleJoin(text, delimiters, entries);
  return 0;
}
