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
#include "io/line_pieces.h"

namespace reelwright::io {

// Where lines end: at an LF, a CR directly before it dropped and any other CR kept in the line;
// or, as BizHawk reads its text, at an LF or a CR alone (one that no LF follows).
enum class LineEnds { lineFeed, lineFeedOrLoneCr };

// Reads the blocks of `reader` to the end of the input and hands every line, in order, over
// until asked to stop. A line is the bytes up to the next LF, without the LF and without a CR
// directly before it; any other CR stays in the line, or with kEnds lineFeedOrLoneCr ends it
// too. A `stop` byte ends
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
//                                      before `end` and no `stop` byte (nor with kEnds
//                                      lineFeedOrLoneCr any CR but the one before its LF) in
//                                      it, reading up to kReadMargin bytes past `end`; returns
//                                      where the lines it did not take begin (`from` when it
//                                      took none), or nullptr to stop.
//
// Lines are handed over in place in the block they were read into. The end of a block is
// carried in front of the next one (see carryOver), so only a line longer than the room there
// is handed over in pieces or copied, into memory that follows the longest line.
template <LineEnds kEnds = LineEnds::lineFeed, class HandleLine, class TakesInPieces,
          class HandlePiece, class TakeLines>
ReadEnd readLines(BlockReader& reader, StopByte stop, HandleLine&& handleLine,
                  TakesInPieces&& takesInPieces, HandlePiece&& handlePiece, TakeLines&& takeLines) {
  constexpr bool kLoneCr = kEnds == LineEnds::lineFeedOrLoneCr;
  detail::UnfinishedLine unfinished;
  ReadBlock block = reader.next();
  unfinished.begin = block.data;
  char* end = block.data;
  // A CR that ended the block before, whose line end the first byte of this one decides.
  bool crWaits = false;
  // Hands over the line held in place up to `lineEnd` (its CR before an LF dropped) and offers
  // takeLines what follows it; returns where the lines it did not take begin, or nullptr to stop.
  const auto endLine = [&](const char* lineEnd) -> const char* {
    std::string_view line(unfinished.begin, static_cast<std::size_t>(lineEnd - unfinished.begin));
    unfinished.begin = lineEnd + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!handleLine(line)) return nullptr;
    return takeLines(unfinished.begin, static_cast<const char*>(end));
  };
  for (bool last = false; !last;) {
    if (block.failed) return ReadEnd::readError;
    end = block.data + block.size;
    last = block.last;
    // Line ends (and stop bytes) are found 64 bytes at a time, as a bit mask. The bytes after
    // the data are zeroed first, so the last 64 need no mask of their own. When takeLines takes
    // lines, the masks go on from the first line it left; the lines it takes hold no stop byte.
    std::memset(end, 0, kReadMargin);
    const char* from = block.data;
    if (kLoneCr && std::exchange(crWaits, false) && *block.data != '\n') {
      // The unfinished line ends in that CR, alone: carried in front of the block, it ends
      // just before it; gathered or in pieces, its rest in this block is empty.
      if (unfinished.held == detail::Held::inRoom) {
        const char* const left = endLine(block.data - 1);
        if (left == nullptr) return ReadEnd::stopped;
        unfinished.begin = from = left;
      } else if (const auto ended =
                     detail::endLongLine(unfinished, block.data, true, handleLine, handlePiece)) {
        return *ended;
      } else {
        unfinished.begin = block.data;
      }
    }
    while (from < end) {
      const char* next = from + masks::kLineFeedBlock;
      std::uint64_t lineEnds = 0;
      if constexpr (kLoneCr) {
        lineEnds = stop ? masks::lineFeedsOr(from, *stop) | masks::loneCarriageReturns(from)
                        : masks::lineEnds(from);
        // A CR that ends the block is decided by the next.
        if (!last && next >= end && end[-1] == '\r') {
          lineEnds &= ~(std::uint64_t{1} << (end - 1 - from));
          crWaits = true;
        }
      } else {
        lineEnds = stop ? masks::lineFeedsOr(from, *stop) : masks::lineFeeds(from);
      }
      for (; lineEnds != 0; lineEnds &= lineEnds - 1) {
        const char* const lineEnd = from + static_cast<unsigned>(std::countr_zero(lineEnds));
        if (stop && *lineEnd != '\n' && (!kLoneCr || *lineEnd != '\r')) {
          end = block.data + (lineEnd - block.data);  // the input ends at the stop byte
          last = true;
          crWaits = false;
          next = end;
          break;
        }
        if (unfinished.held == detail::Held::inRoom) [[likely]] {
          const char* const left = endLine(lineEnd);
          if (left == nullptr) return ReadEnd::stopped;
          if (left != unfinished.begin) {
            unfinished.begin = next = left;
            break;
          }
        } else if (const auto ended =
                       detail::endLongLine(unfinished, lineEnd, true, handleLine, handlePiece)) {
          return *ended;
        }
      }
      from = next;
    }
    if (last) break;
    const auto ended =
        detail::moveToNextBlock(reader, unfinished, end, block, takesInPieces, handlePiece);
    if (ended) return *ended;
  }
  return detail::endInput(unfinished, end, handleLine, handlePiece);
}

// The same with no lines taken by takeLines.
template <LineEnds kEnds = LineEnds::lineFeed, class HandleLine, class TakesInPieces,
          class HandlePiece>
ReadEnd readLines(BlockReader& reader, StopByte stop, HandleLine&& handleLine,
                  TakesInPieces&& takesInPieces, HandlePiece&& handlePiece) {
  return readLines<kEnds>(reader, stop, handleLine, takesInPieces, handlePiece,
                          [](const char* from, const char*) { return from; });
}

// The same with every line handed over whole, however long.
template <LineEnds kEnds = LineEnds::lineFeed, class HandleLine>
ReadEnd readLines(BlockReader& reader, StopByte stop, HandleLine&& handleLine) {
  return readLines<kEnds>(
      reader, stop, handleLine, [](std::string_view) { return false; },
      [](std::string_view, bool) { return true; });
}

}  // namespace reelwright::io
