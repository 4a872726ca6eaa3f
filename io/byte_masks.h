// Bit masks of which bytes in a block of a movie are of a kind: line feeds, blanks, pressed
// buttons. Each has a plain form, always compiled, and a form with 16-byte vector instructions
// (SSE2, which every x86-64 processor has), which the translation uses unless the build defines
// REELWRIGHT_NO_VECTOR. Everything processor-specific in the translation is in this file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/text_helpers.h"

#if !defined(REELWRIGHT_NO_VECTOR) && (defined(__SSE2__) || defined(_M_X64))
#define REELWRIGHT_VECTOR 1
#include <emmintrin.h>
#else
#define REELWRIGHT_VECTOR 0
#endif

namespace reelwright::io::masks {

// The blocks each mask covers.
inline constexpr std::size_t kLineFeedBlock = 64;
inline constexpr std::size_t kBlankBlock = 16;
inline constexpr std::size_t kButtonBlock = 8;

// Bit i set when byte i of the 64 at `bytes` is LF.
inline std::uint64_t lineFeedsScalar(const char* bytes) {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < kLineFeedBlock; ++i) mask |= std::uint64_t{bytes[i] == '\n'} << i;
  return mask;
}

// Bit i set when byte i of the 16 at `bytes` is a blank: space, tab, LF or CR.
inline unsigned blanksScalar(const char* bytes) {
  unsigned mask = 0;
  for (std::size_t i = 0; i < kBlankBlock; ++i) mask |= unsigned{text::isBlank(bytes[i])} << i;
  return mask;
}

// Bit i set when byte i of the 8 at `bytes`, a BKM gamepad field, is a pressed button: any byte
// but ".".
inline unsigned pressedButtonsScalar(const char* bytes) {
  unsigned mask = 0;
  for (std::size_t i = 0; i < kButtonBlock; ++i) mask |= unsigned{bytes[i] != '.'} << i;
  return mask;
}

// Bit i set when byte i of the 8 at `bytes` is a "|".
inline unsigned barsScalar(const char* bytes) {
  unsigned mask = 0;
  for (std::size_t i = 0; i < kButtonBlock; ++i) mask |= unsigned{bytes[i] == '|'} << i;
  return mask;
}

#if REELWRIGHT_VECTOR
inline unsigned equalBytes(__m128i bytes, char c) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}

inline __m128i load16(const char* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

inline std::uint64_t lineFeedsVector(const char* bytes) {
  std::uint64_t mask = 0;
  for (int part = 0; part < 4; ++part) {
    mask |= std::uint64_t{equalBytes(load16(bytes + 16 * part), '\n')} << (16 * part);
  }
  return mask;
}

inline unsigned blanksVector(const char* bytes) {
  const __m128i block = load16(bytes);
  return equalBytes(block, ' ') | equalBytes(block, '\t') | equalBytes(block, '\n') |
         equalBytes(block, '\r');
}

inline unsigned pressedButtonsVector(const char* bytes) {
  const __m128i field = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
  return ~equalBytes(field, '.') & 0xFF;
}

inline unsigned barsVector(const char* bytes) {
  const __m128i field = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
  return equalBytes(field, '|') & 0xFF;
}
#endif

// The forms the translation uses.
#if REELWRIGHT_VECTOR
inline std::uint64_t lineFeeds(const char* bytes) { return lineFeedsVector(bytes); }
inline unsigned blanks(const char* bytes) { return blanksVector(bytes); }
inline unsigned pressedButtons(const char* bytes) { return pressedButtonsVector(bytes); }
inline unsigned bars(const char* bytes) { return barsVector(bytes); }
#else
inline std::uint64_t lineFeeds(const char* bytes) { return lineFeedsScalar(bytes); }
inline unsigned blanks(const char* bytes) { return blanksScalar(bytes); }
inline unsigned pressedButtons(const char* bytes) { return pressedButtonsScalar(bytes); }
inline unsigned bars(const char* bytes) { return barsScalar(bytes); }
#endif

}  // namespace reelwright::io::masks
