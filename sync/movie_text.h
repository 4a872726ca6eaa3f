// An FM2 movie's text as FCEUX's core reads it: in order, a byte or a few at a time, with a
// few steps back. It comes from a file or from a conversion still running, and is never held
// whole: FCEUX keeps its own record of every row, and a second copy of the text would double
// what a long movie costs.
//
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "io/byte_stream.h"

namespace reelwright::sync {

class MovieText {
 public:
  // The text read from `source`; `size` when the source knows how many bytes it has.
  explicit MovieText(io::Source& source, std::optional<std::uint64_t> size = std::nullopt);

  // Reads again from the first byte: FCEUX reads the header once to ask what the movie is, then
  // the whole movie. Every byte read before the first rewind is kept for it (the header and the
  // start of the first row); afterwards only the last few are.
  void rewind();

  // The next byte, or -1 at the end (or after a failed read).
  int get();
  // Reads up to `size` bytes into `bytes`; how many were read.
  std::size_t read(char* bytes, std::size_t size);
  // Moves to `position`: back no further than the bytes still held, forward anywhere (the bytes
  // between are read and passed over when the next is asked for). False when it can't.
  bool seek(std::uint64_t position);
  std::uint64_t position() const { return position_; }
  // The text's size: the source's when it gave one, else the bytes up to the end once it is
  // reached, else (ahead of the end) the bytes read so far and one more.
  std::uint64_t size();
  // Whether a read of the source failed.
  bool failed() const { return failed_; }

 private:
  // Holds the byte at `position_` when the source has one; false at the end.
  bool fill();

  io::Source& source_;
  std::optional<std::uint64_t> size_;
  std::vector<char> held_;    // the bytes from offset base_ on
  std::uint64_t base_ = 0;
  std::uint64_t position_ = 0;
  bool keepAll_ = true;       // before the first rewind
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace reelwright::sync
