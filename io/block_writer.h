// Writing the output in blocks: at once, or on a thread of its own that writes behind the
// caller through a small ring of blocks.
#pragma once

#include <cstddef>
#include <vector>

#include "io/block_ring.h"
#include "io/block_shape.h"
#include "io/byte_stream.h"

namespace reelwright::io {

// Bytes past the end of every write block that may be written: a piece of output that crosses
// the block's end is built there whole, and its part past the end begins the next block.
inline constexpr std::size_t kWriteSpill = 8192;

// Takes the output in blocks and writes each to `output` with one write: at once, or once
// writeBehind is called, on a thread. After a failed write failed() turns true and nothing
// more is written. Destroying it finishes it.
class BlockWriter {
 public:
  BlockWriter(Sink& output, const BlockShape& shape, bool threaded);
  ~BlockWriter() { finish(); }
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // `threaded` asks for a ring of the shape's blocks, to be written behind; else it has one.
  bool ready() const { return ring_.ready(); }
  // Starts writing behind on a thread when the writer was made `threaded`, the ring has its
  // blocks and a thread can be had. Called once the reader's ring is had too, so that a
  // thread's stack is never taken before a ring's blocks.
  bool writeBehind();
  std::size_t blockBytes() const { return shape_.writeBytes; }
  // The block to fill first; each block has kWriteSpill bytes more.
  char* firstBlock() const { return ring_.block(0); }
  // Hands over the first `size` bytes of the block being filled, to be written after those
  // handed before, and returns the next block to fill, waiting for one to be free.
  char* hand(std::size_t size);
  bool failed() const { return ring_.failed(); }
  // Waits until everything handed over is written and stops the thread; the sink is then the
  // caller's alone again.
  void finish() { ring_.stop(true); }

 private:
  JobEnd write(std::size_t number, const char* block);

  Sink& output_;
  BlockShape shape_;
  std::vector<std::size_t> sizes_;  // bytes handed in each slot of the ring
  bool mayWriteBehind_ = false;
  BlockRing ring_;  // last: its thread stops before the rest is destroyed
};

}  // namespace reelwright::io
