#include "translate/frame_line.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "translate/output.h"

namespace reelwright::translate {
namespace {

constexpr std::size_t kButtons = 8;
constexpr std::size_t kFirstField = 3;
constexpr std::size_t kFieldStride = kButtons + 1;  // eight buttons and a "|"

// "|c|", four fields of eight buttons and "|", and the closing "|".
constexpr std::size_t kLongestFrameLine = kFirstField + kFourScoreGamepads * kFieldStride + 1;

// For each FM2 button position (Right, Left, Down, Up, Start, Select, B, A), where that
// button sits in a BKM gamepad field (Up, Down, Left, Right, Select, Start, B, A).
constexpr std::array<std::size_t, kButtons> kBkmOffsets = {3, 2, 1, 0, 5, 4, 6, 7};
constexpr std::array<char, kButtons> kFm2Letters = {'R', 'L', 'D', 'U', 'T', 'S', 'B', 'A'};

// The FM2 field for every set of pressed buttons: bit i of the index is BKM button i.
constexpr std::array<std::array<char, kButtons>, 256> makeFm2Fields() {
  std::array<std::array<char, kButtons>, 256> fields{};
  for (std::size_t pressed = 0; pressed < 256; ++pressed) {
    for (std::size_t k = 0; k < kButtons; ++k) {
      fields[pressed][k] = (pressed >> kBkmOffsets[k]) & 1 ? kFm2Letters[k] : '.';
    }
  }
  return fields;
}
constexpr std::array<std::array<char, kButtons>, 256> kFm2Fields = makeFm2Fields();

// Eight bytes as one word, the first byte lowest, on any byte order.
std::uint64_t loadField(const char* bytes) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, bytes, sizeof word);
  } else {
    for (std::size_t i = 0; i < kButtons; ++i) {
      word |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    }
  }
  return word;
}

constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr std::uint64_t kLow7Bits = 0x7F * kEveryByte;
constexpr std::uint64_t kReleased = '.' * kEveryByte;

// Which of the eight buttons of a BKM field are pressed (any byte but "."), as bit i for
// byte i, computed on the whole word at once so no branch depends on the buttons: a byte that
// is not "." stays non-zero after the xor, which sets its high bit in the sum or the or; the
// multiplication then gathers the eight high bits into the top byte.
std::size_t pressedButtons(const char* field) {
  const std::uint64_t differs = loadField(field) ^ kReleased;
  const std::uint64_t nonZeroHigh = (((differs & kLow7Bits) + kLow7Bits) | differs) & ~kLow7Bits;
  return static_cast<std::size_t>(((nonZeroHigh >> 7) * 0x0102040810204080ULL) >> 56);
}

// Any frame line: up to `gamepadCount` gamepads, each only when its eight buttons are on the
// line, built in a local buffer and written with one call.
void convertAnyFrameLine(std::string_view line, std::ostream& output, int gamepadCount) {
  std::array<char, kLongestFrameLine> converted;
  converted[0] = '|';
  converted[1] = line[1] == 'r' ? '1' : '0';
  converted[2] = '|';
  std::size_t size = kFirstField;
  for (int gamepad = 0; gamepad < gamepadCount && gamepad < kFourScoreGamepads; ++gamepad) {
    if (line.size() < size + kButtons) break;
    std::memcpy(&converted[size], kFm2Fields[pressedButtons(line.data() + size)].data(), kButtons);
    converted[size + kButtons] = '|';
    size += kFieldStride;
  }
  converted[size++] = '|';
  writeText(output, std::string_view(converted.data(), size));
}

}  // namespace

// Frame lines are nearly every line of a movie. The usual one, two gamepads that are both on
// the line, is built straight in the output buffer; everything else takes the general way.
void convertFrameLine(std::string_view line, std::ostream& output, int gamepadCount) {
  constexpr std::size_t kSecondField = kFirstField + kFieldStride;
  constexpr std::size_t kStandardSize = kSecondField + kFieldStride + 1;
  if (gamepadCount == kStandardGamepads && line.size() >= kSecondField + kButtons) {
    if (char* const converted = reserveOutput(output, kStandardSize)) {
      converted[0] = '|';
      converted[1] = line[1] == 'r' ? '1' : '0';
      converted[2] = '|';
      std::memcpy(converted + kFirstField,
                  kFm2Fields[pressedButtons(line.data() + kFirstField)].data(), kButtons);
      converted[kSecondField - 1] = '|';
      std::memcpy(converted + kSecondField,
                  kFm2Fields[pressedButtons(line.data() + kSecondField)].data(), kButtons);
      converted[kStandardSize - 2] = '|';
      converted[kStandardSize - 1] = '|';
      advanceOutput(output, kStandardSize);
      return;
    }
  }
  convertAnyFrameLine(line, output, gamepadCount);
}

}  // namespace reelwright::translate
