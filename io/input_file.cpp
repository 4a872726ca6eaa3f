/*
 * Serves bytes from memory, in order from a position that read and seek share or at offsets that
 * leave it alone, and replays bytes already taken from a source before the rest.
 */
#include "io/input_file.h"

#include <algorithm>
#include <cstring>

namespace reelwright::io {

ReadResult MemoryFile::read(char* bytes, std::size_t size) {
  const std::size_t count = std::min(size, bytes_.size() - next_);
  if (count > 0) std::memcpy(bytes, bytes_.data() + next_, count);
  next_ += count;
  return {.size = count, .ended = next_ == bytes_.size()};
}

bool MemoryFile::seek(std::uint64_t offset) {
  // The end itself is a valid offset: the next read then gives 0 bytes and ended.
  if (offset > bytes_.size()) return false;
  next_ = static_cast<std::size_t>(offset);
  return true;
}

bool MemoryFile::readAt(std::uint64_t offset, char* bytes, std::size_t size) {
  if (!holds(offset, size)) return false;
  if (size > 0) std::memcpy(bytes, bytes_.data() + offset, size);
  return true;
}

std::span<const char> MemoryFile::heldAt(std::uint64_t offset, std::size_t size) const {
  if (!holds(offset, size)) return {};
  return std::span<const char>(bytes_.data() + offset, size);
}

ReadResult AfterTaken::read(char* bytes, std::size_t size) {
  const std::size_t first = std::min(size, taken_.size());
  if (first > 0) std::memcpy(bytes, taken_.data(), first);
  taken_.remove_prefix(first);
  // With 5 bytes taken, a read of 8 asks `rest_` for 3, while one of 5 leaves it untouched.
  if (first == size) return {.size = size, .ended = false};
  const ReadResult rest = rest_.read(bytes + first, size - first);
  if (rest.failed) return rest;
  return {.size = first + rest.size, .ended = rest.ended};
}

}  // namespace reelwright::io
