#include "text/text_helpers.h"

#include <algorithm>

namespace reelwright::text {
namespace {

// ASCII-only folding, the same mapping as the C library's in the default locale, without
// depending on whatever locale the process happens to run in.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lowerAscii(x) == lowerAscii(y);
         });
}

}  // namespace

std::string_view trimWhitespace(std::string_view text) {
  const auto first = std::find_if_not(text.begin(), text.end(), isBlank);
  if (first == text.end()) return {};
  const auto last = std::find_if_not(text.rbegin(), text.rend(), isBlank).base();
  return text.substr(static_cast<std::size_t>(first - text.begin()),
                     static_cast<std::size_t>(last - first));
}

// Compares only the key's length of the line: the same answer as lower-casing both and
// asking whether the key occurs at position 0, without copying a long line per table row.
bool startsWithNoCase(std::string_view key, std::string_view line) {
  return line.size() >= key.size() && equalNoCase(key, line.substr(0, key.size()));
}

bool hasSuffixNoCase(std::string_view name, std::string_view suffix) {
  return name.size() > suffix.size() &&
         equalNoCase(suffix, name.substr(name.size() - suffix.size()));
}

std::string_view valueAfterKey(std::string_view key, std::string_view line) {
  if (!startsWithNoCase(key, line)) return {};
  return trimWhitespace(line.substr(key.size()));
}

std::size_t lengthCutAtCharacter(std::string_view text, std::size_t most) {
  if (text.size() <= most) return text.size();
  std::size_t end = most;
  // A continuation byte (10xxxxxx) at the cut belongs to a character that began before it.
  const auto continues = [&](std::size_t at) {
    return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
  };
  for (std::size_t back = 0; back < 3 && end > 0 && continues(end); ++back) --end;
  return continues(end) ? most : end;  // not UTF-8: no character began within reach
}

}  // namespace reelwright::text
