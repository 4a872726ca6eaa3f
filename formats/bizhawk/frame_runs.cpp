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

// Where a line and its line end are read, in windows of kLanes bytes: its first, its last, and
// for one of more than two windows the one after the first; one no longer than a window in its
// first alone.
template <std::size_t kLanes>
struct Windows {
  explicit Windows(std::size_t lineBytes)
      : last(lineBytes > kLanes ? lineBytes - kLanes : 0),
        middle(lineBytes > 2 * kLanes ? kLanes : last) {}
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

// Only the first kWindows windows are made: the others are not read.
template <std::size_t kLanes, bool kCrLf, int kWindows>
std::array<masks::ByteRangeOf<kLanes>, 3> rangesOf(const char* line, std::size_t content,
                                                   const Blocks& blocks) {
  const std::size_t lineBytes = content + (kCrLf ? 2 : 1);
  const Windows<kLanes> windows(lineBytes);
  const std::size_t starts[] = {0, windows.middle, windows.last};
  std::array<masks::ByteRangeOf<kLanes>, 3> ranges;
  for (std::size_t window = 0; window < kWindows; ++window) {
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      const std::size_t at = starts[window] + lane;
      auto& range = ranges[window];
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

// The two forms of the run loop: blocks of 16 bytes one at a time, tested in windows of 16, with
// SSSE3 (or in plain code); and blocks two at a time, tested in windows of 32, with AVX2.
struct NarrowForm {
  static constexpr std::size_t kWindow = kMapBlock;
  using Tally = masks::RangeTally;
  using Maps = Blocks;
  static Maps mapsOf(const Blocks& blocks) { return blocks; }
  // Converts the line at `from` into `to`, tested already.
  template <std::size_t kBlockCount>
  REELWRIGHT_SHUFFLE_TARGET static void mapLine(const char* from, char* to, const Maps& maps) {
    for (std::size_t block = 0; block < kBlockCount; ++block) {
      masks::mapBytes(from + maps.in[block], to + maps.out[block], maps.maps[block]);
    }
  }
};

#if REELWRIGHT_WIDE_VECTOR
struct WideForm {
  static constexpr std::size_t kWindow = masks::kWideBlock;
  using Tally = masks::RangeTallyWide;
  struct Maps {
    std::array<masks::ByteMapPair, FrameRuns::kMostBlocks / 2> pairs;
    Blocks blocks;
  };
  static Maps mapsOf(const Blocks& blocks) {
    Maps maps{{}, blocks};
    for (std::size_t block = 0; block + 1 < blocks.count; block += 2) {
      maps.pairs[block / 2] = masks::pairOf(blocks.maps[block], blocks.maps[block + 1]);
    }
    return maps;
  }
  // Blocks 0 and 1 at once, then 2 and 3 or 2 alone; a lone block as the narrow form does it.
  template <std::size_t kBlockCount>
  REELWRIGHT_WIDE_TARGET static void mapLine(const char* from, char* to, const Maps& maps) {
    const Blocks& blocks = maps.blocks;
    for (std::size_t block = 0; block + 1 < kBlockCount; block += 2) {
      masks::mapBytePairWide(from + blocks.in[block], from + blocks.in[block + 1],
                             to + blocks.out[block], to + blocks.out[block + 1],
                             maps.pairs[block / 2]);
    }
    if constexpr (kBlockCount % 2 != 0) {
      masks::mapBytes(from + blocks.in[kBlockCount - 1], to + blocks.out[kBlockCount - 1],
                      blocks.maps[kBlockCount - 1]);
    }
  }
};
#endif

// The run loop, once for each form, each compiled for its instruction set.
namespace narrow {
using Form = NarrowForm;
#define REELWRIGHT_RUN_TARGET REELWRIGHT_SHUFFLE_TARGET
#include "formats/bizhawk/frame_run_loop.h"
#undef REELWRIGHT_RUN_TARGET
}  // namespace narrow

#if REELWRIGHT_WIDE_VECTOR
namespace wide {
using Form = WideForm;
#define REELWRIGHT_RUN_TARGET REELWRIGHT_WIDE_TARGET
#include "formats/bizhawk/frame_run_loop.h"
#undef REELWRIGHT_RUN_TARGET
}  // namespace wide
#endif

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
#if REELWRIGHT_WIDE_VECTOR
  if (masks::canMapWide()) {
    return first.crLf ? wide::convertLinesOf<true>(begin, end, first.content, blocks_, output)
                      : wide::convertLinesOf<false>(begin, end, first.content, blocks_, output);
  }
#endif
  return first.crLf ? narrow::convertLinesOf<true>(begin, end, first.content, blocks_, output)
                    : narrow::convertLinesOf<false>(begin, end, first.content, blocks_, output);
}

}  // namespace reelwright::bizhawk
