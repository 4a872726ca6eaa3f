// SPDX-License-Identifier: GPL-2.0-or-later
#include "sync/fceux/movie_stream.h"

#include <cstdint>

namespace reelwright::sync::fceux {

// Reads and seeks go straight to the MovieText, which holds the only position, so anything else
// that moves the text moves this stream too; writes are refused, and every failure sets failbit.
int MovieStream::fprintf(const char*, ...) {
  failbit = true;
  return -1;
}

int MovieStream::fgetc() {
  const int byte = text_.get();
  if (byte < 0) failbit = true;
  return byte;
}

int MovieStream::fputc(int) {
  failbit = true;
  return -1;
}

size_t MovieStream::_fread(const void* bytes, size_t size) {
  // EMUFILE's interface hands the buffer over as const; it is the caller's to fill.
  const size_t read = text_.read(static_cast<char*>(const_cast<void*>(bytes)), size);
  // A short read still hands over the bytes it got.
  if (read < size) failbit = true;
  return read;
}

int MovieStream::fseek(long int offset, int origin) {
  std::int64_t base = 0;
  if (origin == SEEK_CUR) base = static_cast<std::int64_t>(text_.position());
  if (origin == SEEK_END) base = static_cast<std::int64_t>(text_.size());
  // SEEK_END counts from the text's own size, not kMovieStreamSize: with size 100, offset -10
  // lands on 90.
  const std::int64_t target = base + offset;
  if (target < 0 || !text_.seek(static_cast<std::uint64_t>(target))) {
    failbit = true;
    return -1;
  }
  return 0;
}

}  // namespace reelwright::sync::fceux
