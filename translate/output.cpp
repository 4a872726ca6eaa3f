#include "translate/output.h"

#include <cstring>
#include <new>

namespace reelwright::translate {

OutputBlock makeOutputBlock(std::ostream& stream) {
  return OutputBlock{stream, std::unique_ptr<char[]>(new (std::nothrow) char[kOutputBlockBytes])};
}

void flushOutput(OutputBlock& block) {
  if (block.used > 0)
    block.stream.write(block.data.get(), static_cast<std::streamsize>(block.used));
  block.used = 0;
}

void writeText(OutputBlock& block, std::string_view text) {
  if (text.size() <= kOutputBlockBytes) {
    std::memcpy(outputRoom(block, text.size()), text.data(), text.size());
    commitOutput(block, text.size());
    return;
  }
  // A line of megabytes is not copied through the block.
  flushOutput(block);
  block.stream.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void writeLine(OutputBlock& block, std::string_view text) {
  writeText(block, text);
  writeText(block, kLineEnd);
}

}  // namespace reelwright::translate
