#include "io/block_reader.h"

#include <algorithm>

#include "io/processors.h"

namespace reelwright::io {
namespace {

// With a thread, the caller holds two read blocks at a time: one, and the next while the end of
// a line is carried over, so a ring of fewer would never let the thread fill one.
constexpr std::size_t kFewestThreadedSlots = 2;

// `shape` with at least the fewest blocks in its ring, and a line room no shorter than the start
// of a line that is always handed over together, and as aligned as the reads after it.
BlockShape usable(BlockShape shape) {
  shape.slots = std::max(shape.slots, kFewestThreadedSlots);
  shape.lineRoom = alignedSize(std::max(shape.lineRoom, kShortestLineRoom));
  return shape;
}

}  // namespace

// Without a thread one block does: each read goes into it once the end of the one before has
// been carried into the room in front of it (see nextReadsIntoThisBlock), and every block less
// is pages the system need not fault in.
BlockReader::BlockReader(Source& input, const BlockShape& shape)
    : input_(input),
      shape_(usable(shape)),
      read_(shape_.threaded ? shape_.slots : 1),
      ring_(read_.size(), 1, shape_.lineRoom + shape_.readBytes + kReadMargin,
            [this](std::size_t number, char* block) { return read(number, block); }) {
  if (ready()) ring_.submit();
}

bool BlockReader::mayReadAhead() const {
  // An input that fits in the first read is read without a thread, and without asking how many
  // processors there are, which costs the system more than handling a short input does. A
  // ring that had to make do with the fewest blocks is read without a thread: memory is short,
  // and a thread's stack would take more.
  return ready() && shape_.threaded && !read_[0].last && ring_.slots() == shape_.slots &&
         usableProcessors() > 1;
}

bool BlockReader::readAhead() {
  if (!mayReadAhead() || !ring_.startThread()) return false;
  while (ring_.submitted() < ring_.slots()) ring_.submit();
  return true;
}

JobEnd BlockReader::read(std::size_t number, char* block) {
  ReadBlock& slot = read_[number % ring_.slots()];
  // Marked failed until the read is done, so a read that throws leaves a failed block.
  slot = ReadBlock{.data = block + shape_.lineRoom, .last = true, .failed = true};
  const ReadResult got = input_.read(slot.data, shape_.readBytes);
  slot.size = got.size;
  slot.failed = got.failed;
  slot.last = got.failed || got.ended || got.size < shape_.readBytes;
  if (slot.failed) return JobEnd::failed;
  return slot.last ? JobEnd::last : JobEnd::more;
}

ReadBlock BlockReader::next() {
  // Without a thread the block is read now, when it is asked for.
  if (ring_.submitted() == consumed_) ring_.submit();
  ring_.waitFor(consumed_ + 1);
  return read_[consumed_++ % ring_.slots()];
}

void BlockReader::release() {
  // The block given back is free for the read after the last one handed to the thread.
  if (ring_.threaded()) ring_.submit();
}

}  // namespace reelwright::io
