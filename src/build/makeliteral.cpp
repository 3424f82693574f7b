#include "build/pipeline.h"

namespace {

// An empty variable reference: make expands it to nothing, so it separates
// characters that make would otherwise read together.
constexpr char kEmptyReference[] = "$()";

// The white space make drops at the start of a value.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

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
  // A backslash that ends the line would join the next line to this one, and
  // make drops a carriage return that ends it (then reading a backslash
  // before it as the end of the line).
  if (!value.empty() && (value.back() == '\\' || value.back() == '\r')) value += kEmptyReference;
  return value;
}

std::string makeLiteralArgument(const std::string& text) {
  std::string argument;
  // make drops the blanks that begin a command-line value too.
  if (!text.empty() && isBlank(text.front())) argument += kEmptyReference;
  for (const char c : text) {
    if (c == '$') argument += '$';
    argument += c;
  }
  return argument;
}
