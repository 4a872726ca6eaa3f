// The lines of a BK2's Comments.txt and Subtitles.txt, as BizHawk reads each.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace reelwright::bk2 {

// What a line of Comments.txt is to the FM2.
struct CommentLine {
  enum class Kind {
    blank,       // nothing but whitespace: BizHawk keeps no comment for it
    origin,      // "MovieOrigin .fm2 version N", which an FM2 says by being one
    emuVersion,  // "emuOrigin FCEUX version N": the FM2's emuVersion, N
    comment,     // any other line: an FM2 comment, as it is
  } kind = Kind::blank;
  std::string_view text;  // the comment, or the version's digits
};

// What `line` (UTF-8, without its line end) is, by its whole text: an origin line only with
// nothing but ASCII digits after "version ".
CommentLine readCommentLine(std::string_view line);

// A subtitle as BizHawk keeps it: its frame and its message.
struct Subtitle {
  std::int32_t frame = 0;
  std::string_view message;  // a view into the line
};

// The subtitle of a line of Subtitles.txt, read as BizHawk's SubtitleList reads one: split at
// every space, the second to fifth fields 32-bit integers (the frame, then its place and
// duration, which an FM2 has no room for), the sixth a 32-bit hex number (its colour), and the
// message the rest, whitespace trimmed from both its ends. Nothing for a line BizHawk drops:
// fewer than six fields, or one that does not read as its number.
std::optional<Subtitle> readSubtitleLine(std::string_view line);

}  // namespace reelwright::bk2
