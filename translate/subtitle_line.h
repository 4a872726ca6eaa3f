// Conversion of one BKM subtitle line into FM2's shorter subtitle line.
#pragma once

#include <string_view>

#include "translate/output.h"

namespace reelwright::translate {

// Writes "subtitle", then " " and the frame number (field 2), then " " and the message
// (everything after field 6, trimmed), without a line end. Tabs, CR and LF count as spaces
// and every run of spaces as one, inside the message too. Without a second field only
// "subtitle" is written; with fewer than six fields no message is written. `line` itself is
// left as it is: the function works on its own normalised copy.
void convertSubtitleLine(std::string_view line, OutputBlock& output);

}  // namespace reelwright::translate
