/*
 * Turns printf patterns, files and strings into new text for the caller, and ends the process
 * through die when a file cannot be opened, so callers of readWholeFile handle no error.
 */
#include "support.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

void die(const char* format, ...) {
  // The rows printed so far go out before the reason the run stopped.
  std::fflush(stdout);
  std::fputs("kiln_bench: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::exit(1);
}

std::string format(const char* pattern, ...) {
  char text[64];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  return text;
}

std::string joinPath(const std::string& a, const std::string& b) { return a + "/" + b; }

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) die("cannot read %s", path.c_str());
  std::ostringstream text;
  // An empty file sets the fail bit on text here, which is harmless: str() still returns an empty
  // string.
  text << in.rdbuf();
  return text.str();
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so to may contain from: "aa" with "a" replaced by
  // "aa" gives "aaaa" and stops.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::vector<std::string> splitWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}
