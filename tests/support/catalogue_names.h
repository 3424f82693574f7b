#pragma once

#include <string>
#include <vector>

namespace testing_support {

// The names of the catalogue's targets in catalogue order, written out here
// so that a test holds the program's catalogue against a list of its own.
inline const std::vector<std::string> kCatalogueNames = {
    "cat",    "tac",   "rev", "head",  "tail",   "wc",  "nl",   "tee",  "uniq",   "cut",      "tr",      "fold",
    "expand", "paste", "seq", "cksum", "base64", "cmp", "comm", "sort", "factor", "basename", "dirname", "yes"};

}  // namespace testing_support
