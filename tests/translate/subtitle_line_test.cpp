/*
 * Passes subtitle lines to convertSubtitleLine and compares what it writes to a string stream with
 * the expected line, which keeps the frame number and message but drops the four fields between
 * them. A table covers short lines, and a second test covers one huge line.
 */
#include "translate/subtitle_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace reelwright::translate {
namespace {

TEST(ConvertSubtitleLine, KeepsFrameAndMessage) {
  // The frame number is written only if a blank follows it: "subtitle 120" gives "subtitle", but
  // "subtitle 120 " gives "subtitle 120".
  struct Case {
    std::string line, expected;
  } cases[] = {
      {"subtitle 120 10 20 300 FFFFFFFF Hello world", "subtitle 120 Hello world"},
      {"SUBTITLE 7 0 0 60 FF0000FF Hi", "subtitle 7 Hi"},
      {"subtitle\t120\t10\t20\t300\tFFFFFFFF\tHello world", "subtitle 120 Hello world"},
      {"subtitle 120 10 20 300 FFFFFFFF Hello   world", "subtitle 120 Hello world"},
      {"subtitle  120 \t 10   20 300 FFFFFFFF   Hello \t world  ", "subtitle 120 Hello world"},
      {"subtitle 120 10 20 300 FFFFFFFF Hi\r", "subtitle 120 Hi"},
      {"subtitle 120", "subtitle"},
      {"subtitle 120 ", "subtitle 120"},
      {"subtitle 120 10 20 300", "subtitle 120"},
      {"subtitle 120 10 20 300 FFFFFFFF", "subtitle 120"},
      {"subtitle 120 10 20 300 FFFFFFFF ", "subtitle 120 "},
      {"sub", "subtitle"},
      {"Subway 1 2 3 4 5 six seven", "subtitle 1 six seven"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::ostringstream output;
    convertSubtitleLine(c.line, output);
    EXPECT_EQ(output.str(), c.expected);
  }
}

TEST(ConvertSubtitleLine, CollapsesAHugeRunOfBlanks) {
  std::string line = "subtitle 5 0 0 60 FFFFFFFF a";
  // The 4,000,001 spaces and tabs between a and b must shrink to one space.
  line += std::string(3'000'001, ' ');
  line += std::string(1'000'000, '\t');
  line += "b";
  std::ostringstream output;
  convertSubtitleLine(line, output);
  EXPECT_EQ(output.str(), "subtitle 5 a b");
}

}  // namespace
}  // namespace reelwright::translate
