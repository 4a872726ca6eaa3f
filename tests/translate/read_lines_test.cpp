#include "translate/read_lines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace reelwright::translate {
namespace {

using Lines = std::vector<std::string>;

// The two forms of reading: in the calling thread with the blocks of the tool, and read ahead by
// a thread through a ring of small blocks, so that lines cross blocks everywhere.
const BlockShape kForms[] = {
    {.threaded = false},
    {.readBytes = 100, .writeBytes = 64, .slots = 3, .threaded = true},
};

// The lines of `bytes`, read in each form; the forms must agree.
template <class HandleLine>
ReadEnd readEveryForm(const std::string& bytes, Lines& lines, HandleLine handleLine) {
  ReadEnd ends[std::size(kForms)];
  Lines results[std::size(kForms)];
  for (std::size_t form = 0; form < std::size(kForms); ++form) {
    std::istringstream input(bytes);
    BlockReader reader(input, kForms[form]);
    ends[form] = readLines(reader, [&](std::string_view line) {
      results[form].emplace_back(line);
      return handleLine(line);
    });
  }
  for (std::size_t form = 1; form < std::size(kForms); ++form) {
    EXPECT_EQ(ends[form], ends[0]) << "form " << form;
    EXPECT_TRUE(results[form] == results[0]) << "form " << form;
  }
  lines = results[0];
  return ends[0];
}

Lines linesOf(const std::string& bytes) {
  Lines lines;
  EXPECT_EQ(readEveryForm(bytes, lines, [](std::string_view) { return true; }),
            ReadEnd::endOfInput);
  return lines;
}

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

void checkLinesAcrossReads(std::size_t chunk) {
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

// Lines that cross the end of one read and the start of the next, for the reads of the tool and
// those of the small ring; a line longer than the room before a block is gathered elsewhere.
TEST(ReadLines, LinesAcrossReads) {
  for (const std::size_t chunk : {kForms[0].readBytes, kForms[1].readBytes, kLineRoom + 1}) {
    SCOPED_TRACE(chunk);
    checkLinesAcrossReads(chunk);
  }
}

TEST(ReadLines, StopsWhenAsked) {
  Lines lines;
  std::string movie = "a\nb\nc\n";
  movie += std::string(1000, 'x');  // more blocks to read ahead
  EXPECT_EQ(readEveryForm(movie, lines, [](std::string_view line) { return line != "b"; }),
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

// In every block of the small ring in turn: the lines of the blocks before are handed over,
// then the error is reported.
TEST(ReadLines, ReportsAReadError) {
  for (const BlockShape& form : kForms) {
    for (std::size_t good = 0; good <= 5 * 100; good += 100) {
      SCOPED_TRACE(::testing::Message() << "threaded " << form.threaded << ", " << good);
      std::string bytes;
      while (bytes.size() < good) bytes += "line\n";
      bytes.resize(good);
      FailingBuffer buffer(bytes);
      std::istream input(&buffer);
      BlockReader reader(input, form);
      std::size_t handed = 0;
      EXPECT_EQ(readLines(reader, [&](std::string_view) { return ++handed > 0; }),
                ReadEnd::readError);
      if (form.threaded) {
        EXPECT_EQ(handed, good / 5);
      }
    }
  }
}

}  // namespace
}  // namespace reelwright::translate
