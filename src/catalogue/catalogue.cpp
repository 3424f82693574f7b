/*
 * Holds the fixed table of buildable programs; name checks, the listing and the object text all
 * read it directly, so a new row reaches them all.
 */
#include "catalogue/catalogue.h"

#include <cstdio>

#include "cli/diagnostics.h"

namespace {
constexpr char kUnknownTargetMessage[] = "kiln: unknown target '%s' (kiln --list-targets shows them)\n";
}

// Items are the object stems of each program of the bundled kit; helpers that
// several programs share live in the kit's archive and are not listed.
const std::array<TargetSpec, kTargetCount> kTargetCatalogue = {{
    {"cat", {"cat"}},
    {"tac", {"tac"}},
    {"rev", {"rev"}},
    {"head", {"head"}},
    {"tail", {"tail"}},
    {"wc", {"wc"}},
    {"nl", {"nl"}},
    {"tee", {"tee"}},
    {"uniq", {"uniq"}},
    {"cut", {"cut", "fields"}},
    {"tr", {"tr", "charset"}},
    {"fold", {"fold"}},
    {"expand", {"expand", "tabstops"}},
    {"paste", {"paste"}},
    {"seq", {"seq"}},
    {"cksum", {"cksum", "crc32"}},
    {"base64", {"base64", "codec"}},
    {"cmp", {"cmp"}},
    {"comm", {"comm"}},
    {"sort", {"sort", "compare"}},
    {"factor", {"factor", "primes"}},
    {"basename", {"basename"}},
    {"dirname", {"dirname"}},
    {"yes", {"yes"}},
}};

const TargetSpec* findTarget(const std::string& name) {
  for (const TargetSpec& row : kTargetCatalogue) {
    // Compares text, not pointers. kTargetCount must match the number of rows, since a spare row
    // would have a null name, which this comparison cannot take.
    if (name == row.name) return &row;
  }
  return nullptr;
}

void printTargetList() {
  for (const TargetSpec& row : kTargetCatalogue) std::printf(kListItemFormat, row.name);
  std::fputs(kListEnd, stdout);
}

std::string targetItemsText(const std::string& name) {
  std::string text;
  // The lookup is dereferenced unchecked, so an unknown name must be stopped earlier, as
  // requireCatalogueTarget does.
  for (const char* item : findTarget(name)->items) {
    // Slots a row leaves out are null: "cut" stops at its third slot and gives "cut.o fields.o ",
    // trailing blank included.
    if (item == nullptr) break;
    text += item;
    text += kItemSuffix;
  }
  return text;
}

void requireCatalogueTarget(const std::string& name) {
  if (findTarget(name) == nullptr) fatal(kUnknownTargetMessage, name.c_str());
}
