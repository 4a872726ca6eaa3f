// An FM2's text with some of its header's fields set: each given key's lines dropped from the
// header and one line of it, with its value, put after the first line. FCEUX takes a key's
// last line in the header; this leaves only the one. The rows after the header pass as they
// are. How --try plays a movie with another RAMInitOption and --write-best writes it.
//
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "io/byte_stream.h"

namespace reelwright::sync {

class HeaderFields final : public io::Source {
 public:
  using Fields = std::vector<std::pair<std::string, std::string>>;  // key, value
  HeaderFields(io::Source& text, Fields fields) : text_(text), fields_(std::move(fields)) {}

  io::ReadResult read(char* bytes, std::size_t size) override;

 private:
  // Reads the next header line into ready_, changed as the fields ask; false at the header's
  // end (the first row, or the text's end), when what was read is passed on as it is.
  void nextLine();
  bool dropped(const std::string& line) const;

  io::Source& text_;
  Fields fields_;
  std::string ready_;    // bytes to hand out next
  std::size_t handed_ = 0;
  bool firstLine_ = true;
  bool inHeader_ = true;
  bool ended_ = false;   // text_ has ended
  bool failed_ = false;
  std::string ahead_;    // bytes read from text_ and not yet split into lines
};

}  // namespace reelwright::sync
