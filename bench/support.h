#pragma once

// What every part of the harness uses: the one fatal report, short
// formatted figures and whole-file text.

#include <string>
#include <vector>

// Flushes what the table has printed so far, writes "kiln_bench: " and the
// message to standard error and exits 1.
[[noreturn]] __attribute__((format(printf, 1, 2))) void die(const char* format, ...);

// The printf text of a figure and its unit; cut at 63 bytes.
__attribute__((format(printf, 1, 2))) std::string format(const char* pattern, ...);

std::string joinPath(const std::string& a, const std::string& b);

// The whole file; ends the harness when it cannot be read.
std::string readWholeFile(const std::string& path);

std::string replaceAll(std::string text, const std::string& from, const std::string& to);

// The words of the text, split at white space.
std::vector<std::string> splitWords(const std::string& text);
