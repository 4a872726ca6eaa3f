// How an input is read and an output written: the sizes of the blocks and whether threads move
// them.
#pragma once

#include <cstddef>

namespace reelwright::io {

struct BlockShape {
  // Bytes asked of the input per read: few enough that the bytes just read are still in the
  // processor's cache when they are used, and enough that an input of hundreds of megabytes
  // takes only hundreds of reads.
  std::size_t readBytes = std::size_t{512} << 10;
  // Bytes of output handed to the sink per write.
  std::size_t writeBytes = std::size_t{512} << 10;
  // Room kept before every read block for the end of a line that began in the block before: a
  // line longer than this is handed over in pieces or gathered apart (see readLines). Rooms of
  // fewer than kShortestLineRoom bytes are made that long.
  std::size_t lineRoom = 8192;
  // Blocks in each ring: the caller holds two read blocks and fills one write block.
  std::size_t slots = 3;
  // Read ahead or write behind on a thread of its own, when the input is longer than a read and
  // the process may run on more than one processor (on one, the thread would only take turns
  // with the caller). To be set only for an input whose reads never wait on a writer, such as a
  // regular file.
  bool threaded = true;
};

// The least room before a block: a line's first kShortestLineRoom bytes are always handed over
// together, so a caller that decides what a line is by its start can check its keys fit.
inline constexpr std::size_t kShortestLineRoom = 64;
// Bytes after every read block that may be written (the line-feed scan zeroes them).
inline constexpr std::size_t kReadMargin = 64;

}  // namespace reelwright::io
