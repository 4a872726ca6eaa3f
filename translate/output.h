// Writing FM2 text: lines are built in a block the translation owns, and the block is handed to
// the output stream with one write when it is full, so the stream's own buffer is never reached
// into and a movie of millions of frames costs a few hundred writes.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string_view>

namespace reelwright::translate {

// The FM2 line end, whatever the platform.
inline constexpr std::string_view kLineEnd = "\r\n";

// Bytes gathered before they are handed to the stream.
inline constexpr std::size_t kOutputBlockBytes = std::size_t{1} << 20;

// The output block: what has been converted and not yet written, in front of the stream.
// `data` holds kOutputBlockBytes bytes.
struct OutputBlock {
  std::ostream& stream;
  std::unique_ptr<char[]> data;
  std::size_t used = 0;
};

// A block for `stream`; its `data` is empty when the memory can't be had.
OutputBlock makeOutputBlock(std::ostream& stream);

// Hands the bytes in `block` to its stream with one write and empties the block. A failed or
// short write sets the stream's state, as any write to it does.
void flushOutput(OutputBlock& block);

// Returns where `count` bytes (at most kOutputBlockBytes) can be built in `block`, flushing the
// block first when they don't fit. The bytes become part of the output only once committed;
// room past what is committed may be written, and is overwritten by what comes next.
inline char* outputRoom(OutputBlock& block, std::size_t count) {
  if (kOutputBlockBytes - block.used < count) flushOutput(block);
  return block.data.get() + block.used;
}

// Commits `count` bytes built at outputRoom.
inline void commitOutput(OutputBlock& block, std::size_t count) { block.used += count; }

// Writes `text` unchanged: copied into the block when it fits in an empty one, else written
// straight to the stream after what the block holds.
void writeText(OutputBlock& block, std::string_view text);

// Writes `text` followed by the FM2 line end.
void writeLine(OutputBlock& block, std::string_view text);

}  // namespace reelwright::translate
