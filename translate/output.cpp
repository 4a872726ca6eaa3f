#include "translate/output.h"

#include <cstring>

namespace reelwright::translate {

void writeText(OutputBlock& block, std::string_view text) {
  if (text.size() <= block.writer.blockBytes()) {
    std::memcpy(outputRoom(block, text.size()), text.data(), text.size());
    commitOutput(block, text.size());
    return;
  }
  // A line of megabytes is not copied through the block.
  flushOutput(block);
  block.writer.writeDirect(text.data(), text.size());
}

void writeLine(OutputBlock& block, std::string_view text) {
  writeText(block, text);
  writeText(block, kLineEnd);
}

}  // namespace reelwright::translate
