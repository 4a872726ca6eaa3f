// Small pure functions on byte strings: the blank bytes, trimming, and matching a line that
// begins with a key.
#pragma once

#include <cstddef>
#include <string_view>

namespace reelwright::text {

// True for the four bytes that count as blank in movie text: space, tab, LF and CR.
constexpr bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Returns `text` from its first to its last byte that is not blank; empty when there is no
// such byte. Inner blanks are kept. The result is a view into `text`, not a copy: a value may
// be most of a line of megabytes.
std::string_view trimWhitespace(std::string_view text);

// True when `line` begins with `key`, ignoring ASCII letter case. A line with the key
// later, or with a leading space, does not match.
bool startsWithNoCase(std::string_view key, std::string_view line);

// True when `name` is longer than `suffix` and ends with it, ignoring ASCII letter case: the
// test of a file name's extension, ".BK2" as ".bk2".
bool hasSuffixNoCase(std::string_view name, std::string_view suffix);

// For a `line` that begins with `key` (ignoring case): the rest of the line after the key, trimmed
// of blanks, in the line's own letter case. For the key "GUID" the line "GUIDabc" has the value
// "abc". Empty for any other line. The value is a view into `line`.
std::string_view valueAfterKey(std::string_view key, std::string_view line);

// How many bytes of `text` to keep when it is cut to at most `most` bytes: all of them when it
// has no more; else `most`, shortened to the last whole UTF-8 character among them. Bytes that
// are not UTF-8 are cut where they stand.
std::size_t lengthCutAtCharacter(std::string_view text, std::size_t most);

}  // namespace reelwright::text
