#include "formats/bizhawk/frame_runs.h"

#include <algorithm>
#include <cstring>

namespace reelwright::bizhawk {
namespace {

using masks::ByteMap;
using masks::kMapBlock;
using Blocks = FrameRuns::Blocks;

// Output asked for at once: a few dozen lines between the checks of the room left.
constexpr std::size_t kLinesAtOnce = 64;

// Where one line of a run meets the next, compared at once: its last byte, the line end and
// the "|" that begins the next line (3 bytes of the 4 read after an LF alone).
template <bool kCrLf>
struct Seam {
  static constexpr std::size_t kEndBytes = kCrLf ? 2 : 1;
  static constexpr std::uint32_t kMask = kCrLf ? 0xFFFFFFFF : 0x00FFFFFF;
  static std::uint32_t at(const char* bytes) {
    std::uint32_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word & kMask;
  }
  // The seam of a run whose first line is `line`, of `content` bytes before its line end.
  static std::uint32_t of(const char* line, std::size_t content) {
    const char crLf[4] = {line[content - 1], '\r', '\n', '|'};
    const char lf[4] = {line[content - 1], '\n', '|', 0};
    return at(kCrLf ? crLf : lf);
  }
};

// Where a line is read for control characters: its first 16 bytes, its last 16, and for a
// line of 32 bytes or more the 16 from 16 on; a line shorter than 16 bytes in its first 16
// alone.
struct Windows {
  explicit Windows(std::size_t content)
      : last(content >= kMapBlock ? content - kMapBlock : 0),
        middle(content >= 2 * kMapBlock ? kMapBlock : last) {}
  std::size_t last;
  std::size_t middle;
};

// How a line's bytes are tested: a line of 16 bytes or more in two or three windows, a shorter
// one in its first block with the lanes past its end left out.
enum class Length { short16, long16, long32 };

// Converts the line at `from` into `to`, or returns false when it is not like the first.
template <std::size_t kBlockCount, bool kCrLf, int kChecks, Length kLength>
REELWRIGHT_SHUFFLE_TARGET inline bool convertRunLine(const char* from, char* to, std::uint32_t seam,
                                                     std::size_t seamAt, const Windows& windows,
                                                     const Blocks& blocks) {
  if (Seam<kCrLf>::at(from + seamAt) != seam) return false;
  if constexpr (kLength == Length::short16) {
    if (masks::anyControlOrUnlikeShort(from, blocks.checks[0], blocks.ranges[0], blocks.past)) {
      return false;
    }
  } else if (masks::anyControlOrUnlike<kChecks, kLength == Length::long32>(
                 from, from + windows.middle, from + windows.last, blocks.checks[0],
                 blocks.checks[1], blocks.ranges)) {
    return false;
  }
  masks::mapBytes(from + blocks.in[0], to + blocks.out[0], blocks.maps[0]);
  if constexpr (kBlockCount > 1)
    masks::mapBytes(from + blocks.in[1], to + blocks.out[1], blocks.maps[1]);
  if constexpr (kBlockCount > 2)
    masks::mapBytes(from + blocks.in[2], to + blocks.out[2], blocks.maps[2]);
  if constexpr (kBlockCount > 3)
    masks::mapBytes(from + blocks.in[3], to + blocks.out[3], blocks.maps[3]);
  return true;
}

// The run loop for lines of `content` bytes before their line end.
template <std::size_t kBlockCount, bool kCrLf, int kChecks, Length kLength>
REELWRIGHT_SHUFFLE_TARGET const char* convertLines(const char* line, const char* end,
                                                   std::size_t content, const Blocks& shape,
                                                   fm2::Fm2Writer& output) {
  const std::uint32_t seam = Seam<kCrLf>::of(line, content);
  const std::size_t seamAt = content - 1;
  const Windows windows(content);
  const std::size_t lineBytes = content + Seam<kCrLf>::kEndBytes;
  Blocks blocks = shape;
  if constexpr (kLength == Length::short16) {
    for (std::size_t lane = 0; lane < kMapBlock; ++lane)
      blocks.past[lane] = lane < content ? 0 : 0xFF;
  }
  const std::size_t outBytes = blocks.outBytes;
  const std::size_t atOnce =
      std::min(kLinesAtOnce * blocks.roomPerLine, fm2::kMostRoom) / blocks.roomPerLine;
  if (atOnce == 0) return line;
  const auto convert = [&](const char* from, char* to) REELWRIGHT_SHUFFLE_TARGET {
    return convertRunLine<kBlockCount, kCrLf, kChecks, kLength>(from, to, seam, seamAt, windows,
                                                                blocks);
  };
  for (;;) {
    const std::size_t lines = std::min(atOnce, static_cast<std::size_t>(end - line) / lineBytes);
    if (lines == 0) return line;
    char* const start = output.room(lines * blocks.roomPerLine);
    char* out = start;
    const auto leave = [&](const char* left, char* to) {
      output.commit(static_cast<std::size_t>(to - start));
      return left;
    };
    // Two lines a turn, which halves the loop's own instructions.
    for (std::size_t pairs = lines / 2; pairs != 0; --pairs) {
      if (!convert(line, out)) [[unlikely]] {
        return leave(line, out);
      }
      if (!convert(line + lineBytes, out + outBytes)) [[unlikely]] {
        return leave(line + lineBytes, out + outBytes);
      }
      line += 2 * lineBytes;
      out += 2 * outBytes;
    }
    if (lines % 2 != 0) {
      if (!convert(line, out)) return leave(line, out);
      line += lineBytes;
      out += outBytes;
    }
    output.commit(static_cast<std::size_t>(out - start));
  }
}

template <bool kCrLf, int kChecks, Length kLength>
const char* convertLinesOf(const char* line, const char* end, std::size_t content,
                           const Blocks& blocks, fm2::Fm2Writer& output) {
  switch (blocks.count) {
    case 1:
      return convertLines<1, kCrLf, kChecks, kLength>(line, end, content, blocks, output);
    case 2:
      return convertLines<2, kCrLf, kChecks, kLength>(line, end, content, blocks, output);
    case 3:
      return convertLines<3, kCrLf, kChecks, kLength>(line, end, content, blocks, output);
    default:
      return convertLines<4, kCrLf, kChecks, kLength>(line, end, content, blocks, output);
  }
}

// A line of 32 bytes or more is read in three windows, one of 16 or more in two, a shorter one
// in one; a shape with bytes fixed in place checks them in the first window, and in a long line
// in the second.
template <bool kCrLf>
const char* convertLinesOf(const char* line, const char* end, std::size_t content,
                           const Blocks& blocks, fm2::Fm2Writer& output) {
  if (content < kMapBlock) {
    return convertLinesOf<kCrLf, 1, Length::short16>(line, end, content, blocks, output);
  }
  const bool longLine = content >= 2 * kMapBlock;
  if (!blocks.checked) {
    return longLine ? convertLinesOf<kCrLf, 0, Length::long32>(line, end, content, blocks, output)
                    : convertLinesOf<kCrLf, 0, Length::long16>(line, end, content, blocks, output);
  }
  return longLine ? convertLinesOf<kCrLf, 2, Length::long32>(line, end, content, blocks, output)
                  : convertLinesOf<kCrLf, 1, Length::long16>(line, end, content, blocks, output);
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

// Puts each fixed byte in the check of a window that reads it; false when one lies elsewhere
// than the line's last byte, which the seam compares.
bool placeChecks(const std::vector<FixedByte>& fixed, std::size_t content, Blocks& blocks) {
  const bool longLine = content >= 2 * kMapBlock;
  for (const FixedByte& byte : fixed) {
    std::size_t window = 0, at = byte.position;
    if (byte.position >= kMapBlock) {
      window = 1;
      at = byte.position - kMapBlock;
    }
    if (byte.position == content - 1) continue;
    if (byte.position >= content || (window == 1 && (!longLine || at >= kMapBlock))) return false;
    blocks.checks[window].expected[at] = static_cast<std::uint8_t>(byte.byte);
    blocks.checks[window].ignored[at] = 0;
  }
  blocks.checked = !fixed.empty();
  return true;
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
  // Nothing checked until a fixed byte is placed: a short line's test always reads a check.
  for (masks::ByteCheck& check : blocks.checks) check.ignored.fill(0xFF);
  // Each window's lanes of a button, where lines of one length are run; any printable byte in
  // every lane where they may have any length.
  std::uint64_t buttons = 0;
  for (const RunLane& lane : lanes) {
    if (lane.source < 64) buttons |= std::uint64_t{1} << lane.source;
  }
  const Windows windows(content);
  const std::size_t starts[] = {0, windows.middle, windows.last};
  for (std::size_t window = 0; window < blocks.ranges.size(); ++window) {
    blocks.ranges[window] = masks::rangeOf(
        content == 0 ? 0 : static_cast<unsigned>((buttons >> starts[window]) & 0xFFFF));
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
  if (!fixed.empty() && (content < kShortestRunLine || content > kLongestRunLine ||
                         !placeChecks(fixed, content, blocks))) {
    return std::nullopt;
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
