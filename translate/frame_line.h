// Conversion of one BKM frame line (reset command and gamepads) into an FM2 frame line.
#pragma once

#include <ostream>
#include <string_view>

namespace reelwright::translate {

// Gamepads on a frame line of a standard movie, and of a four-score movie.
inline constexpr int kStandardGamepads = 2;
inline constexpr int kFourScoreGamepads = 4;

// Writes the FM2 frame line for `line` (at least 2 characters, the first "|") without a
// line end: "|1|" for a lower-case "r" command and "|0|" otherwise, then up to
// `gamepadCount` gamepad fields in FM2's order RLDUTSBA, each followed by "|", then one
// closing "|". Gamepad n is read from positions 3 + 9(n-1) to 10 + 9(n-1); conversion stops
// at the first gamepad whose eight buttons do not fit in the line. Characters beyond the
// converted gamepads are ignored.
void convertFrameLine(std::string_view line, std::ostream& output,
                      int gamepadCount = kStandardGamepads);

}  // namespace reelwright::translate
