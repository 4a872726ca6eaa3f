#include "io/block_reader.h"

#include <algorithm>
#include <thread>

namespace reelwright::io {
namespace {

// `shape` with at least two blocks in its ring (the translation holds two read blocks at a time:
// one, and the next while the end of a line is carried over, so a ring of fewer would never let
// the reader fill one), and a line room no shorter than the start of a line that decides how it
// is translated and as aligned as the reads after it.
BlockShape usable(BlockShape shape) {
  constexpr std::size_t kAlignment = 64;
  shape.slots = std::max<std::size_t>(shape.slots, 2);
  shape.lineRoom =
      (std::max(shape.lineRoom, kShortestLineRoom) + kAlignment - 1) / kAlignment * kAlignment;
  return shape;
}

}  // namespace

BlockReader::BlockReader(Source& input, const BlockShape& shape)
    : input_(input),
      shape_(usable(shape)),
      read_(shape_.slots),
      ring_(shape_.slots, shape_.lineRoom + shape_.readBytes + kReadMargin,
            [this](std::size_t number, char* block) { return read(number, block); }) {
  if (!ready()) return;
  // An input that fits in the first read is converted without a thread, and without asking how
  // many cores there are, which costs the system more than converting a short movie.
  ring_.submit();
  const ReadBlock& first = read_[0];
  if (!shape.threaded || first.last || std::thread::hardware_concurrency() == 1) return;
  if (!ring_.startThread()) return;
  while (ring_.submitted() < ring_.slots()) ring_.submit();
}

JobEnd BlockReader::read(std::size_t number, char* block) {
  ReadBlock& slot = read_[number % read_.size()];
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
  return read_[consumed_++ % read_.size()];
}

void BlockReader::release() {
  // The block given back is free for the read after the last one handed to the thread.
  if (ring_.threaded()) ring_.submit();
}

}  // namespace reelwright::io
