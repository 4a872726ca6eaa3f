#include "io/read_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "io/byte_stream.h"
#include "support/movie_streams.h"

namespace reelwright::io {
namespace {

using Lines = std::vector<std::string>;

// The stop byte of the tests, which BKM movies have: Ctrl-Z.
constexpr char kCtrlZ = '\x1A';

using testing::kForms;

// Collects the lines it is handed, taking long lines whole or in pieces, and asks `goOn` whether
// to go on after each line.
struct Collector {
  bool inPieces = false;
  std::function<bool(std::string_view)> goOn = [](std::string_view) { return true; };
  Lines lines;
  std::string pieces;         // the line taken in pieces, so far
  std::size_t longLines = 0;  // lines taken in pieces
  std::size_t piecesTaken = 0;

  bool line(std::string_view line) {
    lines.emplace_back(line);
    return goOn(line);
  }
  bool takesInPieces(std::string_view start) {
    EXPECT_GE(start.size(), kShortestLineRoom);
    longLines += inPieces ? 1 : 0;
    return inPieces;
  }
  bool piece(std::string_view bytes, bool ends) {
    ++piecesTaken;
    pieces += bytes;
    if (!ends) return true;
    const std::string whole = std::exchange(pieces, {});
    return line(whole);
  }
};

ReadEnd readInto(BlockReader& reader, Collector& collector, StopByte stop = kCtrlZ,
                 LineEnds ends = LineEnds::lineFeed) {
  const auto read = [&]<LineEnds kEnds>() {
    return readLines<kEnds>(
        reader, stop, [&](std::string_view line) { return collector.line(line); },
        [&](std::string_view start) { return collector.takesInPieces(start); },
        [&](std::string_view bytes, bool last) { return collector.piece(bytes, last); });
  };
  return ends == LineEnds::lineFeed ? read.template operator()<LineEnds::lineFeed>()
                                    : read.template operator()<LineEnds::lineFeedOrLoneCr>();
}

// The lines of `bytes`, read in each form with long lines taken whole and in pieces; every way
// must agree.
ReadEnd readEveryForm(const std::string& bytes, Lines& lines,
                      const std::function<bool(std::string_view)>& goOn = Collector().goOn,
                      StopByte stop = kCtrlZ, LineEnds lineEnds = LineEnds::lineFeed) {
  std::vector<ReadEnd> ends;
  std::vector<Lines> results;
  for (const BlockShape& form : kForms) {
    for (const bool inPieces : {false, true}) {
      std::istringstream stream(bytes);
      StreamSource input(stream);
      BlockReader reader(input, form);
      reader.readAhead();
      Collector collector;
      collector.inPieces = inPieces;
      collector.goOn = goOn;
      ends.push_back(readInto(reader, collector, stop, lineEnds));
      results.push_back(collector.lines);
    }
  }
  for (std::size_t way = 1; way < ends.size(); ++way) {
    EXPECT_EQ(ends[way], ends[0]) << "way " << way;
    EXPECT_TRUE(results[way] == results[0]) << "way " << way;
  }
  lines = results[0];
  return ends[0];
}

Lines linesOf(const std::string& bytes, StopByte stop = kCtrlZ,
              LineEnds ends = LineEnds::lineFeed) {
  Lines lines;
  EXPECT_EQ(readEveryForm(bytes, lines, Collector().goOn, stop, ends), ReadEnd::endOfInput);
  return lines;
}

// BizHawk's lines of `bytes`, a byte at a time: each ends at an LF (a CR before it dropped) or
// at a CR that no LF follows, and the bytes after the last line end are a line, if empty.
Lines bizHawkLines(const std::string& bytes) {
  Lines lines(1);
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] == '\n' ||
        (bytes[at] == '\r' && (at + 1 == bytes.size() || bytes[at + 1] != '\n'))) {
      lines.emplace_back();
    } else if (bytes[at] != '\r') {
      lines.back() += bytes[at];
    }
  }
  return lines;
}

TEST(ReadLines, LineRules) {
  struct Case {
    std::string name, bytes;
    Lines expected;
    StopByte stop = kCtrlZ;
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
      {"Ctrl-Z as text", "a\x1A\r\nb\x1A", {"a\x1A", "b\x1A"}, std::nullopt},
      {"Ctrl-Z after the first 64 bytes",
       "abcdefghi\nabcdefghi\nabcdefghi\nabcdefghi\nabcdefghi\nabcdefghi\nabcdefghi\nab\x1A\n",
       {"abcdefghi", "abcdefghi", "abcdefghi", "abcdefghi", "abcdefghi", "abcdefghi", "abcdefghi",
        "ab"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(linesOf(c.bytes, c.stop), c.expected);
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
      {"lone CR at a read end",
       std::string(chunk - 1, 'x') + "\ry\n",
       {std::string(chunk - 1, 'x') + "\ry", ""}},
      {"two CRs across a read end, then LF",
       std::string(chunk - 1, 'x') + "\r\r\n",
       {std::string(chunk - 1, 'x') + "\r", ""}},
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
// those of the small ring, and lines just longer than the rooms before blocks.
TEST(ReadLines, LinesAcrossReads) {
  for (const std::size_t chunk :
       {kForms[0].readBytes, kForms[1].readBytes, kForms[0].lineRoom + 1, kShortestLineRoom + 1}) {
    SCOPED_TRACE(chunk);
    checkLinesAcrossReads(chunk);
  }
}

// A CR alone ends a line where BizHawk's lines are asked for: before and after the edges of
// the 64-byte masks and of every read, at the end of the input, in lines carried in front of a
// block, gathered whole and taken in pieces. Every form agrees with a reading a byte at a time.
TEST(ReadLines, LoneCrEndsBizHawkLines) {
  std::vector<std::string> inputs = {
      "a\rb\r\nc\nd\r", "\r\r\r", "\r\r\n", "a\n\rb", "\ra", "a\r\r\nb\r\n", "",
  };
  // The tool's own reads are large: a CR alone at the end of the first, once.
  inputs.push_back(std::string(kForms[0].readBytes - 1, 'x') + "\rz\n");
  for (const std::size_t edge : {std::size_t{63}, std::size_t{64}, kForms[1].readBytes,
                                 kForms[0].lineRoom + 1, 3 * kForms[1].readBytes}) {
    for (const std::size_t before : {edge - 2, edge - 1, edge}) {
      const std::string row(before, 'x');
      for (const char* after : {"\ry\n", "\r\r\n", "\r", "\r\n", "\r\rz", "\rq\rr\n"}) {
        inputs.push_back(row + after);
        inputs.push_back("a\n" + row + after + "tail\r\n");
      }
    }
  }
  for (const std::string& input : inputs) {
    SCOPED_TRACE(::testing::Message() << input.size() << " bytes: "
                                      << input.substr(input.size() > 12 ? input.size() - 12 : 0));
    EXPECT_EQ(linesOf(input, std::nullopt, LineEnds::lineFeedOrLoneCr), bizHawkLines(input));
  }
  // A stop byte ends them too, and a CR alone before it ends its line.
  EXPECT_EQ(linesOf("a\rb\x1A\rc", kCtrlZ, LineEnds::lineFeedOrLoneCr), (Lines{"a", "b"}));
  EXPECT_EQ(linesOf("a\r\x1A", kCtrlZ, LineEnds::lineFeedOrLoneCr), (Lines{"a", ""}));
}

// A long line is handed over in the pieces it was read in, the first longer than the room.
TEST(ReadLines, LongLineInPieces) {
  const std::string line(1000, 'p');
  std::istringstream stream("a\n" + line + "\nb");
  StreamSource input(stream);
  BlockReader reader(input, kForms[1]);
  reader.readAhead();
  Collector collector;
  collector.inPieces = true;
  EXPECT_EQ(readInto(reader, collector), ReadEnd::endOfInput);
  EXPECT_EQ(collector.lines, (Lines{"a", line, "b"}));
  EXPECT_EQ(collector.longLines, 1u);
  EXPECT_EQ(collector.piecesTaken, 11u);  // bytes 2 to 1001: one piece from each read
}

TEST(ReadLines, StopsWhenAsked) {
  for (const std::string& b : {std::string("b"), std::string(500, 'q')}) {
    Lines lines;
    std::string movie = "a\n" + b + "\nc\n";
    movie += std::string(1000, 'x');  // more blocks to read ahead
    const auto stopAtB = [&](std::string_view line) { return line != b; };
    EXPECT_EQ(readEveryForm(movie, lines, stopAtB), ReadEnd::stopped);
    EXPECT_EQ(lines, (Lines{"a", b}));
  }
}

// A taker of lines, offered the bytes after every line: it takes the lines that begin with "t"
// as far as their LFs lie before the end, and stops the reading at a line "stop". The lines it
// takes and those handed over make up the input, in order, however the blocks fall.
TEST(ReadLines, TakeLinesAfterALine) {
  std::string bytes = "a\r\nt1\r\nt2\nb\n";
  for (int i = 0; i < 40; ++i) {
    bytes += 't';
    bytes += std::to_string(i);
    bytes += "\r\n";
  }
  bytes += "c\nt\x1A\nd\n";
  for (const BlockShape& form : kForms) {
    for (const bool stops : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "read " << form.readBytes << ", stops " << stops);
      std::istringstream stream(stops ? "a\nb\nstop\nt\nt\n" : bytes);
      StreamSource input(stream);
      BlockReader reader(input, form);
      reader.readAhead();
      Lines all;
      std::size_t taken = 0;
      const auto take = [&](const char* from, const char* end) -> const char* {
        if (stops && all.back() == "stop") return nullptr;
        while (from != end && *from == 't') {
          const char* const lineFeed = std::find(from, end, '\n');
          const char* const stop = std::find(from, lineFeed, '\x1A');
          if (lineFeed == end || stop != lineFeed) break;
          std::string line(from, lineFeed);
          if (line.ends_with('\r')) line.pop_back();
          all.push_back(line);
          ++taken;
          from = lineFeed + 1;
        }
        return from;
      };
      const ReadEnd end = readLines(
          reader, kCtrlZ,
          [&](std::string_view line) {
            all.emplace_back(line);
            return true;
          },
          [](std::string_view) { return false; }, [](std::string_view, bool) { return true; },
          take);
      if (stops) {
        EXPECT_EQ(end, ReadEnd::stopped);
        EXPECT_EQ(all, (Lines{"a", "b", "stop"}));
        continue;
      }
      EXPECT_EQ(end, ReadEnd::endOfInput);
      EXPECT_EQ(all, linesOf(bytes));
      EXPECT_GT(taken, 30u);
    }
  }
}

// In every block of the small ring in turn: the lines of the blocks before are handed over,
// then the error is reported.
TEST(ReadLines, ReportsAReadError) {
  for (const BlockShape& form : kForms) {
    for (std::size_t good = 0; good <= 5 * 100; good += 100) {
      SCOPED_TRACE(::testing::Message() << "threaded " << form.threaded << ", " << good);
      std::string bytes;
      while (bytes.size() < good) bytes += "line\n";
      bytes.resize(good);
      testing::FailingReadBuffer buffer(bytes);
      std::istream stream(&buffer);
      StreamSource input(stream);
      BlockReader reader(input, form);
      reader.readAhead();
      Collector collector;
      EXPECT_EQ(readInto(reader, collector), ReadEnd::readError);
      if (form.threaded) {
        EXPECT_EQ(collector.lines.size(), good / 5);
      }
    }
  }
}

}  // namespace
}  // namespace reelwright::io
