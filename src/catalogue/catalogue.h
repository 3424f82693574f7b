#pragma once

#include <array>
#include <cstddef>
#include <string>

// One buildable target: its name and up to six item texts (the stems of the
// program's own object files). A null slot is vacant and ends the item list.
struct TargetSpec {
  const char* name;
  std::array<const char*, 6> items;
};

inline constexpr std::size_t kTargetCount = 24;

// Written after every item by targetItemsText.
inline constexpr char kItemSuffix[] = ".o ";
// The listing writes each name with this format and kListEnd after the last,
// so that a shell splits the listing into the names.
inline constexpr char kListItemFormat[] = "%s ";
inline constexpr char kListEnd[] = "\n";

// The catalogue, in building and listing order.
extern const std::array<TargetSpec, kTargetCount> kTargetCatalogue;

// The row named exactly `name` (bytes and letter case), or null.
const TargetSpec* findTarget(const std::string& name);

// Ends the process with the unknown-target report (log and standard error)
// unless the name is exactly a catalogue name.
void requireCatalogueTarget(const std::string& name);

// Writes every name, in catalogue order, then kListEnd to standard output.
void printTargetList();

// The items of the named row, each followed by kItemSuffix. The name must be
// a catalogue name.
std::string targetItemsText(const std::string& name);
