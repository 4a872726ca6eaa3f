/*
 * Adapts standard streams to Source and Sink, turning stream errors and exceptions alike into
 * results the caller can test.
 */
#include "io/byte_stream.h"

namespace reelwright::io {

ReadResult StreamSource::read(char* bytes, std::size_t size) {
  try {
    // A stream that has ended reads nothing more.
    if (input_.eof()) return {.size = 0, .ended = true};
    input_.read(bytes, static_cast<std::streamsize>(size));
    if (input_.bad()) return {.size = 0, .ended = true, .failed = true};
    // Input that ends exactly at `size` bytes leaves eof unset, so its end shows only at the next
    // read.
    return {.size = static_cast<std::size_t>(input_.gcount()), .ended = input_.eof()};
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
