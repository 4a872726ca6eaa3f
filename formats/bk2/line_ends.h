// BizHawk's line ends: its text entries end their lines in CR LF, LF or CR alone, and it reads
// each of them as a line end.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "io/read_lines.h"

namespace reelwright::bk2 {

// The lines of a text entry held whole: a UTF-8 byte-order mark dropped, each line ended by
// CR LF, LF or CR; a last line without an end is a line too.
std::vector<std::string_view> linesOf(std::string_view text);

// How the line reader splits BizHawk's text entries.
inline constexpr io::LineEnds kBizHawkLineEnds = io::LineEnds::lineFeedOrLoneCr;

}  // namespace reelwright::bk2
