/*
 * Checks how linesOf splits a text at CR LF, LF or a lone CR and drops a leading UTF-8 byte-order
 * mark.
 */
#include "formats/bk2/line_ends.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace reelwright::bk2 {
namespace {

// A line end closes a line and opens none: "a\rb\r" gives two lines, an empty text none.
TEST(LinesOf, EndsLinesAtCrLfLfOrCr) {
  struct Case {
    std::string text;
    std::vector<std::string_view> lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF, then a CR alone: an empty line between
      {"a\r\r\nb", {"a", "", "b"}},
      {"\xEF\xBB\xBFkey value\r\n", {"key value"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(linesOf(c.text), c.lines);
  }
}

}  // namespace
}  // namespace reelwright::bk2
