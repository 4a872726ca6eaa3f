#include "formats/bk2/comment_lines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/fm2_text.h"

namespace reelwright::bk2 {
namespace {

// What a reader writes of `line` handed over whole, or in pieces that end at `cuts`, and what
// its end returns.
template <class Reader>
std::pair<std::string, decltype(std::declval<Reader&>().end())> read(
    const std::string& line, const std::vector<std::size_t>& cuts = {}) {
  decltype(std::declval<Reader&>().end()) ended{};
  const std::string written = testing::fm2Text([&](fm2::Fm2Writer& output) {
    Reader reader(&output);
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
      reader.take(std::string_view(line).substr(from, cut - from));
      from = cut;
    }
    reader.take(std::string_view(line).substr(from));
    ended = reader.end();
  });
  return {written, ended};
}

// Each line gives the same, handed over whole, cut in two at every place, or a byte at a time:
// a character cut between pieces is read whole.
template <class Reader, class Case>
void expectInEveryPiece(const Case& c) {
  SCOPED_TRACE(c.line);
  const auto whole = read<Reader>(c.line);
  EXPECT_EQ(whole.first, c.written);
  EXPECT_EQ(whole.second, c.ended);
  std::vector<std::size_t> bytes;
  for (std::size_t cut = 0; cut <= c.line.size(); ++cut) {
    EXPECT_EQ(read<Reader>(c.line, {cut}), whole) << "cut at " << cut;
    bytes.push_back(cut);
  }
  EXPECT_EQ(read<Reader>(c.line, bytes), whole) << "in single bytes";
}

TEST(CommentLineReader, CommentsBlankLinesAndOrigins) {
  const struct {
    std::string line, written;
    std::optional<std::string> ended;
  } cases[] = {
      {"A comment", "comment A comment\r\n", std::nullopt},
      {"  two  spaces ", "comment   two  spaces \r\n", std::nullopt},
      {"", "", std::nullopt},
      {" \t\xE3\x80\x80\xC2\xA0", "", std::nullopt},  // Unicode whitespace only: blank
      {" \xE3\x80\x80x", "comment  \xE3\x80\x80x\r\n", std::nullopt},
      {"\xE3\x80", "comment \xE3\x80\r\n", std::nullopt},  // a cut character is text
      {"MovieOrigin .fm2 version 3", "", std::nullopt},
      {"emuOrigin FCEUX version 22020", "", "22020"},
      {"emuOrigin FCEUX version 2.6.4", "comment emuOrigin FCEUX version 2.6.4\r\n", std::nullopt},
      {"emuOrigin FCEUX version ", "comment emuOrigin FCEUX version \r\n", std::nullopt},
      {"MovieOriginal idea", "comment MovieOriginal idea\r\n", std::nullopt},
      {" emuOrigin FCEUX version 1", "comment  emuOrigin FCEUX version 1\r\n", std::nullopt},
      {"emuOrigin", "comment emuOrigin\r\n", std::nullopt},
  };
  for (const auto& c : cases) expectInEveryPiece<CommentLineReader>(c);
  // Whitespace is held as runs of one character, at most kMostRuns of them: a line of spaces of
  // any length is blank, one of more changes of whitespace than that is taken for a comment.
  EXPECT_EQ(read<CommentLineReader>(std::string(100'000, ' ')).first, "");
  std::string changing;
  for (std::size_t i = 0; i < HeldWhitespace::kMostRuns; ++i) changing += i % 2 ? "\t" : " ";
  EXPECT_EQ(read<CommentLineReader>(changing).first, "comment " + changing + "\r\n");
  EXPECT_EQ(read<CommentLineReader>(changing.substr(1)).first, "");
}

TEST(SubtitleLineReader, KeptAsBizHawkKeepsThem) {
  const struct {
    std::string line, written;
    bool ended;
  } cases[] = {
      {"subtitle 1 10 20 120 FFFFFFFF Power on", "subtitle 1 Power on\r\n", true},
      {"subtitle 2 0 0 120 FFFFFFFF", "subtitle 2 \r\n", true},
      {"subtitle 2 0 0 120 FFFFFFFF   ", "subtitle 2 \r\n", true},
      {"subtitle 3 0 0 120", "", false},
      {"subtitle +007 -1 0 120 ff  two  spaces \xE3\x80\x80", "subtitle 7 two  spaces\r\n", true},
      {"subtitle x 0 0 120 FF not a frame", "", false},
      {"subtitle 9 0 0 120 FG not a colour", "", false},
      {"subtitle 9 0 0 120 1FFFFFFFF past 32 bits", "", false},
      {"subtitle 9 0 0 120 -1 a signed colour", "", false},
      {"subtitle 2147483648 0 0 120 FF past an int", "", false},
      {"subtitle 2147483647 0 0 120 FF the most", "subtitle 2147483647 the most\r\n", true},
      {"subtitle -2147483648 0 0 120 FF\t the least", "subtitle -2147483648 the least\r\n", true},
      {"subtitle 8 0 0 120 FF\tthe colour and a tab", "", false},
      {"subtitle  5 0 0 120 FF an empty field", "", false},
      {"any 6 0\t 0 120 FF keyword and tab", "subtitle 6 keyword and tab\r\n", true},
      {std::string("subtitle 4 0 0 60 0\0 a NUL after a number", 41),
       "subtitle 4 a NUL after a number\r\n", true},
      {"subtitle 4 0 0 60 0 x\xE2\x80", "subtitle 4 x\xE2\x80\r\n", true},
      {"", "", false},
  };
  for (const auto& c : cases) expectInEveryPiece<SubtitleLineReader>(c);
}

}  // namespace
}  // namespace reelwright::bk2
