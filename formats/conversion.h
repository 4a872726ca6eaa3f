// The one way a movie of any format becomes an FM2: the blocks it is read and written in, the
// FM2 writer, the thread that overlaps reading or writing with converting, memory that runs
// out, and how the reading ended, turned into an outcome. A format supplies only the bytes its
// lines come from and what each line becomes.
#pragma once

#include <cstdint>
#include <optional>

#include "fm2/fm2_writer.h"
#include "formats/outcome.h"
#include "io/block_reader.h"
#include "io/block_shape.h"
#include "io/byte_stream.h"
#include "io/read_lines.h"

namespace reelwright::formats {

// Which side of a conversion a second thread takes, where one pays: a text log converts faster
// than it is read, so its FM2 is written behind; a log that takes longer to inflate than to
// convert is read ahead.
enum class Overlap { writeBehind, readAhead };

// A movie ready to be translated line by line into FM2, once its format has read and accepted
// what it must know before the output is opened.
class MovieTranslation {
 public:
  virtual ~MovieTranslation() = default;
  // The bytes the movie's lines are read from, and how many there are, where that is known.
  virtual io::Source& source() = 0;
  virtual std::optional<std::uint64_t> sourceBytes() const { return std::nullopt; }
  virtual Overlap overlap() const = 0;
  // Writes the whole FM2 into `output`, the lines read from `reader`, and returns how the
  // reading ended. May throw std::bad_alloc.
  virtual io::ReadEnd translate(io::BlockReader& reader, fm2::Fm2Writer& output) = 0;
  // The outcome a line of the movie ended the translation in (a rejected movie), if one did.
  virtual std::optional<Outcome> stopped() const = 0;
  // Memory that ran out during translate: for a line longer than a block's room, the line was
  // too long; else memory is short for anything.
  virtual Outcome memoryShort() const { return End::notEnoughMemory; }
  // Called with the outcome once the reading has stopped, its threads joined: a format whose
  // input checks itself (a CRC-32) may tell the outcome of damage instead.
  virtual Outcome checked(Outcome outcome) { return outcome; }
};

// How a movie is converted: the blocks and threads of its reading and writing, and whether they
// are fitted to a movie whose size is known (smaller blocks and no thread for a short one), which
// a caller that chose the blocks to test them leaves off.
struct ConversionShape {
  ConversionShape(io::BlockShape givenBlocks = {}, bool fitted = false)  // NOLINT: the blocks
      : blocks(givenBlocks), fitToInput(fitted) {}
  io::BlockShape blocks;
  bool fitToInput;
};

// Converts `movie` into `output` in the blocks of `shape`, overlapping as the movie asks where
// the shape is threaded, the input is longer than a read and more than one processor may run;
// when a thread or the memory for its blocks can't be had, without. Where the shape is fitted to
// the input, a movie whose size is known and short is read and written in smaller blocks than
// the shape's, and without a thread, which would cost it more than it saves. Returns
// End::written, writeFailed, lineTooLong (a line gathered past the memory to be had),
// readFailed, notEnoughMemory, or what the movie stopped in or its check says.
Outcome convertMovie(MovieTranslation& movie, io::Sink& output, const ConversionShape& shape);

}  // namespace reelwright::formats
