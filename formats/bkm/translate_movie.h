// The translation of a whole BKM movie into an FM2 movie.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "formats/conversion.h"
#include "formats/outcome.h"
#include "io/block_shape.h"
#include "io/byte_stream.h"

namespace reelwright::bkm {

// A Ctrl-Z byte (1A hex) ends a BKM movie as if the file ended there, as it ends the text files
// of old DOS and Windows programs.
inline constexpr char kCtrlZ = '\x1A';

// Reads the BKM movie from `input` line by line and writes the FM2 movie to `output`: the three
// FM2 header lines, then each line translated by the header key table, as a frame line, as a
// subtitle line, dropped, or copied unchanged, every line ending in CR LF. A Ctrl-Z byte ends
// the movie. Returns formats::End::written, a rejection of the movie (the lines before it written),
// readFailed, writeFailed, lineTooLong when a long line needs more memory than can be had, or
// notEnoughMemory when the blocks or a short line can't be had; after any but the first the
// output is incomplete; running out of memory throws nothing out of it. A checksum that can't be
// decoded is reported to `warn` and the translation goes on. The output is the caller's to close.
//
// `inputBytes`, the movie's size where it is known, lets a shape fitted to the input fit it.
// With `romChecksum` (FCEUX's checksum of the ROM the movie is to be played with), the FM2
// carries it right after its first three lines, and the movie's MD5 lines write nothing.
//
// A movie longer than one read is read ahead and its FM2 written behind by threads of their own,
// when the process may run on more than one processor; the outcome and the bytes written are the
// same. Tests and benchmarks choose the blocks and threads of either form with `shape`.
[[nodiscard]] formats::Outcome translateMovie(io::Source& input, io::Sink& output,
                                              const formats::WarningHandler& warn,
                                              const formats::ConversionShape& shape = {},
                                              const std::optional<std::string>& romChecksum = {},
                                              std::optional<std::uint64_t> inputBytes = {});

}  // namespace reelwright::bkm
