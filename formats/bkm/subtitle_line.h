// Conversion of one BKM subtitle line into FM2's shorter subtitle line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "fm2/fm2_writer.h"

namespace reelwright::bkm {

// Writes the FM2 subtitle line for the BKM subtitle line `line`, without a line end:
// "subtitle", " " and the frame number (field 2), then " " and the message (everything after
// field 6, trimmed; empty when there is nothing after it). Tabs, CR and LF count as spaces and
// every run of spaces as one, inside the message too. A line of fewer than six fields writes
// nothing: FCEUX reads past its table of subtitles for a subtitle with no space after its
// frame. Returns whether a line was written.
bool convertSubtitleLine(std::string_view line, fm2::Fm2Writer& output);

// How far a subtitle line handed over in pieces has been converted.
struct SubtitleProgress {
  bool begun = false;       // the sixth field has begun: "subtitle" and the frame are written
  int field = 1;            // the field being read, counted from 1; the message is field 7
  bool afterBlank = false;  // the last byte taken was a blank
  bool spaceHeld = false;   // the message so far ends in a space, not yet written
  std::string frame;        // the frame number so far
};

// Converts the next piece of a subtitle line, the same as convertSubtitleLine converts the
// whole. Each piece is written as soon as it is known to belong to the output, so a subtitle of
// hundreds of megabytes needs no memory of its size: only the frame number is kept until the
// sixth field begins, and a space at the end of the message so far until more follows.
void convertSubtitlePiece(std::string_view piece, SubtitleProgress& progress,
                          fm2::Fm2Writer& output);

// Ends a subtitle line handed over in pieces; returns whether a line was written (without its
// line end).
bool finishSubtitle(SubtitleProgress& progress, fm2::Fm2Writer& output);

}  // namespace reelwright::bkm
