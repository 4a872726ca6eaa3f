#include "text/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace reelwright::text {
namespace {

// The code points of `text` as .NET's decoder reads them, with the bytes each takes.
std::vector<std::pair<char32_t, std::size_t>> decoded(std::string_view text) {
  std::vector<std::pair<char32_t, std::size_t>> points;
  for (std::size_t at = 0; at < text.size();) {
    const CodePoint point = codePointAt(text, at);
    points.emplace_back(point.value, point.bytes);
    at += point.bytes;
  }
  return points;
}

// Bytes that are no character give one U+FFFD for each maximal part of a sequence that could
// have begun one, as the Unicode standard's practice (and .NET's decoder) has it.
TEST(CodePointAt, WellFormedAndMaximalParts) {
  using Points = std::vector<std::pair<char32_t, std::size_t>>;
  const struct {
    std::string name, text;
    Points points;
  } cases[] = {
      {"ASCII", "a|.", {{'a', 1}, {'|', 1}, {'.', 1}}},
      {"two, three and four bytes", "é↑😀", {{0xE9, 2}, {0x2191, 3}, {0x1F600, 4}}},
      {"a lone continuation byte", "\x80.", {{kReplacement, 1}, {'.', 1}}},
      {"Latin-1 before ASCII", "\xE9.", {{kReplacement, 1}, {'.', 1}}},
      {"a sequence cut short", "\xE2\x86.", {{kReplacement, 2}, {'.', 1}}},
      {"an overlong lead", "\xC0\xAF", {{kReplacement, 1}, {kReplacement, 1}}},
      {"an overlong three bytes",
       "\xE0\x80\xAF",
       {{kReplacement, 1}, {kReplacement, 1}, {kReplacement, 1}}},
      {"a surrogate", "\xED\xA0\x80", {{kReplacement, 1}, {kReplacement, 1}, {kReplacement, 1}}},
      {"past U+10FFFF",
       "\xF4\x90\x80\x80",
       {{kReplacement, 1}, {kReplacement, 1}, {kReplacement, 1}, {kReplacement, 1}}},
      {"F5 and FF", "\xF5\xFF", {{kReplacement, 1}, {kReplacement, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decoded(c.text), c.points);
  }
  EXPECT_TRUE(codePointAt("\xF0\x9F\x98", 0).cut);
  EXPECT_FALSE(codePointAt("\xF0\x9F.", 0).cut);
}

TEST(TrimUnicodeWhitespace, AsDotNetTrims) {
  const struct {
    std::string text, trimmed;
  } cases[] = {
      {"  a b  ", "a b"},
      {"\t\v\f\r\n x", "x"},
      {"\xC2\xA0x\xE3\x80\x80", "x"},      // no-break space, ideographic space
      {"x\xE2\x80\x8A\xC2\x85", "x"},      // hair space, next line
      {"x\xE2\x80\x8B", "x\xE2\x80\x8B"},  // a zero-width space is not whitespace
      {"x\xC2\xA0\x80", "x\xC2\xA0\x80"},  // a stray byte after it ends the text
      {"x\xA0", "x\xA0"},
      {" \xC2\xA0 ", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(trimUnicodeWhitespace(c.text), c.trimmed);
    EXPECT_EQ(isUnicodeBlank(c.text), c.trimmed.empty());
  }
}

}  // namespace
}  // namespace reelwright::text
