// Splitting a BKM movie into lines, in large reads, with the same rules on every platform.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "translate/block_io.h"
#include "translate/byte_masks.h"

namespace reelwright::translate {

enum class ReadEnd {
  endOfInput,   // the whole input, up to its end or a Ctrl-Z byte, was handed over
  stopped,      // the handler asked to stop
  readError,    // the input failed before its end (an I/O error)
  outOfMemory,  // a line was too long to hold in memory
};

namespace detail {

struct FreeMemory {
  void operator()(char* bytes) const { std::free(bytes); }
};

// A line longer than the room before a block, gathered from the blocks it spans. realloc lets it
// grow without copying what it holds.
struct LineBuffer {
  std::unique_ptr<char[], FreeMemory> data;
  std::size_t capacity = 0;
};

// Appends `size` bytes at `bytes` to the `used` bytes of `line`, growing it by half when they
// don't fit, so that gathering a long line costs linear time and at most half as much memory
// again as the line; false when the memory can't be had.
inline bool appendToLine(LineBuffer& line, std::size_t& used, const char* bytes, std::size_t size) {
  if (used + size > line.capacity) {
    const std::size_t capacity = std::max(line.capacity + line.capacity / 2, used + size);
    void* const grown = std::realloc(line.data.get(), capacity);
    if (grown == nullptr) return false;
    (void)line.data.release();
    line.data.reset(static_cast<char*>(grown));
    line.capacity = capacity;
  }
  std::memcpy(line.data.get() + used, bytes, size);
  used += size;
  return true;
}

// The line that runs past the end of a block: its start is copied into the room before the next
// block when it fits there, and otherwise gathered in a buffer of its own. In either case
// `begin` is where the rest of it starts in the next block.
struct UnfinishedLine {
  const char* begin = nullptr;
  LineBuffer gathered;  // a line longer than the room before a block, so far
  std::size_t gatheredSize = 0;
  bool isGathered = false;
};

// Moves the unfinished line of `block` (from `line.begin` to `end`) in front of `next`.
inline bool carryOver(UnfinishedLine& line, const char* end, ReadBlock& next) {
  const auto size = static_cast<std::size_t>(end - line.begin);
  if (!line.isGathered && size <= kLineRoom) {
    line.begin = static_cast<const char*>(std::memmove(next.data - size, line.begin, size));
    return true;
  }
  if (!line.isGathered) line.gatheredSize = 0;
  line.isGathered = true;
  line.begin = next.data;
  return appendToLine(line.gathered, line.gatheredSize, end - size, size);
}

// The line from `line.begin` to `end`: in place, or completed in the gathered buffer.
inline bool finishLine(UnfinishedLine& line, const char* end, std::string_view& finished) {
  const auto size = static_cast<std::size_t>(end - line.begin);
  if (!line.isGathered) {
    finished = std::string_view(line.begin, size);
    return true;
  }
  line.isGathered = false;
  if (!appendToLine(line.gathered, line.gatheredSize, line.begin, size)) return false;
  finished = std::string_view(line.gathered.data.get(), line.gatheredSize);
  return true;
}

// Gives back the memory of a long line once it has been handed over: memory follows the longest
// line only while it is being read.
inline void releaseGathered(UnfinishedLine& line) {
  line.gathered = LineBuffer();
  line.gatheredSize = 0;
}

}  // namespace detail

// Reads the blocks of `reader` to the end of the input and calls `handleLine(std::string_view)`
// for every line, in order, until the handler returns false. A line is the bytes up to the
// next LF, without the LF and without a CR directly before it; any other CR stays in the
// line. A 1A hex byte (Ctrl-Z) ends the input as if the file ended there. A last line
// without LF is handed over too; an empty last piece after the final LF is handed over as
// an empty line, as every other empty line is. The view is valid only during the call.
//
// Lines are handed over in place in the block they were read into. The end of a block is
// carried in front of the next one (see carryOver), so only a line longer than the room there
// is copied, into memory that follows the longest line.
template <class HandleLine>
ReadEnd readLines(BlockReader& reader, HandleLine&& handleLine) {
  detail::UnfinishedLine unfinished;
  ReadBlock block = reader.next();
  unfinished.begin = block.data;
  char* end = block.data;
  std::string_view line;
  for (bool last = false; !last;) {
    if (block.failed) return ReadEnd::readError;
    end = block.data + block.size;
    last = block.last;
    if (void* ctrlZ = std::memchr(block.data, 0x1A, block.size)) {
      end = static_cast<char*>(ctrlZ);
      last = true;
    }
    // Line feeds are found 64 bytes at a time, as a bit mask. The bytes after the data are
    // zeroed first, so the last 64 need no mask of their own.
    std::memset(end, 0, kReadMargin);
    for (const char* from = block.data; from < end; from += masks::kLineFeedBlock) {
      for (std::uint64_t lineFeeds = masks::lineFeeds(from); lineFeeds != 0;
           lineFeeds &= lineFeeds - 1) {
        const char* const lineFeed = from + static_cast<unsigned>(std::countr_zero(lineFeeds));
        if (!detail::finishLine(unfinished, lineFeed, line)) return ReadEnd::outOfMemory;
        unfinished.begin = lineFeed + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!handleLine(line)) return ReadEnd::stopped;
        if (line.data() == unfinished.gathered.data.get()) detail::releaseGathered(unfinished);
      }
    }
    if (!last) {
      ReadBlock next = reader.next();
      if (!detail::carryOver(unfinished, end, next)) return ReadEnd::outOfMemory;
      reader.release();
      block = next;
    }
  }
  if (!detail::finishLine(unfinished, end, line)) return ReadEnd::outOfMemory;
  return handleLine(line) ? ReadEnd::endOfInput : ReadEnd::stopped;
}

}  // namespace reelwright::translate
