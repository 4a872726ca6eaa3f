// Reading the input in blocks: in the caller's thread, or, for an input longer than one read,
// with the next blocks read ahead by a thread of their own while the caller works on the one
// before.
#pragma once

#include <cstddef>
#include <vector>

#include "io/block_ring.h"
#include "io/block_shape.h"
#include "io/byte_stream.h"

namespace reelwright::io {

// One block of the input. The line room before `data` and kReadMargin bytes after
// `data + size` belong to the block too, and may be written by whoever holds it.
struct ReadBlock {
  char* data = nullptr;
  std::size_t size = 0;
  bool last = false;    // the input ends after it
  bool failed = false;  // the read failed: the block holds nothing, and nothing follows
};

// Hands out the blocks of `input` in order. The first is read at construction; once readAhead
// is called, a thread reads the next ones ahead into free blocks of the ring.
// A read error is reported in the block where it happened; nothing is read after it, after the
// end of the input, or once the reader is destroyed (which stops and joins the thread).
class BlockReader {
 public:
  BlockReader(Source& input, const BlockShape& shape);
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  // False when the memory for the ring could not be had.
  bool ready() const { return ring_.ready(); }
  // True when reading ahead on a thread would pay: more follows the first block, the shape is
  // threaded, the ring has all its blocks and the process may run on more than one processor.
  bool mayReadAhead() const;
  // Starts reading ahead on a thread when that would pay and a thread can be had.
  bool readAhead();
  // The bytes before every block where the end of the block before can be carried.
  std::size_t lineRoom() const { return shape_.lineRoom; }
  // True when the next block is read into the one handed out last (a ring of one block, without
  // a thread): what the caller keeps of it must be moved out of its data first.
  bool nextReadsIntoThisBlock() const { return ring_.slots() == 1; }
  // The next block, waiting for it to be read. Blocks handed out stay as they are until released,
  // but for a ring of one block, whose next read goes into the same one.
  ReadBlock next();
  // Gives back the oldest block handed out and not yet released.
  void release();

 private:
  JobEnd read(std::size_t number, char* block);

  Source& input_;
  BlockShape shape_;
  std::vector<ReadBlock> read_;  // what each slot of the ring holds
  std::size_t consumed_ = 0;     // blocks handed out
  BlockRing ring_;               // last: its thread stops before the rest is destroyed
};

}  // namespace reelwright::io
