// Conversion of one BKM frame line (reset command and gamepads) into an FM2 frame line.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "translate/output.h"

namespace reelwright::translate {

// Gamepads on a frame line of a standard movie, and of a four-score movie.
inline constexpr int kStandardGamepads = 2;
inline constexpr int kFourScoreGamepads = 4;

// Writes the FM2 frame line for `line` (at least 2 characters, the first "|") without a
// line end: "|1|" for a lower-case "r" command and "|0|" otherwise, then up to
// `gamepadCount` gamepad fields in FM2's order RLDUTSBA, each followed by "|", then one
// closing "|". Gamepad n is read from positions 3 + 9(n-1) to 10 + 9(n-1); conversion stops
// at the first gamepad whose eight buttons do not fit in the line. A "." is a released
// button and any other character a pressed one. Characters beyond the converted gamepads
// are ignored.
inline void convertFrameLine(std::string_view line, std::ostream& output,
                             int gamepadCount = kStandardGamepads);

// The general case of convertFrameLine: any gamepad count and any line length.
void convertAnyFrameLine(std::string_view line, std::ostream& output, int gamepadCount);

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

// "|", the FM2 command field and "|" for no command and for a reset, with one byte more so
// that each is copied as one 4-byte piece.
inline constexpr std::array<std::array<char, 4>, 2> kCommandFields = {
    {{'|', '0', '|', '|'}, {'|', '1', '|', '|'}}};

// Which of the eight buttons of the BKM field at `field` are pressed (any byte but "."), as
// bit i for byte i. Computed on the whole field as one word, so no branch depends on the
// buttons: a byte that is not "." stays non-zero after the xor, which sets its high bit in
// the sum or the or; the multiplication gathers the eight high bits into the top byte.
inline std::size_t pressedButtons(const char* field) {
  constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
  constexpr std::uint64_t kLow7Bits = 0x7F * kEveryByte;
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, field, sizeof word);
  } else {
    for (std::size_t i = 0; i < kButtons; ++i) {
      word |= std::uint64_t{static_cast<unsigned char>(field[i])} << (8 * i);
    }
  }
  const std::uint64_t differs = word ^ ('.' * kEveryByte);
  const std::uint64_t nonZeroHigh = (((differs & kLow7Bits) + kLow7Bits) | differs) & ~kLow7Bits;
  return static_cast<std::size_t>(((nonZeroHigh >> 7) * 0x0102040810204080ULL) >> 56);
}

// The pressed buttons of the two gamepad fields at `first` and `second`, each as
// pressedButtons gives them; with SSE2 both fields are compared with "." in one instruction.
inline void pressedButtonsOfTwo(const char* first, const char* second, std::size_t& pressedFirst,
                                std::size_t& pressedSecond) {
#if defined(__SSE2__) || defined(_M_X64)
  const __m128i fields =
      _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first)),
                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(second)));
  const auto released =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(fields, _mm_set1_epi8('.'))));
  pressedFirst = ~released & 0xFF;
  pressedSecond = (~released >> 8) & 0xFF;
#else
  pressedFirst = pressedButtons(first);
  pressedSecond = pressedButtons(second);
#endif
}

}  // namespace detail

// Frame lines are nearly every line of a movie. The usual one, two gamepads that are both on
// the line, is built straight in the output buffer here, inline in the reading loop;
// everything else takes the general way.
inline void convertFrameLine(std::string_view line, std::ostream& output, int gamepadCount) {
  using namespace detail;
  constexpr std::size_t kSecondField = kFirstField + kFieldStride;
  constexpr std::size_t kStandardSize = kSecondField + kFieldStride + 1;
  if (gamepadCount == kStandardGamepads && line.size() >= kSecondField + kButtons) {
    // Three overlapping copies: "|", the command and "|" (with one byte more), then each
    // gamepad's 16-byte table row, whose "|" padding gives the separators. The second row
    // overwrites the first row's padding; the second row's own padding lies past the line,
    // in room that was checked but is not committed, and whatever is written next replaces
    // it.
    std::streambuf& buffer = *output.rdbuf();
    if (hasRoom(buffer, kSecondField + kFieldRow)) {
      char* const converted = nextOutput(buffer);
      std::size_t first = 0;
      std::size_t second = 0;
      pressedButtonsOfTwo(line.data() + kFirstField, line.data() + kSecondField, first, second);
      std::memcpy(converted, kCommandFields[line[1] == 'r'].data(), kCommandFields[0].size());
      std::memcpy(converted + kFirstField, kFm2Fields[first].data(), kFieldRow);
      std::memcpy(converted + kSecondField, kFm2Fields[second].data(), kFieldRow);
      advanceOutput(buffer, kStandardSize);
      return;
    }
  }
  convertAnyFrameLine(line, output, gamepadCount);
}

}  // namespace reelwright::translate
