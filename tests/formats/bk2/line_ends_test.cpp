#include "formats/bk2/line_ends.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace reelwright::bk2 {
namespace {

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

// Hands out its bytes at most `most` at a time.
class ChunkedSource final : public io::Source {
 public:
  ChunkedSource(std::string_view bytes, std::size_t most) : bytes_(bytes), most_(most) {}
  io::ReadResult read(char* bytes, std::size_t size) override {
    const std::size_t count = std::min({size, most_, bytes_.size()});
    std::memcpy(bytes, bytes_.data(), count);
    bytes_.remove_prefix(count);
    return {.size = count, .ended = bytes_.empty()};
  }

 private:
  std::string_view bytes_;
  std::size_t most_;
};

// What a reader splitting lines at LF, and dropping a CR before it, reads of `bytes`: a CR LF
// is the same line end as an LF.
std::string lineEnds(std::string bytes) {
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at)) {
    bytes.erase(at, 1);
  }
  return bytes;
}

TEST(LoneCrToLineFeed, TurnsOnlyACrAloneIntoLf) {
  // CRs before and after the 64-byte boundaries of the scan, and at the end of each read,
  // where the byte after comes with the next.
  const std::string row(62, '.');
  struct Case {
    std::string name, input, expected;
  } cases[] = {
      {"mixed", "a\rb\r\nc\nd\r", "a\nb\r\nc\nd\n"},
      {"CR LF across the 64-byte boundary", row + "x\r\ny\r", row + "x\r\ny\n"},
      {"CR alone at byte 63", row + "x\rz" + row + "\r\n", row + "x\nz" + row + "\r\n"},
      {"CR CR LF", "\r\r\n", "\n\r\n"},
      {"CR alone ending a read of 64, CR LF ending the next", row + "x\r" + row + "\r\nz",
       row + "x\n" + row + "\r\nz"},
      {"no CR", row + row + "\n", row + row + "\n"},
      {"CR only", "\r\r\r", "\n\n\n"},
  };
  // The input gives at most `most` bytes a read and is asked for `asked` at a time: a CR may end
  // one read, and the byte after it be given by the next, or a read end before it.
  constexpr std::size_t kSizes[] = {1, 2, 3, 63, 64, 65, 1000};
  for (const Case& c : cases) {
    for (const std::size_t most : kSizes) {
      for (const std::size_t asked : kSizes) {
        SCOPED_TRACE(c.name + ", input reads of " + std::to_string(most) + ", asked for " +
                     std::to_string(asked));
        ChunkedSource chunks(c.input, most);
        LoneCrToLineFeed lines(chunks);
        std::string output;
        for (bool ended = false; !ended;) {
          char block[128];
          const io::ReadResult got = lines.read(block, std::min(asked, sizeof block));
          ASSERT_FALSE(got.failed);
          output.append(block, got.size);
          ended = got.ended;
        }
        EXPECT_EQ(lineEnds(output), lineEnds(c.expected));
      }
    }
  }
}

}  // namespace
}  // namespace reelwright::bk2
