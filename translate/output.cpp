/*
 * Splits text of any length over the writer's fixed-size blocks.
 */
#include "translate/output.h"

#include <algorithm>
#include <cstring>

namespace reelwright::translate {

void writeText(OutputBlock& block, std::string_view text) {
  while (!text.empty()) {
    // A block filled exactly stays unflushed until more text comes.
    if (block.used == block.writer.blockBytes()) flushOutput(block);
    const std::size_t fits = std::min(text.size(), block.writer.blockBytes() - block.used);
    std::memcpy(block.data + block.used, text.data(), fits);
    block.used += fits;
    text.remove_prefix(fits);
  }
}

void writeLine(OutputBlock& block, std::string_view text) {
  writeText(block, text);
  // CR and LF may land in different blocks.
  writeText(block, kLineEnd);
}

}  // namespace reelwright::translate
