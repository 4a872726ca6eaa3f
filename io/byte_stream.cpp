#include "io/byte_stream.h"

#include <algorithm>
#include <cstring>

namespace reelwright::io {

ReadResult StreamSource::read(char* bytes, std::size_t size) {
  const std::size_t first = std::min(size, taken_.size());
  if (first > 0) std::memcpy(bytes, taken_.data(), first);
  taken_.remove_prefix(first);
  if (first == size) return {.size = size, .ended = false};
  try {
    // A stream that ended while its first bytes were taken reads nothing more.
    if (input_.eof()) return {.size = first, .ended = true};
    input_.read(bytes + first, static_cast<std::streamsize>(size - first));
    if (input_.bad()) return {.size = 0, .ended = true, .failed = true};
    return {.size = first + static_cast<std::size_t>(input_.gcount()), .ended = input_.eof()};
  } catch (...) {
    return {.size = 0, .ended = true, .failed = true};
  }
}

bool StreamSink::write(const char* bytes, std::size_t size) {
  try {
    return static_cast<bool>(output_.write(bytes, static_cast<std::streamsize>(size)));
  } catch (...) {
    return false;
  }
}

}  // namespace reelwright::io
