#include "formats/bkm/frame_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "formats/bizhawk/field_masks.h"
#include "io/block_shape.h"
#include "support/fm2_text.h"

namespace reelwright::bkm {
namespace {

// The FM2 frame line of `line`, without its line end.
std::string converted(const std::string& line, int gamepads) {
  const std::string text =
      testing::fm2Text([&](fm2::Fm2Writer& output) { convertFrameLine(line, gamepads, output); });
  EXPECT_TRUE(text.ends_with("\r\n"));
  return text.substr(0, text.size() - 2);
}

TEST(ConvertFrameLine, StandardMovie) {
  struct Case {
    std::string line, expected;
  } cases[] = {
      {"|.|........|........|", "|0|........|........||"},
      {"|r|U......A|........|", "|1|...U...A|........||"},
      {"|.|...R....|..D....B|", "|0|R.......|.L.....A||"},
      {"|R|........|........|", "|0|........|........||"},  // only a lower-case r resets
      {"|l|........|........|", "|0|........|........||"},
      {"|.|UDLRsSBA|........|", "|0|RLDUTSBA|........||"},
      {"|.|U.L.s.B.|.D.R.S.A|", "|0|.L.U.SB.|R.D.T..A||"},
      {"|.|        |........|", "|0|RLDUTSBA|........||"},  // anything but "." is pressed
      {"|.|........|", "|0|........||"},                    // gamepad 1 only
      {"|.|........|.......", "|0|........||"},             // 19 characters
      {"|.|........|.......A", "|0|........|.......A||"},   // 20 characters, no closing "|"
      {"|.|", "|0||"},
      {"|x", "|0||"},
      {"|r|.......", "|1||"},  // 10 characters
      {"|.|........|........|UDLRsSBA|UDLRsSBA|",
       "|0|........|........||"},  // extra fields ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(converted(c.line, kStandardGamepads), c.expected);
  }
}

TEST(ConvertFrameLine, GamepadCountsOutsideTheFourScore) {
  const std::string line = "|.|U.......|.D......|..L.....|...R....|";
  EXPECT_EQ(converted(line, 0), "|0||");
  EXPECT_EQ(converted(line, 1), "|0|...U....||");
  EXPECT_EQ(converted(line, 5), "|0|...U....|..D.....|.L......|R.......||");
}

TEST(ConvertFrameLine, FourScoreMovie) {
  struct Case {
    std::string line, expected;
  } cases[] = {
      {"|.|........|........|U.......|.......A|", "|0|........|........|...U....|.......A||"},
      {"|r|UDLRsSBA|........|........|UDLRsSBA|", "|1|RLDUTSBA|........|........|RLDUTSBA||"},
      {"|.|........|........|.......", "|0|........|........||"},  // gamepad 3 does not fit
      {"|.|........|........|......B.|..", "|0|........|........|......B.||"},
      {"|.|........|........|........|...R....", "|0|........|........|........|R.......||"},
      {"|.|........|", "|0|........||"},  // gamepad 2 missing: 3 and 4 not tried
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(converted(c.line, kFourScoreGamepads), c.expected);
  }
}

// convertFrameRun over `text` as the line reader offers it, zeroed bytes after its end: the FM2
// it writes and the bytes of `text` it converts.
struct Converted {
  std::string fm2;
  std::size_t taken;
};
Converted runOf(const std::string& text, int gamepads, const io::BlockShape& shape = {}) {
  const std::string block = text + std::string(io::kReadMargin, '\0');
  const char* left = nullptr;
  const std::string fm2 = testing::fm2Text(
      [&](fm2::Fm2Writer& output) {
        left = convertFrameRun(block.data(), block.data() + text.size(), gamepads, output);
      },
      shape);
  return {fm2, static_cast<std::size_t>(left - block.data())};
}

// What convertFrameLine makes of the first `count` lines of `text`, and their bytes.
Converted lineByLine(const std::string& text, std::size_t count, int gamepads) {
  Converted run{"", 0};
  for (std::size_t line = 0; line < count; ++line) {
    const std::size_t lineFeed = text.find('\n', run.taken);
    std::string_view bytes(text.data() + run.taken, lineFeed - run.taken);
    if (bytes.ends_with('\r')) bytes.remove_suffix(1);
    run.fm2 += testing::fm2Text(
        [&](fm2::Fm2Writer& output) { convertFrameLine(bytes, gamepads, output); });
    run.taken = lineFeed + 1;
  }
  return run;
}

std::string times(std::size_t count, const std::string& line) {
  std::string lines;
  for (std::size_t i = 0; i < count; ++i) lines += line;
  return lines;
}

// A run converts what convertFrameLine does, and stops before the first line unlike the first,
// whatever follows the last line like it (the line reader then takes the rest).
TEST(ConvertFrameRun, ConvertsLinesLikeTheFirst) {
  const std::string standard = "|.|U.L.s.B.|.D.R.S.A|";
  const std::string fourScore = "|r|UDLRsSBA|........|U.......|.......A|";
  const std::string crLf = standard + "\r\n";
  struct Case {
    std::string name, text;
    int gamepads;
    std::size_t lines;  // lines converted
  } cases[] = {
      {"standard lines, CR LF", times(5, crLf) + "PAL False\r\n", 2, 5},
      {"standard lines, LF", times(5, standard + "\n") + "|", 2, 5},
      {"four-score lines in a standard movie", times(4, fourScore + "\r\n") + "|", 2, 4},
      {"four-score lines", times(4, fourScore + "\r\n") + "|", 4, 4},
      {"four-score lines, LF", times(4, fourScore + "\n") + "|", 4, 4},
      {"three gamepads", times(4, fourScore + "\r\n") + "|", 3, 4},
      {"one gamepad", times(4, fourScore + "\r\n") + "|", 1, 4},
      {"no gamepad", times(4, fourScore + "\r\n") + "|", 0, 4},
      {"more gamepads than four", times(4, fourScore + "\r\n") + "|", 5, 4},
      {"standard lines in a four-score movie", times(4, crLf) + "|", 4, 4},
      {"a line of another length", times(2, crLf) + "|.|........|........|.\r\n" + crLf, 2, 2},
      {"a tab", times(2, crLf) + "|.|...\t....|........|\r\n" + crLf, 2, 2},
      {"a CR within a line", times(2, crLf) + "|.|...\r....|........|\r\n" + crLf, 2, 2},
      {"a Ctrl-Z", times(2, crLf) + "|.|....\x1A...|........|\r\n" + crLf, 2, 2},
      // A character beyond ASCII is one control to BizHawk however many bytes it has: such a
      // line is converted alone, here by its bytes as a BKM's are.
      {"bytes above 7F", times(3, "|.|\xC3\xA9......|........|\r\n") + "|", 2, 0},
      {"a header line", times(3, crLf) + "subtitle 0 1 2 3 FF x\r\n" + crLf, 2, 3},
      {"another last byte", times(2, crLf) + "|.|U.L.s.B.|.D.R.S.AX\r\n" + crLf, 2, 2},
      // A first line that ends in a control character, such as the Ctrl-Z that ends a BKM:
      // lines like it are not run.
      {"a Ctrl-Z as the first line's last byte", times(3, "|.|U.L.s.B.|.D.R.S.A\x1A\r\n") + "|", 2,
       0},
      {"LF lines after CR LF lines", times(2, crLf) + times(2, standard + "\n"), 2, 2},
      {"a last line that the end cuts", times(2, crLf) + "|.|........|.", 2, 2},
      // A line shorter than 16 bytes is read in a block of 16 that takes in its line end and
      // the next line's first bytes: only its own bytes are tested.
      {"lines of 7 bytes", times(3, "|.|....\r\n") + "|", 2, 0},
      {"lines of 8 bytes", times(3, "|.|.....\n") + "|", 2, 3},
      {"one gamepad's lines", times(4, "|.|U.L.s.B.|\r\n") + "|", 1, 4},
      {"one gamepad's lines, LF", times(4, "|.|U.L.s.B.|\n") + "|", 1, 4},
      {"a tab in one gamepad's line", times(2, "|.|U.L.s.B.|\r\n") + "|.|U.L\ts.B.|\r\n|", 1, 2},
      {"lines of 15 bytes", times(3, "|.|........|...\r\n") + "|", 2, 3},
      {"lines of 16 bytes", times(3, "|.|........|....\r\n") + "|", 2, 3},
      // Where the processor has AVX2 a line and its line end are tested in windows of 32 bytes:
      // one window, and two that overlap by all but a byte.
      {"lines of 32 bytes with their line end",
       times(3, "|.|........|........|.R......|\r\n") + "|", 3, 3},
      {"lines of 33 bytes with their line end",
       times(3, "|.|........|........|.R......|.\r\n") + "|", 4, 3},
      // A CR no LF follows, in the one byte only the last window reads.
      {"a line of 33 bytes whose last byte is no LF",
       times(2, "|.|........|........|.R......|.\r\n") + "|.|........|........|.R......|.\rX\r\n|",
       4, 2},
      {"lines of 46 bytes", times(3, fourScore + "UDLRsS|\r\n") + "|", 4, 3},
      {"lines of 47 bytes", times(3, fourScore + "UDLRsSB|\r\n") + "|", 4, 0},
      {"a first line that is no frame line", "x.|........|........|\r\n" + crLf, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted run = runOf(c.text, c.gamepads);
    const Converted expected =
        lineByLine(c.text, bizhawk::masks::canMapBytes() ? c.lines : 0, c.gamepads);
    EXPECT_EQ(run.taken, expected.taken);
    EXPECT_EQ(run.fm2, expected.fm2);
  }
}

// Output blocks of one line's room, of little more and of many lines: each line is converted
// whole into the block it begins in.
TEST(ConvertFrameRun, AcrossOutputBlocks) {
  const std::string text = times(300, "|r|UDLRsSBA|.D....B.|\r\n") + "|";
  const Converted expected = lineByLine(text, bizhawk::masks::canMapBytes() ? 300 : 0, 2);
  for (const std::size_t block : {fm2::kFrameLineRoom, std::size_t{64}, std::size_t{1000}}) {
    SCOPED_TRACE(block);
    const Converted run = runOf(text, 2, {.writeBytes = block, .threaded = false});
    EXPECT_EQ(run.taken, expected.taken);
    EXPECT_TRUE(run.fm2 == expected.fm2);
  }
}

}  // namespace
}  // namespace reelwright::bkm
