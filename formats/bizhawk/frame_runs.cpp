#include "formats/bizhawk/frame_runs.h"

#include <algorithm>
#include <cstring>

namespace reelwright::bizhawk {
namespace {

using masks::ByteMap;
using masks::ByteRange;
using masks::kMapBlock;
using Blocks = FrameRuns::Blocks;

// Output asked for at once: a few dozen lines between the checks of the room left.
constexpr std::size_t kLinesAtOnce = 64;

// Where a line and its line end are read: its first 16 bytes, its last 16, and for one of more
// than 32 the 16 from 16 on; one of 16 bytes or fewer in its first 16 alone.
struct Windows {
  explicit Windows(std::size_t lineBytes)
      : last(lineBytes > kMapBlock ? lineBytes - kMapBlock : 0),
        middle(lineBytes > 2 * kMapBlock ? kMapBlock : last) {}
  std::size_t last;
  std::size_t middle;
};

// The test of each window of the lines of a run like `line`, of `content` bytes before its line
// end: that line end, a "|" first, the first line's last byte (a "|" in every BK2 shape) where
// it is printable, the bytes the shape fixes, and printable ASCII in the rest, below "|" in the
// lanes of a button. No control character passes (a first line ending in one, a BKM's Ctrl-Z,
// fails its own test), so a CR inside a line of a run is never a line end BizHawk would see, nor
// a stop byte an end of the movie.
bool printable(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  return byte >= masks::kFirstPrintable && byte < 0x80;
}

template <bool kCrLf>
std::array<ByteRange, 3> rangesOf(const char* line, std::size_t content, const Blocks& blocks) {
  const std::size_t lineBytes = content + (kCrLf ? 2 : 1);
  const Windows windows(lineBytes);
  const std::size_t starts[] = {0, windows.middle, windows.last};
  std::array<ByteRange, 3> ranges;
  for (std::size_t window = 0; window < ranges.size(); ++window) {
    for (std::size_t lane = 0; lane < kMapBlock; ++lane) {
      const std::size_t at = starts[window] + lane;
      ByteRange& range = ranges[window];
      if (at >= lineBytes) {
        masks::letAlmostAny(range, lane);
      } else if (at >= content) {
        masks::letOnly(range, lane, kCrLf && at == content ? '\r' : '\n');
      } else if (blocks.fixed[at] != 0) {
        masks::letOnly(range, lane, blocks.fixed[at]);
      } else if ((at == 0 || at == content - 1) && printable(line[at])) {
        masks::letOnly(range, lane, static_cast<std::uint8_t>(line[at]));
      } else {
        masks::letPrintable(range, lane, ((blocks.buttons >> at) & 1U) != 0);
      }
    }
  }
  return ranges;
}

// Converts the line at `from` into `to`, tested already.
template <std::size_t kBlockCount>
REELWRIGHT_SHUFFLE_TARGET inline void mapLine(const char* from, char* to, const Blocks& blocks) {
  masks::mapBytes(from + blocks.in[0], to + blocks.out[0], blocks.maps[0]);
  if constexpr (kBlockCount > 1)
    masks::mapBytes(from + blocks.in[1], to + blocks.out[1], blocks.maps[1]);
  if constexpr (kBlockCount > 2)
    masks::mapBytes(from + blocks.in[2], to + blocks.out[2], blocks.maps[2]);
  if constexpr (kBlockCount > 3)
    masks::mapBytes(from + blocks.in[3], to + blocks.out[3], blocks.maps[3]);
}

// The run loop for lines of `content` bytes before their line end.
template <std::size_t kBlockCount, bool kCrLf, int kWindows>
REELWRIGHT_SHUFFLE_TARGET const char* convertLines(const char* line, const char* end,
                                                   std::size_t content, const Blocks& shape,
                                                   fm2::Fm2Writer& output) {
  const std::size_t lineBytes = content + (kCrLf ? 2 : 1);
  const Windows windows(lineBytes);
  const std::array<ByteRange, 3> ranges = rangesOf<kCrLf>(line, content, shape);
  const Blocks blocks = shape;
  const std::size_t outBytes = blocks.outBytes;
  const std::size_t atOnce =
      std::min(kLinesAtOnce * blocks.roomPerLine, fm2::kMostRoom) / blocks.roomPerLine;
  if (atOnce == 0) return line;
  const auto test = [&](masks::RangeTally& tally, const char* from) {
    tally.add<kWindows>(from, from + windows.middle, from + windows.last, ranges);
  };
  for (;;) {
    const std::size_t lines = std::min(atOnce, static_cast<std::size_t>(end - line) / lineBytes);
    if (lines == 0) return line;
    char* const start = output.room(lines * blocks.roomPerLine);
    // The lines are converted before they are known to be like the first, their tests
    // gathered into one, which spares a branch a line: when one is unlike it, they are converted
    // again a line at a time, up to that one.
    masks::RangeTally tally;
    const char* from = line;
    char* out = start;
    for (std::size_t pairs = lines / 2; pairs != 0; --pairs) {
      test(tally, from);
      test(tally, from + lineBytes);
      mapLine<kBlockCount>(from, out, blocks);
      mapLine<kBlockCount>(from + lineBytes, out + outBytes, blocks);
      from += 2 * lineBytes;
      out += 2 * outBytes;
    }
    if (lines % 2 != 0) {
      test(tally, from);
      mapLine<kBlockCount>(from, out, blocks);
      from += lineBytes;
      out += outBytes;
    }
    if (!tally.allFine()) [[unlikely]] {
      out = start;
      for (;; line += lineBytes, out += outBytes) {
        masks::RangeTally one;
        test(one, line);
        if (!one.allFine()) break;
        mapLine<kBlockCount>(line, out, blocks);
      }
      output.commit(static_cast<std::size_t>(out - start));
      return line;
    }
    line = from;
    output.commit(static_cast<std::size_t>(out - start));
  }
}

template <bool kCrLf, int kWindows>
const char* convertLinesOf(const char* line, const char* end, std::size_t content,
                           const Blocks& blocks, fm2::Fm2Writer& output) {
  switch (blocks.count) {
    case 1:
      return convertLines<1, kCrLf, kWindows>(line, end, content, blocks, output);
    case 2:
      return convertLines<2, kCrLf, kWindows>(line, end, content, blocks, output);
    case 3:
      return convertLines<3, kCrLf, kWindows>(line, end, content, blocks, output);
    default:
      return convertLines<4, kCrLf, kWindows>(line, end, content, blocks, output);
  }
}

// A line and its line end of more than 32 bytes are read in three windows, of more than 16 in
// two, others in one.
template <bool kCrLf>
const char* convertLinesOf(const char* line, const char* end, std::size_t content,
                           const Blocks& blocks, fm2::Fm2Writer& output) {
  const std::size_t lineBytes = content + (kCrLf ? 2 : 1);
  if (lineBytes <= kMapBlock) return convertLinesOf<kCrLf, 1>(line, end, content, blocks, output);
  if (lineBytes <= 2 * kMapBlock) {
    return convertLinesOf<kCrLf, 2>(line, end, content, blocks, output);
  }
  return convertLinesOf<kCrLf, 3>(line, end, content, blocks, output);
}

// The lanes from `first` on that one block can make: as many as there are, up to 16, whose
// sources lie within 16 bytes; returns their end and sets `in` to where the block is read.
std::size_t blockEnd(const std::vector<RunLane>& lanes, std::size_t first, std::size_t& in) {
  std::size_t least = RunLane::kNoSource, most = 0, end = first;
  for (; end < std::min(first + kMapBlock, lanes.size()); ++end) {
    const std::size_t source = lanes[end].source;
    if (source == RunLane::kNoSource) continue;
    if (std::max(most, source) - std::min(least, source) >= kMapBlock) break;
    least = std::min(least, source);
    most = std::max(most, source);
  }
  in = least == RunLane::kNoSource ? 0 : least;
  return end;
}

ByteMap blockMap(const std::vector<RunLane>& lanes, std::size_t first, std::size_t end,
                 std::size_t in) {
  ByteMap map;
  for (std::size_t lane = 0; lane < kMapBlock; ++lane) {
    map.from[lane] = ByteMap::kNoByte;
    if (first + lane >= end) continue;  // a later block writes it, or it is past the line
    const RunLane& made = lanes[first + lane];
    map.base[lane] = made.base;
    map.match[lane] = made.match;
    map.flip[lane] = made.flip;
    if (made.source != RunLane::kNoSource) {
      map.from[lane] = static_cast<std::uint8_t>(made.source - in);
    }
  }
  return map;
}

}  // namespace

RunLane fixedLane(char byte) { return {.base = static_cast<std::uint8_t>(byte)}; }

RunLane buttonLane(std::size_t source, char letter) {
  return {
      .source = source, .match = '.', .base = '.', .flip = static_cast<std::uint8_t>(letter ^ '.')};
}

std::optional<FrameRuns> FrameRuns::make(const std::vector<RunLane>& lanes,
                                         const std::vector<FixedByte>& fixed, std::size_t content) {
  FrameRuns runs;
  Blocks& blocks = runs.blocks_;
  // Each lane of a button, where lines of one length are run; where they may have any length,
  // any printable byte in every lane.
  for (const RunLane& lane : lanes) {
    if (content != 0 && lane.source < kLongestRunLine)
      blocks.buttons |= std::uint64_t{1} << lane.source;
  }
  blocks.outBytes = lanes.size();
  for (std::size_t first = 0; first < lanes.size(); ++blocks.count) {
    if (blocks.count == kMostBlocks) return std::nullopt;
    std::size_t in = 0;
    const std::size_t end = blockEnd(lanes, first, in);
    blocks.maps[blocks.count] = blockMap(lanes, first, end, in);
    blocks.in[blocks.count] = in;
    blocks.out[blocks.count] = first;
    blocks.roomPerLine = first + kMapBlock;
    first = end;
  }
  if (!fixed.empty() && (content < kShortestRunLine || content > kLongestRunLine)) {
    return std::nullopt;
  }
  for (const FixedByte& byte : fixed) {
    if (byte.position >= content) return std::nullopt;
    blocks.fixed[byte.position] = static_cast<std::uint8_t>(byte.byte);
  }
  runs.content_ = content;
  return runs;
}

std::optional<RunLine> runLineAt(const char* begin, const char* end) {
  const auto available = static_cast<std::size_t>(end - begin);
  const void* const lineFeed = std::memchr(begin, '\n', std::min(available, kLongestRunLine + 2));
  if (lineFeed == nullptr) return std::nullopt;
  const auto length = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - begin);
  const bool crLf = length > 0 && begin[length - 1] == '\r';
  const std::size_t content = length - (crLf ? 1 : 0);
  if (content < kShortestRunLine || content > kLongestRunLine || begin[0] != '|') {
    return std::nullopt;
  }
  return RunLine{.content = content, .crLf = crLf};
}

const char* FrameRuns::convert(const char* begin, const char* end, const RunLine& first,
                               fm2::Fm2Writer& output) const {
  if (!masks::canMapBytes() || (content_ != 0 && first.content != content_)) return begin;
  return first.crLf ? convertLinesOf<true>(begin, end, first.content, blocks_, output)
                    : convertLinesOf<false>(begin, end, first.content, blocks_, output);
}

}  // namespace reelwright::bizhawk
