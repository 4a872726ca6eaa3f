// Bit masks of the bytes of BizHawk's frame and subtitle lines (blanks, pressed buttons, the
// "|" between groups), and a map of 16 bytes onto 16 that converts a run of frame lines, shared
// by its two movie formats. Each has a plain form and a vector form, as the line reader's masks
// do (io/byte_masks.h chooses): SSE2, and for the map SSSE3's byte shuffle, only where the
// processor has it (checked when the program runs). The test of a run's lines and the map have
// a third form, of 32 bytes (two maps side by side), with AVX2 where the processor has it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "io/byte_masks.h"
#include "text/text_helpers.h"

#if REELWRIGHT_VECTOR
#include <tmmintrin.h>
#if defined(_MSC_VER) && !defined(__clang__)
#define REELWRIGHT_SHUFFLE_TARGET
#elif defined(__EMSCRIPTEN__)
// WebAssembly's SIMD has the shuffle: the module is built with it throughout.
#define REELWRIGHT_SHUFFLE_TARGET
#else
// The functions that shuffle bytes are compiled for SSSE3 and run only once canMapBytes() says
// the processor has it; the rest of the program stays SSE2.
#define REELWRIGHT_SHUFFLE_TARGET __attribute__((target("ssse3")))
#endif
#else
#define REELWRIGHT_SHUFFLE_TARGET
#endif

namespace reelwright::bizhawk::masks {

// The line reader's primitives, which these masks are built of.
#if REELWRIGHT_VECTOR
using io::masks::equalBytes;
using io::masks::load16;
#endif

// The bytes each mask covers.
inline constexpr std::size_t kBlankBlock = 16;
inline constexpr std::size_t kButtonBlock = 8;

// Bit i set when byte i of the 16 at `bytes` is a blank: space, tab, LF or CR.
inline unsigned blanksScalar(const char* bytes) {
  unsigned mask = 0;
  for (std::size_t i = 0; i < kBlankBlock; ++i) mask |= unsigned{text::isBlank(bytes[i])} << i;
  return mask;
}

// Bit i set when byte i of the 8 at `bytes`, a gamepad field of a frame line, is a pressed button:
// any byte but ".".
inline unsigned pressedButtonsScalar(const char* bytes) {
  unsigned mask = 0;
  for (std::size_t i = 0; i < kButtonBlock; ++i) mask |= unsigned{bytes[i] != '.'} << i;
  return mask;
}

// Bit i set when byte i of the 8 at `bytes` is a "|" or 80 hex or more (a byte of a character
// beyond ASCII).
inline unsigned barsOrHighBytesScalar(const char* bytes) {
  unsigned mask = 0;
  for (std::size_t i = 0; i < kButtonBlock; ++i) {
    mask |= unsigned{bytes[i] == '|' || (bytes[i] & 0x80) != 0} << i;
  }
  return mask;
}

inline constexpr std::size_t kMapBlock = 16;
// Bytes below this are control characters: LF, CR, tab, Ctrl-Z and the rest.
inline constexpr unsigned char kFirstPrintable = 0x20;

// The bytes each lane of a window of a line of a run takes (16 bytes, or 32 in the form for
// AVX2). Byte i passes when it plus lift[i], as a signed byte, is above floor[i]. As the sum
// wraps, one compare lets through the bytes of one range: printable ASCII; in the lane of a
// button nothing from "|" (7C hex) on, since BizHawk reads a "|" as a separator, which moves
// every control after it; or one byte alone (a separator, a line end), the one lifted to 7F hex.
// A control character or a byte of 80 hex or more (a byte of a character beyond ASCII, which
// BizHawk reads as one control however many bytes it has) never passes where printable ASCII is
// asked for.
template <std::size_t kLanes>
struct ByteRangeOf {
  alignas(kLanes) std::array<std::uint8_t, kLanes> lift{};
  alignas(kLanes) std::array<std::uint8_t, kLanes> floor{};
};
inline constexpr std::size_t kWideBlock = 32;
using ByteRange = ByteRangeOf<kMapBlock>;
using WideByteRange = ByteRangeOf<kWideBlock>;
inline constexpr std::uint8_t kButtonLift = 0x80 - '|';

// Lane `lane` of `range` lets through printable ASCII, below "|" for a button's.
template <std::size_t kLanes>
void letPrintable(ByteRangeOf<kLanes>& range, std::size_t lane, bool button) {
  range.lift[lane] = button ? kButtonLift : 0;
  range.floor[lane] = static_cast<std::uint8_t>(kFirstPrintable - 1 + range.lift[lane]);
}

// Lane `lane` of `range` lets through `byte` alone.
template <std::size_t kLanes>
void letOnly(ByteRangeOf<kLanes>& range, std::size_t lane, std::uint8_t byte) {
  range.lift[lane] = static_cast<std::uint8_t>(0x7F - byte);
  range.floor[lane] = 0x7E;
}

// Lane `lane` of `range` lets through every byte but 80 hex: past the end of a line shorter
// than its window, where the next line's own test reads them.
template <std::size_t kLanes>
void letAlmostAny(ByteRangeOf<kLanes>& range, std::size_t lane) {
  range.lift[lane] = 0;
  range.floor[lane] = 0x80;
}

// The range of a window whose lanes of a button are the set bits of `buttons`, printable ASCII
// in the others.
template <std::size_t kLanes = kMapBlock>
ByteRangeOf<kLanes> rangeOf(std::uint64_t buttons) {
  ByteRangeOf<kLanes> range;
  for (std::size_t i = 0; i < kLanes; ++i) letPrintable(range, i, ((buttons >> i) & 1U) != 0);
  return range;
}

// True when one of the bytes at `a` is outside `range`.
template <std::size_t kLanes>
bool outOfRangeScalar(const char* a, const ByteRangeOf<kLanes>& range) {
  for (std::size_t i = 0; i < kLanes; ++i) {
    const auto lifted = static_cast<std::int8_t>(static_cast<std::uint8_t>(a[i]) + range.lift[i]);
    if (lifted <= static_cast<std::int8_t>(range.floor[i])) return true;
  }
  return false;
}

// True when one of the bytes at `a` (and with kWindows 2 or 3 at `b`, with 3 at `c`) is outside
// its window's range.
template <int kWindows, std::size_t kLanes>
bool anyOutOfRangeScalar(const char* a, const char* b, const char* c,
                         const std::array<ByteRangeOf<kLanes>, 3>& ranges) {
  return outOfRangeScalar(a, ranges[0]) || (kWindows > 1 && outOfRangeScalar(b, ranges[1])) ||
         (kWindows > 2 && outOfRangeScalar(c, ranges[2]));
}

class RangeTallyScalar {
 public:
  template <int kWindows, std::size_t kLanes>
  void add(const char* a, const char* b, const char* c,
           const std::array<ByteRangeOf<kLanes>, 3>& ranges) {
    fine_ = !anyOutOfRangeScalar<kWindows>(a, b, c, ranges) && fine_;
  }
  bool allFine() const { return fine_; }

 private:
  bool fine_ = true;
};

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
// Output byte `lane` that `map` (a ByteMap, or a ByteMapPair's half) makes of the bytes at `in`.
template <class Map>
char mappedByte(const char* in, const Map& map, std::size_t lane) {
  const std::uint8_t byte =
      map.from[lane] == ByteMap::kNoByte ? 0 : static_cast<std::uint8_t>(in[map.from[lane]]);
  return static_cast<char>(byte == map.match[lane] ? map.base[lane]
                                                   : map.base[lane] ^ map.flip[lane]);
}

inline void mapBytesScalar(const char* in, char* out, const ByteMap& map) {
  for (std::size_t i = 0; i < kMapBlock; ++i) out[i] = mappedByte(in, map, i);
}

// Two maps of 16 bytes side by side, each of its own 16 input bytes: lanes 0 to 15 are `low`'s,
// lanes 16 to 31 `high`'s, each lane's from[i] a place in its own half's input.
struct ByteMapPair {
  alignas(kWideBlock) std::array<std::uint8_t, kWideBlock> from{};
  alignas(kWideBlock) std::array<std::uint8_t, kWideBlock> match{};
  alignas(kWideBlock) std::array<std::uint8_t, kWideBlock> base{};
  alignas(kWideBlock) std::array<std::uint8_t, kWideBlock> flip{};
};

inline ByteMapPair pairOf(const ByteMap& low, const ByteMap& high) {
  ByteMapPair pair;
  for (std::size_t i = 0; i < kMapBlock; ++i) {
    for (const auto& [half, map] : {std::pair{std::size_t{0}, &low}, {kMapBlock, &high}}) {
      pair.from[half + i] = map->from[i];
      pair.match[half + i] = map->match[i];
      pair.base[half + i] = map->base[i];
      pair.flip[half + i] = map->flip[i];
    }
  }
  return pair;
}

// Writes the 16 bytes that the low half of `map` makes of the 16 at `inLow` to `outLow`, then
// the 16 that its high half makes of the 16 at `inHigh` to `outHigh`.
inline void mapBytePairScalar(const char* inLow, const char* inHigh, char* outLow, char* outHigh,
                              const ByteMapPair& map) {
  for (std::size_t i = 0; i < kMapBlock; ++i) outLow[i] = mappedByte(inLow, map, i);
  for (std::size_t i = 0; i < kMapBlock; ++i) outHigh[i] = mappedByte(inHigh, map, kMapBlock + i);
}

#if REELWRIGHT_VECTOR
inline unsigned blanksVector(const char* bytes) {
  const __m128i block = load16(bytes);
  return equalBytes(block, ' ') | equalBytes(block, '\t') | equalBytes(block, '\n') |
         equalBytes(block, '\r');
}

inline unsigned pressedButtonsVector(const char* bytes) {
  const __m128i field = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
  return ~equalBytes(field, '.') & 0xFF;
}

inline unsigned barsOrHighBytesVector(const char* bytes) {
  const __m128i field = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
  return (equalBytes(field, '|') | static_cast<unsigned>(_mm_movemask_epi8(field))) & 0xFF;
}

// Whether each byte of `x` is within `range`, as FF hex lanes.
inline __m128i inRangeVector(__m128i x, const ByteRange& range) {
  const auto row = [](const std::array<std::uint8_t, kMapBlock>& bytes) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes.data()));
  };
  return _mm_cmpgt_epi8(_mm_add_epi8(x, row(range.lift)), row(range.floor));
}

// The lanes of the 16 bytes at `a` (and with kWindows 2 or 3 at `b`, with 3 at `c`) within
// their window's range, as FF hex.
template <int kWindows>
inline __m128i inRangesVector(const char* a, const char* b, const char* c,
                              const std::array<ByteRange, 3>& ranges) {
  __m128i fine = inRangeVector(load16(a), ranges[0]);
  if constexpr (kWindows > 1) fine = _mm_and_si128(fine, inRangeVector(load16(b), ranges[1]));
  if constexpr (kWindows > 2) fine = _mm_and_si128(fine, inRangeVector(load16(c), ranges[2]));
  return fine;
}

template <int kWindows>
inline bool anyOutOfRangeVector(const char* a, const char* b, const char* c,
                                const std::array<ByteRange, 3>& ranges) {
  return _mm_movemask_epi8(inRangesVector<kWindows>(a, b, c, ranges)) != 0xFFFF;
}

// The tests of many lines gathered into one: whether every byte of each was within its
// window's range.
class RangeTallyVector {
 public:
  template <int kWindows>
  void add(const char* a, const char* b, const char* c, const std::array<ByteRange, 3>& ranges) {
    fine_ = _mm_and_si128(fine_, inRangesVector<kWindows>(a, b, c, ranges));
  }
  bool allFine() const { return _mm_movemask_epi8(fine_) == 0xFFFF; }

 private:
  __m128i fine_ = _mm_set1_epi8(-1);
};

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

#if REELWRIGHT_WIDE_VECTOR
// The 32-byte forms, compiled for AVX2 and run only once canMapWide() says the processor has it.
#define REELWRIGHT_WIDE_TARGET __attribute__((target("avx2")))

REELWRIGHT_WIDE_TARGET inline __m256i load32(const char* bytes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

REELWRIGHT_WIDE_TARGET inline __m256i row32(const std::array<std::uint8_t, kWideBlock>& bytes) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes.data()));
}

// Whether each of the 32 bytes at `bytes` is within `range`, as FF hex lanes.
REELWRIGHT_WIDE_TARGET inline __m256i inRangeWide(const char* bytes, const WideByteRange& range) {
  return _mm256_cmpgt_epi8(_mm256_add_epi8(load32(bytes), row32(range.lift)), row32(range.floor));
}

// The lanes of the 32 bytes at `a` (and with kWindows 2 or 3 at `b`, with 3 at `c`) within
// their window's range, as FF hex.
template <int kWindows>
REELWRIGHT_WIDE_TARGET inline __m256i inRangesWide(const char* a, const char* b, const char* c,
                                                   const std::array<WideByteRange, 3>& ranges) {
  __m256i fine = inRangeWide(a, ranges[0]);
  if constexpr (kWindows > 1) fine = _mm256_and_si256(fine, inRangeWide(b, ranges[1]));
  if constexpr (kWindows > 2) fine = _mm256_and_si256(fine, inRangeWide(c, ranges[2]));
  return fine;
}

template <int kWindows>
REELWRIGHT_WIDE_TARGET inline bool anyOutOfRangeWide(const char* a, const char* b, const char* c,
                                                     const std::array<WideByteRange, 3>& ranges) {
  return _mm256_movemask_epi8(inRangesWide<kWindows>(a, b, c, ranges)) != -1;
}

class RangeTallyWide {
 public:
  REELWRIGHT_WIDE_TARGET RangeTallyWide() : fine_(_mm256_set1_epi8(-1)) {}
  template <int kWindows>
  REELWRIGHT_WIDE_TARGET void add(const char* a, const char* b, const char* c,
                                  const std::array<WideByteRange, 3>& ranges) {
    fine_ = _mm256_and_si256(fine_, inRangesWide<kWindows>(a, b, c, ranges));
  }
  REELWRIGHT_WIDE_TARGET bool allFine() const { return _mm256_movemask_epi8(fine_) == -1; }

 private:
  __m256i fine_;
};

// Both halves of `map` in one shuffle of the two blocks read side by side; the low half stored
// first, as a block after another may write over the first's last bytes.
REELWRIGHT_WIDE_TARGET inline void mapBytePairWide(const char* inLow, const char* inHigh,
                                                   char* outLow, char* outHigh,
                                                   const ByteMapPair& map) {
  const __m256i in =
      _mm256_inserti128_si256(_mm256_castsi128_si256(load16(inLow)), load16(inHigh), 1);
  const __m256i moved = _mm256_shuffle_epi8(in, row32(map.from));
  const __m256i same = _mm256_cmpeq_epi8(moved, row32(map.match));
  const __m256i mapped =
      _mm256_xor_si256(row32(map.base), _mm256_andnot_si256(same, row32(map.flip)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(outLow), _mm256_castsi256_si128(mapped));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(outHigh), _mm256_extracti128_si256(mapped, 1));
}

// True when the processor has AVX2 (and with it SSSE3), asked once.
inline bool canMapWide() {
  static const bool wide = io::masks::processorHas(io::masks::InstructionSet::avx2);
  return wide;
}
#endif

// True when the processor has SSSE3, asked once.
inline bool processorShuffles() {
  static const bool shuffles = io::masks::processorHas(io::masks::InstructionSet::ssse3);
  return shuffles;
}
#endif

// The forms the translations use.
#if REELWRIGHT_VECTOR
inline unsigned blanks(const char* bytes) { return blanksVector(bytes); }
inline unsigned pressedButtons(const char* bytes) { return pressedButtonsVector(bytes); }
inline unsigned barsOrHighBytes(const char* bytes) { return barsOrHighBytesVector(bytes); }
// The tests of many lines of a run at once.
using RangeTally = RangeTallyVector;
// Whether mapBytes may be called: only where the processor has SSSE3.
inline bool canMapBytes() { return processorShuffles(); }
REELWRIGHT_SHUFFLE_TARGET inline void mapBytes(const char* in, char* out, const ByteMap& map) {
  mapBytesVector(in, out, map);
}
#else
inline unsigned blanks(const char* bytes) { return blanksScalar(bytes); }
inline unsigned pressedButtons(const char* bytes) { return pressedButtonsScalar(bytes); }
inline unsigned barsOrHighBytes(const char* bytes) { return barsOrHighBytesScalar(bytes); }
using RangeTally = RangeTallyScalar;
inline bool canMapBytes() { return true; }
inline void mapBytes(const char* in, char* out, const ByteMap& map) {
  mapBytesScalar(in, out, map);
}
#endif

}  // namespace reelwright::bizhawk::masks
