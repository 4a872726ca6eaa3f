#include "translate/read_lines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace reelwright::translate {
namespace {

std::vector<std::string> linesOf(const std::string& bytes,
                                 ReadEnd expectedEnd = ReadEnd::endOfInput) {
  std::istringstream input(bytes);
  std::vector<std::string> lines;
  EXPECT_EQ(readLines(input,
                      [&](std::string_view line) {
                        lines.emplace_back(line);
                        return true;
                      }),
            expectedEnd);
  return lines;
}

using Lines = std::vector<std::string>;

TEST(ReadLines, LineRules) {
  struct Case {
    std::string name, bytes;
    Lines expected;
  } cases[] = {
      {"empty file", "", {""}},
      {"CR LF ends", "a\r\nb\r\n", {"a", "b", ""}},
      {"LF ends", "a\nb\n", {"a", "b", ""}},
      {"last line without LF", "a\r\nb", {"a", "b"}},
      {"lone CR stays", "a\rb\r\n", {"a\rb", ""}},
      {"CR as last byte stays", "a\r", {"a\r"}},
      {"only the CR before LF goes", "a\r\r\n", {"a\r", ""}},
      {"only CRs", "\r\r\r", {"\r\r\r"}},
      {"empty lines", "\n\r\n\n", {"", "", "", ""}},
      {"Ctrl-Z ends the input", "a\r\nb\x1A\r\nc\r\n", {"a", "b"}},
      {"Ctrl-Z after a CR", "a\r\x1A\n", {"a\r"}},
      {"Ctrl-Z first",
       "\x1A"
       "abc",
       {""}},
      {"NUL and high bytes", std::string("\0\xff\n\x80", 4), {std::string("\0\xff", 2), "\x80"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(linesOf(c.bytes), c.expected);
  }
}

// Lines that cross the end of one read and the start of the next.
TEST(ReadLines, LinesAcrossReads) {
  const std::size_t chunk = kReadChunkBytes;
  struct Case {
    std::string name, bytes;
    Lines expected;
  } cases[] = {
      {"CR and LF in different reads",
       std::string(chunk - 1, 'x') + "\r\ny",
       {std::string(chunk - 1, 'x'), "y"}},
      {"LF first in a read", std::string(chunk, 'x') + "\ny", {std::string(chunk, 'x'), "y"}},
      {"CR last in the file at a read end",
       std::string(chunk - 1, 'x') + "\r",
       {std::string(chunk - 1, 'x') + "\r"}},
      {"a line of three reads",
       "a\n" + std::string(3 * chunk, 'z') + "\r\nb",
       {"a", std::string(3 * chunk, 'z'), "b"}},
      {"Ctrl-Z in a later read",
       std::string(chunk + 5, 'q') + "\x1A\nignored",
       {std::string(chunk + 5, 'q')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(linesOf(c.bytes), c.expected);
  }
}

TEST(ReadLines, StopsWhenAsked) {
  std::istringstream input("a\nb\nc\n");
  Lines lines;
  EXPECT_EQ(readLines(input,
                      [&](std::string_view line) {
                        lines.emplace_back(line);
                        return line != "b";
                      }),
            ReadEnd::stopped);
  EXPECT_EQ(lines, (Lines{"a", "b"}));
}

// A stream buffer that hands out some bytes, then fails the way a file stream does on an I/O
// error.
class FailingBuffer : public std::streambuf {
 public:
  explicit FailingBuffer(std::string bytes) : bytes_(std::move(bytes)) {
    setg(bytes_.data(), bytes_.data(), bytes_.data() + bytes_.size());
  }

 protected:
  int_type underflow() override { throw std::runtime_error("read error"); }

 private:
  std::string bytes_;
};

TEST(ReadLines, ReportsAReadError) {
  FailingBuffer buffer("a\r\nb\r\n");
  std::istream input(&buffer);
  EXPECT_EQ(readLines(input, [](std::string_view) { return true; }), ReadEnd::readError);
}

}  // namespace
}  // namespace reelwright::translate
