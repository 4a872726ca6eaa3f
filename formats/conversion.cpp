#include "formats/conversion.h"

#include <algorithm>
#include <new>

#include "io/block_writer.h"

namespace reelwright::formats {
namespace {

// An input shorter than this converts faster without a second thread: starting and feeding the
// thread costs more than the overlap saves (bench/README.md has the measurement).
constexpr std::uint64_t kSmallestThreaded = std::uint64_t{4} << 20;
// The blocks such an input is read and written in: every page of a block is a page fault the
// first time it is touched, and blocks this small stay in the processor's cache from the read
// (or the inflate) to the conversion and from the conversion to the write.
constexpr std::size_t kShortInputBlock = std::size_t{64} << 10;

io::BlockShape fitted(const ConversionShape& given, std::optional<std::uint64_t> inputBytes) {
  io::BlockShape shape = given.blocks;
  if (!given.fitToInput || !inputBytes || *inputBytes >= kSmallestThreaded) return shape;
  shape.readBytes = std::min(shape.readBytes, kShortInputBlock);
  shape.writeBytes = std::min(shape.writeBytes, kShortInputBlock);
  shape.threaded = false;
  return shape;
}

}  // namespace

Outcome convertMovie(MovieTranslation& movie, io::Sink& output, const ConversionShape& given) {
  const io::BlockShape shape = fitted(given, movie.sourceBytes());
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
    if (!reader.ready() || !writer.ready()) return End::notEnoughMemory;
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
    return End::notEnoughMemory;  // the bookkeeping of the blocks
  }                               // the reader's thread stops before the outcome is known

  Outcome outcome = End::written;
  if (!written) {
    outcome = End::writeFailed;
  } else if (memoryShort) {
    outcome = *memoryShort;
  } else if (end == io::ReadEnd::outOfMemory) {
    outcome = End::lineTooLong;  // the line reader gathers only a line longer than the room
  } else if (end == io::ReadEnd::readError) {
    outcome = End::readFailed;
  } else {
    outcome = movie.stopped().value_or(End::written);
  }
  return outcome == End::writeFailed ? outcome : movie.checked(outcome);
}

}  // namespace reelwright::formats
