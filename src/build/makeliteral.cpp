#include "build/pipeline.h"

namespace {

// An empty variable reference: make expands it to nothing, so it separates
// characters that make would otherwise read together.
constexpr char kEmptyReference[] = "$()";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string makeLiteralValue(const std::string& text) {
  std::string value;
  // make drops the blanks that begin a value.
  if (!text.empty() && isBlank(text.front())) value += kEmptyReference;
  for (const char c : text) {
    if (c == '$') {
      value += "$$";
    } else if (c == '#') {
      // Backslashes before an escaped '#' would be halved and could make it
      // a comment again: keep them apart from the escape.
      if (!value.empty() && value.back() == '\\') value += kEmptyReference;
      value += "\\#";
    } else {
      value += c;
    }
  }
  // A backslash that ends the line would join the next line to this one.
  if (!value.empty() && value.back() == '\\') value += kEmptyReference;
  return value;
}

std::string makeLiteralArgument(const std::string& text) {
  std::string argument;
  for (const char c : text) {
    if (c == '$') argument += '$';
    argument += c;
  }
  return argument;
}
