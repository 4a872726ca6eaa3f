// Conversion of one BKM subtitle line into FM2's shorter subtitle line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "translate/output.h"

namespace reelwright::translate {

// Converts one BKM subtitle line, handed over whole or in pieces in order, into an FM2 subtitle
// line without its line end: "subtitle", then " " and the frame number (field 2), then " " and
// the message (everything after field 6, trimmed). Tabs, CR and LF count as spaces and every
// run of spaces as one, inside the message too. Without a second field only "subtitle" is
// written; with fewer than six fields no message is written.
//
// Each piece is written as soon as it is known to belong to the output, so a subtitle of
// hundreds of megabytes needs no memory of its size: only a frame number is kept until the
// space after it is seen, and a space at the end of what has come so far until more follows.
class SubtitleWriter {
 public:
  explicit SubtitleWriter(OutputBlock& output);  // writes "subtitle"
  SubtitleWriter(const SubtitleWriter&) = delete;
  SubtitleWriter& operator=(const SubtitleWriter&) = delete;

  // Takes the next bytes of the line.
  void add(std::string_view piece);

 private:
  void takeNormalized(std::string_view text);

  OutputBlock& output_;
  int field_ = 1;            // the field being read, counted from 1; the message is field 7
  bool afterBlank_ = false;  // the last byte taken was a blank
  bool spaceHeld_ = false;   // the message so far ends in a space, not yet written
  std::string frame_;        // the frame number so far
};

// Writes the FM2 subtitle line for the whole of `line`; see SubtitleWriter.
void convertSubtitleLine(std::string_view line, OutputBlock& output);

}  // namespace reelwright::translate
