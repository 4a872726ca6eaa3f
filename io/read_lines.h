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
    // Line feeds (and stop bytes) are found 64 bytes at a time, as a bit mask. The bytes after
    // the data are zeroed first, so the last 64 need no mask of their own. When takeLines takes
    // lines, the masks go on from the first line it left; the lines it takes hold no stop byte.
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
    if (last) break;
    const auto ended =
        detail::moveToNextBlock(reader, unfinished, end, block, takesInPieces, handlePiece);
    if (ended) return *ended;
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
