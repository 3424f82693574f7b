/*
 * Alternates two searches, for the next delimiter and for the next character after it that is
 * none, so ":a::b:" gives an empty entry, "a" and "b".
 */
#include "tools/toollookup.h"

std::vector<std::string> splitList(const std::string& text, const std::string& delimiters) {
  std::vector<std::string> entries;
  std::size_t end = text.find_first_of(delimiters);
  entries.push_back(text.substr(0, end));
  while (end != std::string::npos) {
    const std::size_t start = text.find_first_not_of(delimiters, end);
    if (start == std::string::npos) break;
    end = text.find_first_of(delimiters, start);
    entries.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
  }
  return entries;
}
