#include "translate/frame_line.h"

#include <array>
#include <cstddef>

#include "translate/output.h"

namespace reelwright::translate {
namespace {

constexpr std::size_t kButtons = 8;
constexpr std::size_t kFirstField = 3;
constexpr std::size_t kFieldStride = kButtons + 1;  // eight buttons and a "|"

// For each FM2 button position (Right, Left, Down, Up, Start, Select, B, A), where that
// button sits in a BKM gamepad field (Up, Down, Left, Right, Select, Start, B, A).
constexpr std::array<std::size_t, kButtons> kBkmOffsets = {3, 2, 1, 0, 5, 4, 6, 7};
constexpr std::array<char, kButtons> kFm2Letters = {'R', 'L', 'D', 'U', 'T', 'S', 'B', 'A'};

// "|c|", four fields of eight buttons and "|", and the closing "|".
constexpr std::size_t kLongestFrameLine = kFirstField + kFourScoreGamepads * kFieldStride + 1;

}  // namespace

// The line is assembled in a local buffer and written with one call: frame lines are
// nearly every line of a movie, so no stream call per character.
void convertFrameLine(std::string_view line, std::ostream& output, int gamepadCount) {
  std::array<char, kLongestFrameLine> converted;
  std::size_t size = 0;
  converted[size++] = '|';
  converted[size++] = line[1] == 'r' ? '1' : '0';
  converted[size++] = '|';

  std::size_t fieldStart = kFirstField;
  for (int gamepad = 0; gamepad < gamepadCount && gamepad < kFourScoreGamepads; ++gamepad) {
    if (line.size() < fieldStart + kButtons) break;
    const char* field = line.data() + fieldStart;
    for (std::size_t k = 0; k < kButtons; ++k) {
      converted[size + k] = field[kBkmOffsets[k]] == '.' ? '.' : kFm2Letters[k];
    }
    size += kButtons;
    converted[size++] = '|';
    fieldStart += kFieldStride;
  }
  converted[size++] = '|';
  writeText(output, std::string_view(converted.data(), size));
}

}  // namespace reelwright::translate
