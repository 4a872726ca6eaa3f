/*
 * Converts the reset command and the leading complete gamepad fields of one line, adding no line
 * end.
 */
#include "translate/frame_line.h"

#include <array>

namespace reelwright::translate {

// Built in a local buffer and written with one call.
void convertAnyFrameLine(std::string_view line, std::ostream& output, int gamepadCount) {
  using namespace detail;
  // Four gamepads take 3 + 4 * 9 + 1 = 40 bytes.
  constexpr std::size_t kLongestFrameLine = kFirstField + kFourScoreGamepads * kFieldStride + 1;
  std::array<char, kLongestFrameLine> converted;
  converted[0] = '|';
  converted[1] = line[1] == 'r' ? '1' : '0';
  converted[2] = '|';
  std::size_t size = kFirstField;
  for (int gamepad = 0; gamepad < gamepadCount && gamepad < kFourScoreGamepads; ++gamepad) {
    // `size` is the position in both lines, whose fields align: the second gamepad needs 12 + 8 =
    // 20 characters, so a 19-character line stops after one.
    if (line.size() < size + kButtons) break;
    std::memcpy(&converted[size], kFm2Fields[pressedButtons(line.data() + size)].data(), kButtons);
    converted[size + kButtons] = '|';
    size += kFieldStride;
  }
  converted[size++] = '|';
  writeText(output, std::string_view(converted.data(), size));
}

}  // namespace reelwright::translate
