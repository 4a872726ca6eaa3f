// Conversion of one BKM frame line (reset command and gamepads) into an FM2 frame line.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "translate/byte_masks.h"

namespace reelwright::translate {

// Gamepads on a frame line of a standard movie, and of a four-score movie.
inline constexpr int kStandardGamepads = 2;
inline constexpr int kFourScoreGamepads = 4;

namespace detail {

inline constexpr std::size_t kButtons = 8;
inline constexpr std::size_t kFirstField = 3;
inline constexpr std::size_t kFieldStride = kButtons + 1;  // eight buttons and a "|"

// For each FM2 button position (Right, Left, Down, Up, Start, Select, B, A), where that
// button sits in a BKM gamepad field (Up, Down, Left, Right, Select, Start, B, A).
inline constexpr std::array<std::size_t, kButtons> kBkmOffsets = {3, 2, 1, 0, 5, 4, 6, 7};
inline constexpr std::array<char, kButtons> kFm2Letters = {'R', 'L', 'D', 'U', 'T', 'S', 'B', 'A'};

// A table row: the FM2 field and the "|" after it, padded with "|" to 16 bytes so that the
// row can be copied as one 16-byte piece.
inline constexpr std::size_t kFieldRow = 16;

// The FM2 field for every set of pressed buttons: bit i of the index is BKM button i.
constexpr std::array<std::array<char, kFieldRow>, 256> makeFm2Fields() {
  std::array<std::array<char, kFieldRow>, 256> fields{};
  for (std::size_t pressed = 0; pressed < 256; ++pressed) {
    for (std::size_t k = 0; k < kButtons; ++k) {
      fields[pressed][k] = (pressed >> kBkmOffsets[k]) & 1 ? kFm2Letters[k] : '.';
    }
    for (std::size_t k = kButtons; k < kFieldRow; ++k) fields[pressed][k] = '|';
  }
  return fields;
}

alignas(kFieldRow) inline constexpr std::array<std::array<char, kFieldRow>, 256> kFm2Fields =
    makeFm2Fields();

// "|", the FM2 command field and "|" for no command and for a reset, and a fourth byte "|",
// so that each is copied as one 4-byte piece and a line without gamepads is already closed.
inline constexpr std::array<std::array<char, 4>, 2> kCommandFields = {
    {{'|', '0', '|', '|'}, {'|', '1', '|', '|'}}};

}  // namespace detail

// Room that convertFrameLine needs at `out`: the longest FM2 frame line, four gamepads, with
// the padding of its last table row.
inline constexpr std::size_t kFrameLineRoom =
    detail::kFirstField + (kFourScoreGamepads - 1) * detail::kFieldStride + detail::kFieldRow;

// Builds the FM2 frame line for `line` (at least 2 characters, the first "|") at `out`, which
// has room for kFrameLineRoom bytes, and returns its length; it has no line end. It is "|1|"
// for a lower-case "r" command and "|0|" otherwise, then up to `gamepadCount` gamepad fields
// in FM2's order RLDUTSBA, each followed by "|", then one closing "|". Gamepad n is read from
// positions 3 + 9(n-1) to 10 + 9(n-1); conversion stops at the first gamepad whose eight
// buttons do not fit in the line. A "." is a released button and any other character a
// pressed one. Characters beyond the converted gamepads are ignored. Bytes of the room past
// the returned length may be written too.
//
// Frame lines are nearly every line of a movie, so this runs inline in the reading loop: each
// gamepad's field is one 16-byte table row, whose "|" padding gives the separator after it and
// the closing "|"; the next row overwrites the rest of the padding.
inline std::size_t convertFrameLine(std::string_view line, char* out, int gamepadCount) {
  using namespace detail;
  std::memcpy(out, kCommandFields[line[1] == 'r'].data(), kCommandFields[0].size());
  const int gamepads = std::min(gamepadCount, kFourScoreGamepads);
  std::size_t field = kFirstField;
  for (int gamepad = 0; gamepad < gamepads && field + kButtons <= line.size();
       ++gamepad, field += kFieldStride) {
    std::memcpy(out + field, kFm2Fields[masks::pressedButtons(line.data() + field)].data(),
                kFieldRow);
  }
  return field + 1;
}

}  // namespace reelwright::translate
