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

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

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

inline constexpr std::size_t kScanBlock = 64;

// Bit i set when byte i of the 64 at `bytes` is LF.
inline std::uint64_t lineFeedsIn(const char* bytes) {
#if defined(__SSE2__) || defined(_M_X64)
  const __m128i lineFeed = _mm_set1_epi8('\n');
  std::uint64_t mask = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lineFeed)));
    mask |= std::uint64_t{bits} << (16 * part);
  }
  return mask;
#else
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < kScanBlock; ++i) mask |= std::uint64_t{bytes[i] == '\n'} << i;
  return mask;
#endif
}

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
  void* resized = std::realloc(buffer.raw.get(), capacity + kReadAlignment + kScanBlock);
  if (resized == nullptr) return false;
  (void)buffer.raw.release();
  buffer.raw.reset(static_cast<char*>(resized));
  buffer.data = aligned(buffer.raw.get());
  const auto newOffset = static_cast<std::size_t>(buffer.data - buffer.raw.get());
  if (newOffset != oldOffset) std::memmove(buffer.data, buffer.raw.get() + oldOffset, kept);
  buffer.capacity = capacity;
  return true;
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
// is moved to the front and the next read appended to it; the buffer grows only for a line
// longer than a read, and shrinks again after it, so memory follows the longest line.
template <class HandleLine>
ReadEnd readLines(std::istream& input, HandleLine&& handleLine) {
  constexpr std::size_t kUsualCapacity = 2 * kReadChunkBytes;
  detail::ReadBuffer buffer;
  if (!detail::resizeBuffer(buffer, kUsualCapacity, 0)) return ReadEnd::outOfMemory;

  std::size_t lineStart = 0;  // the line not yet ended, from here to `filled`
  std::size_t filled = 0;
  bool ended = false;
  while (!ended) {
    // The unfinished line moves to the front, placed so that it ends, and the next read
    // starts, on an aligned address.
    const std::size_t partial = filled - lineStart;
    const std::size_t front =
        (detail::kReadAlignment - partial % detail::kReadAlignment) % detail::kReadAlignment;
    // A line longer than a read is already in place: it is not moved again for every read,
    // which would make a huge line cost quadratic time.
    if (lineStart != front) std::memmove(buffer.data + front, buffer.data + lineStart, partial);
    lineStart = front;
    filled = front + partial;
    std::size_t wanted = buffer.capacity;
    if (buffer.capacity > 4 * kUsualCapacity && filled + kReadChunkBytes <= kUsualCapacity) {
      wanted = kUsualCapacity;  // a long line is over: give its memory back
    } else if (filled + kReadChunkBytes > buffer.capacity) {
      wanted = std::max(2 * buffer.capacity, filled + kReadChunkBytes);
    }
    if (wanted != buffer.capacity && !detail::resizeBuffer(buffer, wanted, filled)) {
      return ReadEnd::outOfMemory;
    }

    char* const data = buffer.data;
    input.read(data + filled, static_cast<std::streamsize>(kReadChunkBytes));
    if (input.bad()) return ReadEnd::readError;
    const std::size_t scanFrom = filled;
    const auto got = static_cast<std::size_t>(input.gcount());
    filled += got;
    ended = input.eof() || got < kReadChunkBytes;
    if (const void* ctrlZ = std::memchr(data + scanFrom, 0x1A, got)) {
      filled = static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - data);
      ended = true;
    }

    // Line feeds are found 64 bytes at a time, as a bit mask. The 64 bytes after `filled`
    // are zeroed first, so the last block needs no mask of its own.
    std::memset(data + filled, 0, detail::kScanBlock);
    const char* lineBegin = data + lineStart;
    const char* const end = data + filled;
    for (const char* block = data + scanFrom; block < end; block += detail::kScanBlock) {
      for (std::uint64_t lineFeeds = detail::lineFeedsIn(block); lineFeeds != 0;
           lineFeeds &= lineFeeds - 1) {
        const char* const lineFeed = block + static_cast<unsigned>(std::countr_zero(lineFeeds));
        std::string_view line(lineBegin, static_cast<std::size_t>(lineFeed - lineBegin));
        lineBegin = lineFeed + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!handleLine(line)) return ReadEnd::stopped;
      }
    }
    lineStart = static_cast<std::size_t>(lineBegin - data);
  }
  if (!handleLine(std::string_view(buffer.data + lineStart, filled - lineStart))) {
    return ReadEnd::stopped;
  }
  return ReadEnd::endOfInput;
}

}  // namespace reelwright::translate
