// Splitting text into lines, in large reads, with the same rules on every platform.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "io/block_reader.h"
#include "io/byte_masks.h"

namespace reelwright::io {

enum class ReadEnd {
  endOfInput,   // the whole input, up to its end (or a stop byte that ends it), was handed over
  stopped,      // a callback asked to stop
  readError,    // the input failed before its end (an I/O error)
  outOfMemory,  // a line was too long to hold in memory
};

// A byte that ends the text as if the input ended there, or none: every byte is text.
using StopByte = std::optional<char>;

namespace detail {

struct FreeMemory {
  void operator()(char* bytes) const { std::free(bytes); }
};

// A line longer than the room before a block, gathered from the blocks it spans (with realloc).
struct LineBuffer {
  std::unique_ptr<char[], FreeMemory> data;
  std::size_t capacity = 0;
};

// Appends `size` bytes at `bytes` to the `used` bytes of `line`, growing it by half when they
// don't fit, so that gathering a long line costs linear time and at most half as much memory
// again as the line; false when the memory can't be had.
bool appendToLine(LineBuffer& line, std::size_t& used, const char* bytes, std::size_t size);

// Where the line that runs past the end of a block is kept.
enum class Held {
  inRoom,    // its start is copied into the room before the next block
  gathered,  // it is longer than that room and copied, whole, into a buffer of its own
  inPieces,  // it is longer than that room and handed over as it is read
};

// The line from `begin` that runs past the end of a block. In every case `begin` is then where
// the rest of it starts in the next block.
struct UnfinishedLine {
  const char* begin = nullptr;
  Held held = Held::inRoom;
  LineBuffer gathered;  // a gathered line, so far
  std::size_t gatheredSize = 0;
  bool heldBackCR = false;  // the last piece handed over ended in a CR, which was kept back
};

// Moves the unfinished line of a block (from `line.begin` to `end`) in front of `next`, when it
// fits in the room there and is neither gathered nor handed over in pieces.
inline bool carryOver(UnfinishedLine& line, const char* end, ReadBlock& next,
                      std::size_t lineRoom) {
  const auto size = static_cast<std::size_t>(end - line.begin);
  if (line.held == Held::inRoom && size <= lineRoom) {
    line.begin = static_cast<const char*>(std::memmove(next.data - size, line.begin, size));
    return true;
  }
  line.begin = next.data;
  if (line.held == Held::inPieces) return true;
  line.held = Held::gathered;
  return appendToLine(line.gathered, line.gatheredSize, end - size, size);
}

// Gives back the memory of a long line once it has been handed over.
inline void releaseGathered(UnfinishedLine& line) {
  line.gathered = LineBuffer();
  line.gatheredSize = 0;
}

// What follows a piece of a line handed over in pieces.
enum class PieceEnd {
  more,      // more of the line, in the next block
  lineFeed,  // the LF that ends the line
  input,     // the end of the input, or its stop byte
};

inline constexpr std::string_view kCR = "\r";

// Hands `bytes` over as the next piece of the line. A CR at the end of a piece is kept back until
// the next piece shows whether it is the CR before the LF, which is dropped.
template <class HandlePiece>
bool handPiece(UnfinishedLine& line, std::string_view bytes, PieceEnd followedBy,
               HandlePiece& handlePiece) {
  const bool beforeLineFeed = followedBy == PieceEnd::lineFeed && bytes.empty();
  if (line.heldBackCR && !beforeLineFeed && !handlePiece(kCR, false)) return false;
  line.heldBackCR = false;
  if (followedBy != PieceEnd::input && !bytes.empty() && bytes.back() == '\r') {
    bytes.remove_suffix(1);
    line.heldBackCR = followedBy == PieceEnd::more;
  }
  return handlePiece(bytes, followedBy != PieceEnd::more);
}

// Hands over a line longer than the room before a block, which ends at `end`: at an LF when
// `atLineFeed`, else at the end of the input. It is handed as its last piece, or completed in the
// gathered buffer and handed whole. Returns nothing when reading goes on, else how it ends.
template <class HandleLine, class HandlePiece>
std::optional<ReadEnd> endLongLine(UnfinishedLine& line, const char* end, bool atLineFeed,
                                   HandleLine& handleLine, HandlePiece& handlePiece) {
  const std::string_view rest(line.begin, static_cast<std::size_t>(end - line.begin));
  const Held held = std::exchange(line.held, Held::inRoom);
  line.begin = end + 1;
  if (held == Held::inPieces) {
    if (handPiece(line, rest, atLineFeed ? PieceEnd::lineFeed : PieceEnd::input, handlePiece)) {
      return std::nullopt;
    }
    return ReadEnd::stopped;
  }
  if (!appendToLine(line.gathered, line.gatheredSize, rest.data(), rest.size())) {
    return ReadEnd::outOfMemory;
  }
  std::string_view whole(line.gathered.data.get(), line.gatheredSize);
  if (atLineFeed && !whole.empty() && whole.back() == '\r') whole.remove_suffix(1);
  const bool goOn = handleLine(whole);
  releaseGathered(line);
  if (goOn) return std::nullopt;
  return ReadEnd::stopped;
}

// For the line that runs past the end of a block and has grown longer than the room before a
// block: asks whether it is taken in pieces, and if so hands over its bytes so far.
template <class TakesInPieces, class HandlePiece>
bool handRunningLine(UnfinishedLine& line, const char* end, std::size_t lineRoom,
                     TakesInPieces& takesInPieces, HandlePiece& handlePiece) {
  const std::string_view bytes(line.begin, static_cast<std::size_t>(end - line.begin));
  if (line.held == Held::inRoom && bytes.size() > lineRoom && takesInPieces(bytes)) {
    line.held = Held::inPieces;
  }
  return line.held != Held::inPieces || handPiece(line, bytes, PieceEnd::more, handlePiece);
}

// Hands over the last line, which the end of the input ends, with its CR if it has one.
template <class HandleLine, class HandlePiece>
ReadEnd endInput(UnfinishedLine& line, const char* end, HandleLine& handleLine,
                 HandlePiece& handlePiece) {
  if (line.held == Held::inRoom) {
    const std::string_view last(line.begin, static_cast<std::size_t>(end - line.begin));
    return handleLine(last) ? ReadEnd::endOfInput : ReadEnd::stopped;
  }
  return endLongLine(line, end, false, handleLine, handlePiece).value_or(ReadEnd::endOfInput);
}

}  // namespace detail

// Reads the blocks of `reader` to the end of the input and hands every line, in order, over
// until asked to stop. A line is the bytes up to the next LF, without the LF and without a CR
// directly before it; any other CR stays in the line. A `stop` byte ends
// the input as if the file ended there. A last line without LF is handed over too; an empty last
// piece after the final LF is handed over as an empty line, as every other empty line is.
//
// Each of the first three callbacks returns false to stop (the views are valid only during the
// call):
//   handleLine(std::string_view line)  takes a whole line;
//   takesInPieces(std::string_view start)
//                                      is asked once about a line that has grown longer than the
//                                      room before a block, with its first bytes (more than that
//                                      room): true to take it in pieces, false to have it
//                                      gathered and handed to handleLine whole;
//   handlePiece(std::string_view bytes, bool ends)
//                                      takes the next bytes of a line taken in pieces, beginning
//                                      with `start`; `ends` on the last, which may be empty.
// and after every whole line it is offered the bytes that follow it in the block:
//   takeLines(const char* from, const char* end)
//                                      may take lines from `from` on itself, each with its LF
//                                      before `end` and no `stop` byte in
//                                      it, reading up to kReadMargin bytes past `end`; returns
//                                      where the lines it did not take begin (`from` when it
//                                      took none), or nullptr to stop.
//
// Lines are handed over in place in the block they were read into. The end of a block is
// carried in front of the next one (see carryOver), so only a line longer than the room there
// is handed over in pieces or copied, into memory that follows the longest line.
template <class HandleLine, class TakesInPieces, class HandlePiece, class TakeLines>
ReadEnd readLines(BlockReader& reader, StopByte stop, HandleLine&& handleLine,
                  TakesInPieces&& takesInPieces, HandlePiece&& handlePiece, TakeLines&& takeLines) {
  detail::UnfinishedLine unfinished;
  ReadBlock block = reader.next();
  unfinished.begin = block.data;
  char* end = block.data;
  for (bool last = false; !last;) {
    if (block.failed) return ReadEnd::readError;
    end = block.data + block.size;
    last = block.last;
    // Line feeds (and stop bytes) are found 64 bytes at a time, as a
    // bit mask. The bytes after the data are zeroed first, so the last 64 need no mask of their
    // own. When takeLines takes lines, the masks go on from the first line it left; the lines it
    // takes hold no stop byte.
    std::memset(end, 0, kReadMargin);
    for (const char* from = block.data; from < end;) {
      const char* next = from + masks::kLineFeedBlock;
      for (std::uint64_t lineFeeds = stop ? masks::lineFeedsOr(from, *stop)
                                          : masks::lineFeeds(from);
           lineFeeds != 0; lineFeeds &= lineFeeds - 1) {
        const char* const lineFeed = from + static_cast<unsigned>(std::countr_zero(lineFeeds));
        if (stop && *lineFeed != '\n') {
          end = block.data + (lineFeed - block.data);  // the input ends at the stop byte
          last = true;
          next = end;
          break;
        }
        if (unfinished.held == detail::Held::inRoom) [[likely]] {
          std::string_view line(unfinished.begin,
                                static_cast<std::size_t>(lineFeed - unfinished.begin));
          unfinished.begin = lineFeed + 1;
          if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
          if (!handleLine(line)) return ReadEnd::stopped;
          const char* const left = takeLines(unfinished.begin, static_cast<const char*>(end));
          if (left == nullptr) return ReadEnd::stopped;
          if (left != unfinished.begin) {
            unfinished.begin = next = left;
            break;
          }
        } else if (const auto ended =
                       detail::endLongLine(unfinished, lineFeed, true, handleLine, handlePiece)) {
          return *ended;
        }
      }
      from = next;
    }
    if (!last) {
      if (!detail::handRunningLine(unfinished, end, reader.lineRoom(), takesInPieces,
                                   handlePiece)) {
        return ReadEnd::stopped;
      }
      ReadBlock next = reader.next();
      if (!detail::carryOver(unfinished, end, next, reader.lineRoom())) {
        return ReadEnd::outOfMemory;
      }
      reader.release();
      block = next;
    }
  }
  return detail::endInput(unfinished, end, handleLine, handlePiece);
}

// The same with no lines taken by takeLines.
template <class HandleLine, class TakesInPieces, class HandlePiece>
ReadEnd readLines(BlockReader& reader, StopByte stop, HandleLine&& handleLine,
                  TakesInPieces&& takesInPieces, HandlePiece&& handlePiece) {
  return readLines(reader, stop, handleLine, takesInPieces, handlePiece,
                   [](const char* from, const char*) { return from; });
}

// The same with every line handed over whole, however long.
template <class HandleLine>
ReadEnd readLines(BlockReader& reader, StopByte stop, HandleLine&& handleLine) {
  return readLines(
      reader, stop, handleLine, [](std::string_view) { return false; },
      [](std::string_view, bool) { return true; });
}

}  // namespace reelwright::io
