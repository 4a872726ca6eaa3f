/*
 * Gathers a line's pieces in one growing heap buffer.
 */
#include "io/read_lines.h"

namespace reelwright::io::detail {

bool appendToLine(LineBuffer& line, std::size_t& used, const char* bytes, std::size_t size) {
  if (used + size > line.capacity) {
    const std::size_t capacity = std::max(line.capacity + line.capacity / 2, used + size);
    void* const grown = std::realloc(line.data.get(), capacity);
    // A failed realloc leaves the old block with the line; after success the old pointer must be
    // released, not freed again.
    if (grown == nullptr) return false;
    (void)line.data.release();
    line.data.reset(static_cast<char*>(grown));
    line.capacity = capacity;
  }
  std::memcpy(line.data.get() + used, bytes, size);
  used += size;
  return true;
}

}  // namespace reelwright::io::detail
