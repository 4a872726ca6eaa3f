#include "io/block_writer.h"

#include <algorithm>

namespace reelwright::io {

BlockWriter::BlockWriter(Sink& output, const BlockShape& shape, bool threaded)
    : output_(output),
      shape_(shape),
      sizes_(threaded ? std::max<std::size_t>(shape.slots, 1) : 1),
      ring_(sizes_.size(), 1, shape_.writeBytes + kWriteSpill,
            [this](std::size_t number, const char* block) { return write(number, block); }) {
  // A ring that had to make do with one block is written without a thread: memory is short,
  // and a thread's stack would take more.
  mayWriteBehind_ = ready() && threaded && ring_.slots() == sizes_.size();
  sizes_.resize(ring_.slots());
}

// The thread wakes for all the blocks but the one being filled: the caller fills a block
// in about the time a write of it takes, and a thread woken for each would be woken about twice
// as often.
bool BlockWriter::writeBehind() { return mayWriteBehind_ && ring_.startThread(ring_.slots() - 1); }

JobEnd BlockWriter::write(std::size_t number, const char* block) {
  const std::size_t size = sizes_[number % sizes_.size()];
  if (size == 0) return JobEnd::more;
  return output_.write(block, size) ? JobEnd::more : JobEnd::failed;
}

char* BlockWriter::hand(std::size_t size) {
  sizes_[ring_.submitted() % sizes_.size()] = size;
  ring_.submit();
  // The next block is free once the one it held before has been written.
  const std::size_t next = ring_.submitted();
  if (next >= sizes_.size()) ring_.waitFor(next - sizes_.size() + 1);
  return ring_.block(next);
}

}  // namespace reelwright::io
