#include "text/text_helpers.h"

#include <algorithm>

namespace reelwright::text {
namespace {

// ASCII-only folding, the same mapping as the C library's in the default locale, without
// depending on whatever locale the process happens to run in.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool isTrimmed(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

bool equalNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lowerAscii(x) == lowerAscii(y);
         });
}

}  // namespace

std::string toLowerCopy(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), lowerAscii);
  return result;
}

std::string toUpperCopy(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), upperAscii);
  return result;
}

std::string trimWhitespace(std::string_view text) {
  const auto first = std::find_if_not(text.begin(), text.end(), isTrimmed);
  if (first == text.end()) return {};
  const auto last = std::find_if_not(text.rbegin(), text.rend(), isTrimmed).base();
  return std::string(first, last);
}

// Builds the result in one left-to-right pass instead of splicing the subject in place,
// so a line of millions of matches costs linear time, not quadratic.
std::string replaceAll(std::string_view search, std::string_view replacement, std::string subject) {
  if (search.empty()) return subject;
  std::size_t found = subject.find(search);
  if (found == std::string::npos) return subject;

  std::string result;
  result.reserve(subject.size());
  std::size_t scan = 0;
  while (found != std::string::npos) {
    result.append(subject, scan, found - scan);
    result.append(replacement);
    scan = found + search.size();
    found = subject.find(search, scan);
  }
  result.append(subject, scan, std::string::npos);
  return result;
}

// Compares only the key's length of the line: the same answer as lower-casing both and
// asking whether the key occurs at position 0, without copying a long line per table row.
bool startsWithNoCase(std::string_view key, std::string_view line) {
  return line.size() >= key.size() && equalNoCase(key, line.substr(0, key.size()));
}

std::string valueAfterKey(std::string_view key, std::string_view line) {
  if (startsWithNoCase(key, line)) return trimWhitespace(line.substr(key.size()));
  // Callers have always matched the key at the start; the general search is kept so the
  // function means the same thing on any line.
  const std::size_t position = toLowerCopy(line).find(toLowerCopy(key));
  if (position == std::string::npos) return {};
  return trimWhitespace(line.substr(position + key.size()));
}

}  // namespace reelwright::text
