// Splitting a BKM movie into lines, in large reads, with the same rules on every platform.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <memory>
#include <string_view>

#include "translate/byte_masks.h"

namespace reelwright::translate {

// Bytes asked of the input per read: few enough that the bytes just read are still in the
// processor's cache when they are converted, and enough that a movie of hundreds of megabytes
// takes only hundreds of reads.
inline constexpr std::size_t kReadChunkBytes = std::size_t{512} << 10;

enum class ReadEnd {
  endOfInput,   // the whole input, up to its end or a Ctrl-Z byte, was handed over
  stopped,      // the handler asked to stop
  readError,    // the input failed before its end (an I/O error)
  outOfMemory,  // a line was too long to hold in memory
};

namespace detail {

// Reads land on this alignment: the system copies into an unaligned buffer several times
// slower.
inline constexpr std::size_t kReadAlignment = 64;

struct FreeMemory {
  void operator()(char* bytes) const { std::free(bytes); }
};

inline char* aligned(char* raw) {
  const auto address = reinterpret_cast<std::uintptr_t>(raw);
  return raw + ((kReadAlignment - address % kReadAlignment) % kReadAlignment);
}

// The read buffer: `capacity` bytes from an aligned start, then a margin of one scan block,
// which readLines zeroes after each read so that the last block of a read can be scanned
// whole. realloc lets a large buffer grow without copying.
struct ReadBuffer {
  std::unique_ptr<char[], FreeMemory> raw;
  char* data = nullptr;
  std::size_t capacity = 0;
};

// Resizes `buffer` to `capacity`, keeping its first `kept` bytes; false when the memory can't
// be had.
inline bool resizeBuffer(ReadBuffer& buffer, std::size_t capacity, std::size_t kept) {
  const std::size_t oldOffset =
      buffer.raw ? static_cast<std::size_t>(buffer.data - buffer.raw.get()) : 0;
  void* resized = std::realloc(buffer.raw.get(), capacity + kReadAlignment + masks::kLineFeedBlock);
  if (resized == nullptr) return false;
  (void)buffer.raw.release();
  buffer.raw.reset(static_cast<char*>(resized));
  buffer.data = aligned(buffer.raw.get());
  const auto newOffset = static_cast<std::size_t>(buffer.data - buffer.raw.get());
  if (newOffset != oldOffset) std::memmove(buffer.data, buffer.raw.get() + oldOffset, kept);
  buffer.capacity = capacity;
  return true;
}

// Where the read buffer stands between two reads: the line not yet ended runs from `lineStart`
// to `filled`.
struct ReadPosition {
  std::size_t lineStart = 0;
  std::size_t filled = 0;
};

// Makes room in `buffer` for the next read after `position`: the unfinished line moves to the
// front, placed so that it ends, and the next read starts, on an aligned address; the buffer
// grows for a line longer than a read and shrinks again once such a line is over, so memory
// follows the longest line. False when the memory can't be had.
inline bool makeRoomForRead(ReadBuffer& buffer, ReadPosition& position) {
  constexpr std::size_t kUsualCapacity = 2 * kReadChunkBytes;
  const std::size_t partial = position.filled - position.lineStart;
  const std::size_t front = (kReadAlignment - partial % kReadAlignment) % kReadAlignment;
  // A line longer than a read is already in place: it is not moved again for every read,
  // which would make a huge line cost quadratic time.
  if (position.lineStart != front) {
    std::memmove(buffer.data + front, buffer.data + position.lineStart, partial);
  }
  position = {front, front + partial};
  std::size_t wanted = buffer.capacity;
  if (buffer.capacity > 4 * kUsualCapacity && position.filled + kReadChunkBytes <= kUsualCapacity) {
    wanted = kUsualCapacity;  // a long line is over: give its memory back
  } else if (position.filled + kReadChunkBytes > buffer.capacity) {
    wanted = std::max(2 * buffer.capacity, position.filled + kReadChunkBytes);
  }
  return wanted == buffer.capacity || resizeBuffer(buffer, wanted, position.filled);
}

}  // namespace detail

// Reads `input` (opened in binary mode) to its end and calls `handleLine(std::string_view)`
// for every line, in order, until the handler returns false. A line is the bytes up to the
// next LF, without the LF and without a CR directly before it; any other CR stays in the
// line. A 1A hex byte (Ctrl-Z) ends the input as if the file ended there. A last line
// without LF is handed over too; an empty last piece after the final LF is handed over as
// an empty line, as every other empty line is. The view is valid only during the call.
//
// Lines are handed over in place in the read buffer. A line that runs past the end of a read
// is moved to the front and the next read appended to it (see makeRoomForRead).
template <class HandleLine>
ReadEnd readLines(std::istream& input, HandleLine&& handleLine) {
  detail::ReadBuffer buffer;
  if (!detail::resizeBuffer(buffer, 2 * kReadChunkBytes, 0)) return ReadEnd::outOfMemory;
  detail::ReadPosition position;
  bool ended = false;
  while (!ended) {
    if (!detail::makeRoomForRead(buffer, position)) return ReadEnd::outOfMemory;
    char* const data = buffer.data;
    input.read(data + position.filled, static_cast<std::streamsize>(kReadChunkBytes));
    if (input.bad()) return ReadEnd::readError;
    const std::size_t scanFrom = position.filled;
    const auto got = static_cast<std::size_t>(input.gcount());
    position.filled += got;
    ended = input.eof() || got < kReadChunkBytes;
    if (const void* ctrlZ = std::memchr(data + scanFrom, 0x1A, got)) {
      position.filled = static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - data);
      ended = true;
    }

    // Line feeds are found 64 bytes at a time, as a bit mask. The 64 bytes after the data
    // are zeroed first, so the last block needs no mask of its own.
    std::memset(data + position.filled, 0, masks::kLineFeedBlock);
    const char* lineBegin = data + position.lineStart;
    const char* const end = data + position.filled;
    for (const char* block = data + scanFrom; block < end; block += masks::kLineFeedBlock) {
      for (std::uint64_t lineFeeds = masks::lineFeeds(block); lineFeeds != 0;
           lineFeeds &= lineFeeds - 1) {
        const char* const lineFeed = block + static_cast<unsigned>(std::countr_zero(lineFeeds));
        std::string_view line(lineBegin, static_cast<std::size_t>(lineFeed - lineBegin));
        lineBegin = lineFeed + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!handleLine(line)) return ReadEnd::stopped;
      }
    }
    position.lineStart = static_cast<std::size_t>(lineBegin - data);
  }
  const std::string_view last(buffer.data + position.lineStart,
                              position.filled - position.lineStart);
  return handleLine(last) ? ReadEnd::endOfInput : ReadEnd::stopped;
}

}  // namespace reelwright::translate
