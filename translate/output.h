// Writing FM2 text: lines are built in a block the translation owns, and each full block is
// handed to the block writer, which writes it to the output stream with one write, so the
// stream's own buffer is never reached into and a movie of millions of frames costs a few hundred
// writes.
#pragma once

#include <cstddef>
#include <string_view>

#include "translate/block_io.h"

namespace reelwright::translate {

// The FM2 line end, whatever the platform.
inline constexpr std::string_view kLineEnd = "\r\n";

// The block being filled: what has been converted and not yet handed to the writer.
struct OutputBlock {
  BlockWriter& writer;
  char* data = writer.firstBlock();
  std::size_t used = 0;
};

// Hands the bytes in `block` to its writer and starts a new block.
inline void flushOutput(OutputBlock& block) {
  block.data = block.writer.hand(block.used);
  block.used = 0;
}

// False once a write of the output has failed.
inline bool outputGood(const OutputBlock& block) { return !block.writer.failed(); }

// Returns where `count` bytes (at most the writer's block size) can be built in `block`,
// flushing the block first when they don't fit. The bytes become part of the output only once
// committed; room past what is committed may be written, and is overwritten by what comes next.
inline char* outputRoom(OutputBlock& block, std::size_t count) {
  if (block.writer.blockBytes() - block.used < count) flushOutput(block);
  return block.data + block.used;
}

// Commits `count` bytes built at outputRoom.
inline void commitOutput(OutputBlock& block, std::size_t count) { block.used += count; }

// Writes `text` unchanged: copied into the block, and into the blocks after it as each fills, so
// that a line of megabytes is written in blocks while the next ones are filled.
void writeText(OutputBlock& block, std::string_view text);

// Writes `text` followed by the FM2 line end.
void writeLine(OutputBlock& block, std::string_view text);

}  // namespace reelwright::translate
