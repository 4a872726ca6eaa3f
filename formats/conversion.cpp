#include "formats/conversion.h"

#include <new>

#include "io/block_writer.h"

namespace reelwright::formats {

Outcome convertMovie(MovieTranslation& movie, io::Sink& output, const io::BlockShape& shape) {
  io::ReadEnd end = io::ReadEnd::endOfInput;
  std::optional<Outcome> memoryShort;  // memory ran out in the middle of the translation
  bool written = true;
  try {
    io::BlockReader reader(movie.source(), shape);
    // One thread at most: the one the movie's format pays for. The writer's ring is asked for
    // only when it writes behind.
    const bool overlaps = reader.mayReadAhead();
    const bool writesBehind = overlaps && movie.overlap() == Overlap::writeBehind;
    io::BlockWriter writer(output, shape, writesBehind);
    if (!reader.ready() || !writer.ready()) return Outcome::notEnoughMemory;
    if (writesBehind) writer.writeBehind();
    if (overlaps && movie.overlap() == Overlap::readAhead) reader.readAhead();
    fm2::Fm2Writer fm2(writer);
    // Memory beyond the blocks taken at the start is needed only by a line of hundreds of
    // megabytes that a format gathers whole: running out there ends the translation like a
    // read that can't go on, the output kept as far as it got.
    try {
      end = movie.translate(reader, fm2);
    } catch (const std::bad_alloc&) {
      memoryShort = movie.memoryShort();
    }
    fm2.finish();
    writer.finish();
    written = !writer.failed();
  } catch (const std::bad_alloc&) {
    return Outcome::notEnoughMemory;  // the bookkeeping of the blocks
  }                                   // the reader's thread stops before the outcome is known

  Outcome outcome = Outcome::written;
  if (!written) {
    outcome = Outcome::writeFailed;
  } else if (memoryShort) {
    outcome = *memoryShort;
  } else if (end == io::ReadEnd::outOfMemory) {
    outcome = Outcome::lineTooLong;  // the line reader gathers only a line longer than the room
  } else if (end == io::ReadEnd::readError) {
    outcome = Outcome::readFailed;
  } else {
    outcome = movie.stopped().value_or(Outcome::written);
  }
  return outcome == Outcome::writeFailed ? outcome : movie.checked(outcome);
}

}  // namespace reelwright::formats
