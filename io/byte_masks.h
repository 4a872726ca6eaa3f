// Bit masks of which bytes in a block of a movie are of a kind (line feeds, Ctrl-Z, blanks,
// pressed buttons), and a map of 16 bytes onto 16 that converts a run of frame lines. Each has a
// plain form, always compiled, and a form with 16-byte vector instructions, which the translation
// uses unless the build defines REELWRIGHT_NO_VECTOR: SSE2, which every x86-64 processor has, and
// for the map SSSE3's byte shuffle, only where the processor has it (checked when the program
// runs). Everything processor-specific in the translation is in this file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "text/text_helpers.h"

#if !defined(REELWRIGHT_NO_VECTOR) && (defined(__SSE2__) || defined(_M_X64))
#define REELWRIGHT_VECTOR 1
#include <emmintrin.h>
#include <tmmintrin.h>
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#define REELWRIGHT_SHUFFLE_TARGET
#else
// The functions that shuffle bytes are compiled for SSSE3 and run only once canMapBytes() says
// the processor has it; the rest of the program stays SSE2.
#define REELWRIGHT_SHUFFLE_TARGET __attribute__((target("ssse3")))
#endif
#else
#define REELWRIGHT_VECTOR 0
#define REELWRIGHT_SHUFFLE_TARGET
#endif

namespace reelwright::io::masks {

// The blocks each mask covers.
inline constexpr std::size_t kLineFeedBlock = 64;
inline constexpr std::size_t kBlankBlock = 16;
inline constexpr std::size_t kButtonBlock = 8;

// The plain forms of the hot scans take 8 bytes at a time as a 64-bit word.
namespace words {

inline constexpr std::uint64_t kOnes = 0x0101010101010101;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080;

// The 8 bytes at `bytes`, byte i in bits 8i to 8i + 7 whatever the processor's byte order (one
// load where that order is little-endian).
inline std::uint64_t load(const char* bytes) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    word |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  }
  return word;
}

// The high bit of each byte of `word` that equals `c`, and no other bit.
inline std::uint64_t equalTo(std::uint64_t word, char c) {
  const std::uint64_t differs = word ^ (kOnes * static_cast<unsigned char>(c));
  return ~(((differs & ~kHighBits) + ~kHighBits) | differs) & kHighBits;
}

// Bit i set when byte i of `highBits` has its high bit set.
inline unsigned pack(std::uint64_t highBits) {
  return static_cast<unsigned>(((highBits >> 7) * 0x0102040810204080) >> 56);
}

// Not zero when a byte of `word` is below `n` (at most 80 hex): a subtraction borrows into the
// high bit only of bytes below it, or of bytes above one that is.
inline std::uint64_t anyBelow(std::uint64_t word, unsigned char n) {
  return (word - kOnes * n) & ~word & kHighBits;
}

// Bit i set when byte i of the 64 at `bytes` is one of `c`.
template <class... Chars>
std::uint64_t equalBytes(const char* bytes, Chars... c) {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    const std::uint64_t word = load(bytes + 8 * i);
    mask |= std::uint64_t{pack((equalTo(word, c) | ...))} << (8 * i);
  }
  return mask;
}

}  // namespace words

// Bit i set when byte i of the 64 at `bytes` is LF.
inline std::uint64_t lineFeedsScalar(const char* bytes) { return words::equalBytes(bytes, '\n'); }

// Bit i set when byte i of the 64 at `bytes` is LF or 1A hex (Ctrl-Z).
inline std::uint64_t lineFeedsOrCtrlZScalar(const char* bytes) {
  return words::equalBytes(bytes, '\n', '\x1A');
}

// Bit i set when byte i of the 64 at `bytes` is a CR that byte i + 1 (of 65) does not follow
// with LF: a CR that ends a line alone.
inline std::uint64_t loneCarriageReturnsScalar(const char* bytes) {
  return words::equalBytes(bytes, '\r') & ~words::equalBytes(bytes + 1, '\n');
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

inline constexpr std::size_t kMapBlock = 16;
// Bytes below this are control characters: LF, CR, tab, Ctrl-Z and the rest.
inline constexpr unsigned char kFirstPrintable = 0x20;

// True when one of the 16 bytes at each of `a`, `b` and `c` is a control character. It may
// also be true when the three bytes at one place are all 80 hex or more.
inline bool anyControlScalar(const char* a, const char* b, const char* c) {
  std::uint64_t any = 0;
  for (std::size_t i = 0; i < kMapBlock; i += 8) {
    const std::uint64_t x = words::load(a + i);
    const std::uint64_t y = words::load(b + i);
    const std::uint64_t z = words::load(c + i);
    any |= words::anyBelow(x, kFirstPrintable) | words::anyBelow(y, kFirstPrintable) |
           words::anyBelow(z, kFirstPrintable) | (x & y & z & words::kHighBits);
  }
  return any != 0;
}

// A map of 16 input bytes onto 16 output bytes. Output byte i is input byte from[i] (a zero when
// from[i] is kNoByte), compared with match[i]: base[i] when they are equal, base[i] ^ flip[i]
// when not. A byte copied from the input as it is has no place in it.
struct ByteMap {
  static constexpr std::uint8_t kNoByte = 0x80;
  alignas(kMapBlock) std::array<std::uint8_t, kMapBlock> from{};
  alignas(kMapBlock) std::array<std::uint8_t, kMapBlock> match{};
  alignas(kMapBlock) std::array<std::uint8_t, kMapBlock> base{};
  alignas(kMapBlock) std::array<std::uint8_t, kMapBlock> flip{};
};

// Writes the 16 bytes that `map` makes of the 16 at `in` to `out`.
inline void mapBytesScalar(const char* in, char* out, const ByteMap& map) {
  for (std::size_t i = 0; i < kMapBlock; ++i) {
    const std::uint8_t byte =
        map.from[i] == ByteMap::kNoByte ? 0 : static_cast<std::uint8_t>(in[map.from[i]]);
    out[i] = static_cast<char>(byte == map.match[i] ? map.base[i] : map.base[i] ^ map.flip[i]);
  }
}

#if REELWRIGHT_VECTOR
inline unsigned equalBytes(__m128i bytes, char c) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}

inline __m128i load16(const char* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// Bit i set when byte i of the 64 at `bytes` is one of `c`.
template <class... Chars>
std::uint64_t equalBytes64(const char* bytes, Chars... c) {
  std::uint64_t mask = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i block = load16(bytes + 16 * part);
    mask |= std::uint64_t{(equalBytes(block, c) | ...)} << (16 * part);
  }
  return mask;
}

inline std::uint64_t lineFeedsVector(const char* bytes) { return equalBytes64(bytes, '\n'); }

inline std::uint64_t lineFeedsOrCtrlZVector(const char* bytes) {
  return equalBytes64(bytes, '\n', '\x1A');
}

// Each 16 bytes compared with the 16 after them, one byte on: one test for the whole 64 when
// no CR is alone, as in a log whose lines all end in CR LF.
inline std::uint64_t loneCarriageReturnsVector(const char* bytes) {
  __m128i lone[4];
  for (int part = 0; part < 4; ++part) {
    const __m128i cr = _mm_cmpeq_epi8(load16(bytes + 16 * part), _mm_set1_epi8('\r'));
    const __m128i lf = _mm_cmpeq_epi8(load16(bytes + 16 * part + 1), _mm_set1_epi8('\n'));
    lone[part] = _mm_andnot_si128(lf, cr);
  }
  const __m128i any = _mm_or_si128(_mm_or_si128(lone[0], lone[1]), _mm_or_si128(lone[2], lone[3]));
  if (_mm_movemask_epi8(any) == 0) return 0;
  std::uint64_t mask = 0;
  for (int part = 0; part < 4; ++part) {
    mask |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(lone[part]))} << (16 * part);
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

// The smallest byte of each lane over the three blocks, compared as a signed byte: a byte of
// 80 hex or more counts too, but only when all three in its lane are, which a frame line's
// bytes are not.
inline bool anyControlVector(const char* a, const char* b, const char* c) {
  const __m128i least = _mm_min_epu8(_mm_min_epu8(load16(a), load16(b)), load16(c));
  const __m128i printable = _mm_cmpgt_epi8(least, _mm_set1_epi8(kFirstPrintable - 1));
  return _mm_movemask_epi8(printable) != 0xFFFF;
}

REELWRIGHT_SHUFFLE_TARGET inline void mapBytesVector(const char* in, char* out,
                                                     const ByteMap& map) {
  const auto row = [](const std::array<std::uint8_t, kMapBlock>& bytes) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes.data()));
  };
  const __m128i moved = _mm_shuffle_epi8(load16(in), row(map.from));
  const __m128i same = _mm_cmpeq_epi8(moved, row(map.match));
  const __m128i mapped = _mm_xor_si128(row(map.base), _mm_andnot_si128(same, row(map.flip)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), mapped);
}

// True when the processor has SSSE3, asked once.
inline bool processorShuffles() {
#if defined(_MSC_VER) && !defined(__clang__)
  static const bool shuffles = [] {
    int info[4];
    __cpuid(info, 1);
    return (info[2] & (1 << 9)) != 0;
  }();
#else
  static const bool shuffles = __builtin_cpu_supports("ssse3");
#endif
  return shuffles;
}
#endif

// The forms the translation uses.
#if REELWRIGHT_VECTOR
inline std::uint64_t lineFeeds(const char* bytes) { return lineFeedsVector(bytes); }
inline std::uint64_t lineFeedsOrCtrlZ(const char* bytes) { return lineFeedsOrCtrlZVector(bytes); }
inline std::uint64_t loneCarriageReturns(const char* bytes) {
  return loneCarriageReturnsVector(bytes);
}
inline unsigned blanks(const char* bytes) { return blanksVector(bytes); }
inline unsigned pressedButtons(const char* bytes) { return pressedButtonsVector(bytes); }
inline unsigned bars(const char* bytes) { return barsVector(bytes); }
inline bool anyControl(const char* a, const char* b, const char* c) {
  return anyControlVector(a, b, c);
}
// Whether mapBytes may be called: only where the processor has SSSE3.
inline bool canMapBytes() { return processorShuffles(); }
REELWRIGHT_SHUFFLE_TARGET inline void mapBytes(const char* in, char* out, const ByteMap& map) {
  mapBytesVector(in, out, map);
}
#else
inline std::uint64_t lineFeeds(const char* bytes) { return lineFeedsScalar(bytes); }
inline std::uint64_t lineFeedsOrCtrlZ(const char* bytes) { return lineFeedsOrCtrlZScalar(bytes); }
inline std::uint64_t loneCarriageReturns(const char* bytes) {
  return loneCarriageReturnsScalar(bytes);
}
inline unsigned blanks(const char* bytes) { return blanksScalar(bytes); }
inline unsigned pressedButtons(const char* bytes) { return pressedButtonsScalar(bytes); }
inline unsigned bars(const char* bytes) { return barsScalar(bytes); }
inline bool anyControl(const char* a, const char* b, const char* c) {
  return anyControlScalar(a, b, c);
}
inline bool canMapBytes() { return true; }
inline void mapBytes(const char* in, char* out, const ByteMap& map) {
  mapBytesScalar(in, out, map);
}
#endif

}  // namespace reelwright::io::masks
