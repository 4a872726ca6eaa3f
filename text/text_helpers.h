// Small pure functions on byte strings: case folding, trimming, replacement and the
// key operations the BKM header table is matched with.
#pragma once

#include <string>
#include <string_view>

namespace reelwright::text {

// Returns a copy of `text` with A to Z turned into a to z; every other byte is unchanged.
std::string toLowerCopy(std::string_view text);

// Returns a copy of `text` with a to z turned into A to Z; every other byte is unchanged.
std::string toUpperCopy(std::string_view text);

// Returns `text` from its first to its last byte that is not space, LF, CR or tab; empty
// when there is no such byte. Inner whitespace is kept.
std::string trimWhitespace(std::string_view text);

// Returns `subject` with every occurrence of `search` replaced by `replacement`, scanning
// left to right; text produced by a replacement is not scanned again, so replacing two
// spaces by one turns four spaces into two. `search` must not be empty (an empty search
// returns the subject unchanged).
std::string replaceAll(std::string_view search, std::string_view replacement, std::string subject);

// True when `line` begins with `key`, ignoring ASCII letter case. A line with the key
// later, or with a leading space, does not match.
bool startsWithNoCase(std::string_view key, std::string_view line);

// Returns the part of `line` after the first case-insensitive occurrence of `key`, trimmed
// of space, LF, CR and tab, in the line's own letter case; empty when the key does not occur.
// For the key "GUID" the line "GUIDabc" has the value "abc".
std::string valueAfterKey(std::string_view key, std::string_view line);

}  // namespace reelwright::text
