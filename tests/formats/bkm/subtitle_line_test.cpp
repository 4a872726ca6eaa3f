#include "formats/bkm/subtitle_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fm2_text.h"

namespace reelwright::bkm {
namespace {

// The FM2 subtitle line for `line`, handed over whole, or in pieces that end at `cuts`; "none"
// when no line is written.
std::string converted(const std::string& line, const std::vector<std::size_t>& cuts = {}) {
  bool written = false;
  const std::string text = testing::fm2Text([&](fm2::Fm2Writer& output) {
    if (cuts.empty()) {
      written = convertSubtitleLine(line, output);
      return;
    }
    SubtitleProgress progress;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
      convertSubtitlePiece(std::string_view(line).substr(from, cut - from), progress, output);
      from = cut;
    }
    convertSubtitlePiece(std::string_view(line).substr(from), progress, output);
    written = finishSubtitle(progress, output);
  });
  EXPECT_EQ(written, !text.empty());
  return written ? text : "none";
}

TEST(ConvertSubtitleLine, KeepsFrameAndMessage) {
  struct Case {
    std::string line, expected;
  } cases[] = {
      {"subtitle 120 10 20 300 FFFFFFFF Hello world", "subtitle 120 Hello world"},
      {"SUBTITLE 7 0 0 60 FF0000FF Hi", "subtitle 7 Hi"},
      {"subtitle\t120\t10\t20\t300\tFFFFFFFF\tHello world", "subtitle 120 Hello world"},
      {"subtitle 120 10 20 300 FFFFFFFF Hello   world", "subtitle 120 Hello world"},
      {"subtitle  120 \t 10   20 300 FFFFFFFF   Hello \t world  ", "subtitle 120 Hello world"},
      {"subtitle 120 10 20 300 FFFFFFFF Hi\r", "subtitle 120 Hi"},
      // Fewer than six fields: no line, which FCEUX would read past its subtitles for.
      {"subtitle 120", "none"},
      {"subtitle 120 ", "none"},
      {"subtitle 120 10 20 300", "none"},
      {"subtitle 120 10 20 300 ", "none"},
      {"sub", "none"},
      // Six fields and no message: the space after the frame all the same.
      {"subtitle 120 10 20 300 FFFFFFFF", "subtitle 120 "},
      {"subtitle 120 10 20 300 FFFFFFFF ", "subtitle 120 "},
      {"subtitle 120 10 20 300 F\t\t", "subtitle 120 "},
      {"Subway 1 2 3 4 5 six seven", "subtitle 1 six seven"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(converted(c.line), c.expected);
    // A long line is handed over in the pieces it was read in: cut in two at every place, and
    // into single bytes.
    std::vector<std::size_t> bytes;
    for (std::size_t cut = 0; cut <= c.line.size(); ++cut) {
      EXPECT_EQ(converted(c.line, {cut}), c.expected) << "cut at " << cut;
      bytes.push_back(cut);
    }
    EXPECT_EQ(converted(c.line, bytes), c.expected) << "in single bytes";
  }
}

TEST(ConvertSubtitleLine, CollapsesAHugeRunOfBlanks) {
  std::string line = "subtitle 5 0 0 60 FFFFFFFF a";
  line += std::string(3'000'001, ' ');
  line += std::string(1'000'000, '\t');
  line += "b";
  EXPECT_EQ(converted(line), "subtitle 5 a b");
  EXPECT_EQ(converted(line, {1'000'000, 3'500'000}), "subtitle 5 a b");
}

// Words and runs of blanks of every length up to two blocks of sixteen bytes, starting at every
// place within a block: the message comes out as the plain definition gives it, tabs, CR and
// LF made spaces and runs of spaces made one.
TEST(ConvertSubtitleLine, BlanksAcrossEveryBlockBoundary) {
  const auto plainMessage = [](std::string text) {
    for (char& c : text) {
      if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    }
    for (std::size_t run; (run = text.find("  ")) != std::string::npos;) text.erase(run, 1);
    if (text.back() == ' ') text.pop_back();  // the message is trimmed
    return text;
  };
  const std::string blanks = " \t\r\n";
  for (std::size_t start = 0; start < 16; ++start) {
    for (std::size_t length = 1; length <= 33; ++length) {
      const std::string message = std::string(start, 'w') + "a" +
                                  std::string(length, blanks[length % 4]) + " " +
                                  std::string(length, 'x') + "\t" + std::string(length % 3, 'y');
      SCOPED_TRACE(::testing::Message() << "start " << start << ", length " << length);
      EXPECT_EQ(converted("subtitle 9 0 0 60 FFFFFFFF " + message),
                "subtitle 9 " + plainMessage(message));
    }
  }
}

}  // namespace
}  // namespace reelwright::bkm
