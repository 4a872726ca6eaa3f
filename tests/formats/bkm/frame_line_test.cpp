#include "formats/bkm/frame_line.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace reelwright::bkm
