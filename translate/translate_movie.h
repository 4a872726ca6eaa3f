// The translation of a whole BKM movie into an FM2 movie, with its outcome on the console.
#pragma once

#include <istream>
#include <ostream>
#include <string_view>

#include "translate/block_io.h"

namespace reelwright::translate {

// The first line of every FM2 movie, and so of every output this tool writes.
inline constexpr std::string_view kFm2FirstLine = "version 3";

// Reads the BKM movie from `input` (opened in binary mode) line by line and writes the FM2
// movie to `output`: the three FM2 header lines, then each line translated by the header
// key table, as a frame line, as a subtitle line, dropped, or copied unchanged, every line
// ending in CR LF. Prints exactly one outcome message on standard output: success, an open
// failure of either stream (nothing written), a rejected movie (the lines before it kept),
// a read or write failure, or a line too long to hold in memory (the output is incomplete).
// A file output is flushed and closed before the outcome is decided, so success means the
// whole movie is on disk. Returns true for success (checksum warnings included) and false
// for every other outcome, so the caller can report it in the exit status.
//
// A movie longer than one read is read ahead and its FM2 written behind by threads of their own,
// on a machine with more than one core; the outcome and the bytes written are the same. Tests
// and benchmarks choose the blocks and threads of either form with `shape`.
[[nodiscard]] bool translateMovie(std::istream& input, std::ostream& output,
                                  const BlockShape& shape = {});

}  // namespace reelwright::translate
