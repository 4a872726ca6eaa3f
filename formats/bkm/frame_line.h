// Converting one BKM frame line (reset command and gamepads) into an FM2 frame line.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fm2/fm2_writer.h"
#include "formats/bizhawk/field_masks.h"
#include "formats/bizhawk/frame_runs.h"

namespace reelwright::bkm {

// Gamepads on a frame line of a standard movie, and of a four-score movie.
inline constexpr int kStandardGamepads = 2;
inline constexpr int kFourScoreGamepads = static_cast<int>(fm2::kMostGamepads);

namespace detail {

inline constexpr std::size_t kButtons = 8;
inline constexpr std::size_t kFirstField = 3;
inline constexpr std::size_t kFieldStride = kButtons + 1;  // eight buttons and a "|"

// For each FM2 button position (Right, Left, Down, Up, Start, Select, B, A), where that
// button sits in a BKM gamepad field (Up, Down, Left, Right, Select, Start, B, A).
inline constexpr std::array<std::size_t, kButtons> kBkmOffsets = {3, 2, 1, 0, 5, 4, 6, 7};

// FM2's buttons for every set of pressed BKM buttons: bit i of the index is BKM button i, bit k
// of the value FM2 button k.
constexpr std::array<std::uint8_t, 256> makeFm2Buttons() {
  std::array<std::uint8_t, 256> buttons{};
  for (std::size_t pressed = 0; pressed < 256; ++pressed) {
    for (std::size_t k = 0; k < kButtons; ++k) {
      buttons[pressed] =
          static_cast<std::uint8_t>(buttons[pressed] | (((pressed >> kBkmOffsets[k]) & 1) << k));
    }
  }
  return buttons;
}
inline constexpr std::array<std::uint8_t, 256> kFm2Buttons = makeFm2Buttons();

}  // namespace detail

// Bytes of a frame line that its conversion reads: the four gamepads of a four-score movie.
inline constexpr std::size_t kLongestFrameLine =
    detail::kFirstField + kFourScoreGamepads * detail::kFieldStride - 1;

// Writes the FM2 frame line of `line` (at least 2 characters, the first "|"): a soft reset for
// a lower-case "r" command and no command otherwise, then up to `gamepadCount` gamepads,
// gamepad n read from positions 3 + 9(n-1) to 10 + 9(n-1). Conversion stops at the first
// gamepad whose eight buttons do not fit in the line. A "." is a released button and any other
// character a pressed one. Characters beyond the converted gamepads are ignored.
//
// Frame lines are nearly every line of a movie, so this runs inline in the reading loop: a
// gamepad costs one compare of its eight bytes and two table lookups.
inline void convertFrameLine(std::string_view line, int gamepadCount, fm2::Fm2Writer& output) {
  using namespace detail;
  fm2::FrameLine frame = output.beginFrameLine(line[1] == 'r' ? 1 : 0);
  const int gamepads = std::min(gamepadCount, kFourScoreGamepads);
  std::size_t field = kFirstField;
  for (int gamepad = 0; gamepad < gamepads && field + kButtons <= line.size();
       ++gamepad, field += kFieldStride) {
    frame.addGamepad(kFm2Buttons[bizhawk::masks::pressedButtons(line.data() + field)]);
  }
  output.endFrameLine(frame);
}

// Lines of a run that convertFrameRun takes: their bytes before the line end.
using bizhawk::kLongestRunLine;
using bizhawk::kShortestRunLine;

// Converts the frame lines from `begin` as convertFrameLine does, a line at a time in a few
// vector instructions, for as long as each is like the first: "|" first, as many bytes before
// its line end (an LF, or a CR and an LF) and none of them a control character, and the line
// end within `end`. Lines of other lengths than kShortestRunLine to kLongestRunLine are left
// alone, and so is everything where the processor can't shuffle bytes. Returns where the first
// line it did not convert begins: `begin` when it converted none. The kReadMargin bytes after
// `end` are read.
const char* convertFrameRun(const char* begin, const char* end, int gamepadCount,
                            fm2::Fm2Writer& output);

}  // namespace reelwright::bkm
