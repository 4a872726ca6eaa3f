#include "formats/bkm/frame_line.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "io/block_shape.h"

namespace reelwright::bkm {
namespace {

using bizhawk::masks::ByteMap;
using bizhawk::masks::kMapBlock;

// A frame line is converted 16 bytes at a time, each block of the FM2 line from one block of the
// BKM line: FM2 bytes 0 to 15 from BKM bytes 0 to 15, 16 to 31 from 16 to 31, and 30 to 45 from
// 23 to 38, written last over the end of the one before. The buttons that FM2's order moves (Up
// to Right reversed, Select and Start swapped) stay within these blocks.
struct Block {
  std::size_t in;
  std::size_t out;
};
inline constexpr std::array<Block, 3> kBlocks = {{{0, 0}, {16, 16}, {23, 30}}};
// Room in the output for each line: the end of the last block.
inline constexpr std::size_t kOutputPerLine = kBlocks[2].out + kMapBlock;
// Output asked for at once: a few dozen lines between the checks of the room left.
inline constexpr std::size_t kOutputAtOnce = 64 * kOutputPerLine;

inline constexpr std::size_t kCommand = 1;
inline constexpr char kReset = 'r';

struct FrameMap {
  std::array<ByteMap, kBlocks.size()> blocks{};
  std::size_t blockCount = 0;  // blocks the FM2 line needs
  std::size_t outBytes = 0;    // bytes of the FM2 line
};

constexpr ByteMap makeBlockMap(std::size_t gamepads, std::size_t block, std::size_t blockCount) {
  ByteMap map;
  const auto [in, out] = kBlocks[block];
  // Bytes past the line, and those the next block writes over, are left out.
  const std::size_t written =
      block + 1 < blockCount ? kBlocks[block + 1].out : fm2::frameLineBytes(gamepads);
  for (std::size_t lane = 0; lane < kMapBlock; ++lane) {
    map.from[lane] = ByteMap::kNoByte;
    const std::size_t position = out + lane;
    if (position >= written) continue;
    const fm2::LineByte byte = fm2::frameLineByte(position, gamepads);
    std::size_t source = 0;
    switch (byte.kind) {
      case fm2::LineByte::Kind::fixed:
        map.base[lane] = static_cast<std::uint8_t>(byte.text);
        continue;
      case fm2::LineByte::Kind::command:
        source = kCommand;
        map.match[lane] = kReset;
        map.base[lane] = '1';        // a soft reset
        map.flip[lane] = '1' ^ '0';  // no command
        break;
      case fm2::LineByte::Kind::button:
        source = detail::kFirstField + byte.gamepad * detail::kFieldStride +
                 detail::kBkmOffsets[byte.button];
        map.match[lane] = '.';
        map.base[lane] = '.';
        map.flip[lane] = static_cast<std::uint8_t>(byte.text ^ '.');
        break;
    }
    if (source < in || source >= in + kMapBlock) {
      throw std::logic_error("an FM2 byte whose BKM byte is in another block");
    }
    map.from[lane] = static_cast<std::uint8_t>(source - in);
  }
  return map;
}

constexpr FrameMap makeFrameMap(std::size_t gamepads) {
  FrameMap map;
  map.outBytes = fm2::frameLineBytes(gamepads);
  map.blockCount = map.outBytes <= kBlocks[1].out               ? 1
                   : map.outBytes <= kBlocks[1].out + kMapBlock ? 2
                                                                : 3;
  for (std::size_t block = 0; block < map.blockCount; ++block) {
    map.blocks[block] = makeBlockMap(gamepads, block, map.blockCount);
  }
  return map;
}

inline constexpr std::array<FrameMap, kFourScoreGamepads + 1> kFrameMaps = {
    makeFrameMap(0), makeFrameMap(1), makeFrameMap(2), makeFrameMap(3), makeFrameMap(4)};

// The bytes where one line of a run meets the next, compared at once: the line end and the "|"
// that begins the next line, and before a CR LF the line's own last byte, to make four.
template <bool kCrLf>
struct Seam {
  using Word = std::conditional_t<kCrLf, std::uint32_t, std::uint16_t>;
  static constexpr std::size_t kLineBytesIn = kCrLf ? 1 : 0;

  static Word at(const char* bytes) {
    Word word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
  }
  // The seam of a run whose first line is `line`, of `content` bytes before its line end.
  static Word of(const char* line, std::size_t content) {
    const std::array<char, 4> crLf = {line[content - 1], '\r', '\n', '|'};
    const std::array<char, 4> lf = {'\n', '|'};
    return at(kCrLf ? crLf.data() : lf.data());
  }
};

// Converts the line of a run at `from` into `to`, or returns false when it is not like the
// first: its bytes at `seamAt` are not `seam`, or one of its three blocks of 16 from 0, `middle`
// and `last` holds a control character.
template <std::size_t kBlockCount, bool kCrLf>
REELWRIGHT_SHUFFLE_TARGET inline bool convertRunLine(
    const char* from, char* to, typename Seam<kCrLf>::Word seam, std::size_t seamAt,
    std::size_t middle, std::size_t last, const std::array<ByteMap, kBlocks.size()>& maps) {
  if (Seam<kCrLf>::at(from + seamAt) != seam ||
      bizhawk::masks::anyControl(from, from + middle, from + last)) {
    return false;
  }
  bizhawk::masks::mapBytes(from + kBlocks[0].in, to + kBlocks[0].out, maps[0]);
  if constexpr (kBlockCount > 1) {
    bizhawk::masks::mapBytes(from + kBlocks[1].in, to + kBlocks[1].out, maps[1]);
  }
  if constexpr (kBlockCount > 2) {
    bizhawk::masks::mapBytes(from + kBlocks[2].in, to + kBlocks[2].out, maps[2]);
  }
  return true;
}

// The run loop for lines of `content` bytes before their line end, converted by `map` in
// kBlockCount blocks. Each line is checked for control characters in three blocks of 16 that
// cover it: bytes 0 to 15, the last 16, and the 16 from 16 on when the line is that long.
template <std::size_t kBlockCount, bool kCrLf, bool kLong>
REELWRIGHT_SHUFFLE_TARGET const char* convertLines(const char* line, const char* end,
                                                   std::size_t content, const FrameMap& frameMap,
                                                   fm2::Fm2Writer& output) {
  using RunSeam = Seam<kCrLf>;
  const typename RunSeam::Word seam = RunSeam::of(line, content);
  const std::size_t seamAt = content - RunSeam::kLineBytesIn;
  const std::size_t last = content - kMapBlock;
  const std::size_t middle = kLong ? kMapBlock : last;
  const std::size_t lineBytes = content + (kCrLf ? 2 : 1);
  const std::size_t outBytes = frameMap.outBytes;
  const std::array<ByteMap, kBlocks.size()> maps = frameMap.blocks;
  const std::size_t atOnce = std::min(kOutputAtOnce, output.blockBytes()) / kOutputPerLine;
  if (atOnce == 0) return line;
  for (;;) {
    const std::size_t lines = std::min(atOnce, static_cast<std::size_t>(end - line) / lineBytes);
    if (lines == 0) return line;
    const auto convert = [&](const char* from, char* to) REELWRIGHT_SHUFFLE_TARGET {
      return convertRunLine<kBlockCount, kCrLf>(from, to, seam, seamAt, middle, last, maps);
    };
    char* const start = output.room(lines * kOutputPerLine);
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

template <bool kCrLf, bool kLong>
const char* convertLinesOf(const char* line, const char* end, std::size_t content,
                           const FrameMap& map, fm2::Fm2Writer& output) {
  switch (map.blockCount) {
    case 1:
      return convertLines<1, kCrLf, kLong>(line, end, content, map, output);
    case 2:
      return convertLines<2, kCrLf, kLong>(line, end, content, map, output);
    default:
      return convertLines<3, kCrLf, kLong>(line, end, content, map, output);
  }
}

template <bool kCrLf>
const char* convertLinesOf(const char* line, const char* end, std::size_t content,
                           const FrameMap& map, fm2::Fm2Writer& output) {
  return content >= 2 * kMapBlock ? convertLinesOf<kCrLf, true>(line, end, content, map, output)
                                  : convertLinesOf<kCrLf, false>(line, end, content, map, output);
}

}  // namespace

const char* convertFrameRun(const char* begin, const char* end, int gamepadCount,
                            fm2::Fm2Writer& output) {
  if (!bizhawk::masks::canMapBytes()) return begin;
  // The first line's length sets the run's.
  const auto available = static_cast<std::size_t>(end - begin);
  const void* const lineFeed = std::memchr(begin, '\n', std::min(available, kLongestRunLine + 2));
  if (lineFeed == nullptr) return begin;
  const auto length = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - begin);
  const bool crLf = length > 0 && begin[length - 1] == '\r';
  const std::size_t content = length - (crLf ? 1 : 0);
  if (content < kShortestRunLine || content > kLongestRunLine || begin[0] != '|') return begin;
  std::size_t gamepads = static_cast<std::size_t>(std::clamp(gamepadCount, 0, kFourScoreGamepads));
  while (gamepads > 0 && detail::kFirstField + gamepads * detail::kFieldStride - 1 > content) {
    --gamepads;
  }
  const FrameMap& map = kFrameMaps[gamepads];
  return crLf ? convertLinesOf<true>(begin, end, content, map, output)
              : convertLinesOf<false>(begin, end, content, map, output);
}

}  // namespace reelwright::bkm
