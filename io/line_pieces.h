// The line that runs past the end of a block, as the line reader keeps it: carried in front of
// the next block, gathered whole apart, or handed over in pieces; and how reading lines ends.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "io/block_reader.h"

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

// Moves on from `block`, which ends at `end`, to the next block: the line running past its end
// is handed over so far or carried in front of the next one. Returns nothing when reading goes
// on (with `block` the next one), else how it ends.
template <class TakesInPieces, class HandlePiece>
std::optional<ReadEnd> moveToNextBlock(BlockReader& reader, UnfinishedLine& line, const char* end,
                                       ReadBlock& block, TakesInPieces& takesInPieces,
                                       HandlePiece& handlePiece) {
  if (!handRunningLine(line, end, reader.lineRoom(), takesInPieces, handlePiece)) {
    return ReadEnd::stopped;
  }
  // With one block the next read goes where this block's bytes are: the line's end is carried
  // in front of them, into the room the block has before it, before that read.
  const bool inPlace = reader.nextReadsIntoThisBlock();
  if (inPlace && !carryOver(line, end, block, reader.lineRoom())) return ReadEnd::outOfMemory;
  ReadBlock next = reader.next();
  if (!inPlace && !carryOver(line, end, next, reader.lineRoom())) return ReadEnd::outOfMemory;
  reader.release();
  block = next;
  return std::nullopt;
}

}  // namespace detail
}  // namespace reelwright::io
