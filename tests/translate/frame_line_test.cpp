#include "translate/frame_line.h"

#include <gtest/gtest.h>

#include <string>

namespace reelwright::translate {
namespace {

// Converted into room of exactly the size the converter asks for, filled with a marker first;
// the result must not depend on what the room held, and must fit in it.
std::string converted(const std::string& line, int gamepads) {
  std::string room(kFrameLineRoom, '#');
  const std::size_t size = convertFrameLine(line, room.data(), gamepads);
  EXPECT_LE(size, room.size());
  return room.substr(0, size);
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
}  // namespace reelwright::translate
