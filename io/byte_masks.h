// Bit masks of which bytes in 64 are line feeds, stop bytes or CRs that end a line alone, and
// the primitives they are built of. Each mask has a plain form, always compiled, and a form with
// SSE2's 16-byte vector instructions, which every x86-64 processor has, used unless the build
// defines REELWRIGHT_NO_VECTOR. The choice of instructions is made here, and here alone.
#pragma once

#include <cstddef>
#include <cstdint>

#if !defined(REELWRIGHT_NO_VECTOR) && (defined(__SSE2__) || defined(_M_X64))
#define REELWRIGHT_VECTOR 1
#include <emmintrin.h>
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__)) && \
    !defined(__EMSCRIPTEN__)
// AVX's instruction that marks the upper halves of the vector registers unused, and AVX2's
// 32-byte forms of the frame runs, each compiled for its instruction set and run only where the
// processor has it.
#define REELWRIGHT_ZERO_UPPER 1
#define REELWRIGHT_WIDE_VECTOR 1
#include <immintrin.h>
#endif
#else
#define REELWRIGHT_VECTOR 0
#endif

#if REELWRIGHT_VECTOR && defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif
// glibc's header of the processor's features is C that GCC also takes as C++ (its `_Bool`);
// Clang's builds (the fuzz targets) ask the compiler instead.
#if REELWRIGHT_VECTOR && defined(__GLIBC__) && !defined(__EMSCRIPTEN__) && !defined(__clang__) && \
    __has_include(<sys/platform/x86.h>)
#define REELWRIGHT_GLIBC_FEATURES 1
#include <sys/platform/x86.h>
#endif

namespace reelwright::io::masks {

#if REELWRIGHT_VECTOR
// The instruction sets a scan has a form for beyond SSE2, and whether the processor running
// the program has one: the one place that asks.
enum class InstructionSet { ssse3, pclmul, avx, avx2 };

inline bool processorHas(InstructionSet set) {
#if defined(__EMSCRIPTEN__)
  // WebAssembly's SIMD has SSSE3's shuffle (the module is built with it), and neither carry-less
  // multiplication nor AVX.
  return set == InstructionSet::ssse3;
#elif defined(REELWRIGHT_GLIBC_FEATURES)
  // Read from what the dynamic loader found at start ("active": usable, the system keeping the
  // registers). The compiler's own query (__builtin_cpu_supports) would link a constructor
  // that asks the processor again at every start, a dozen CPUID instructions, each of which a
  // virtual machine leaves for its host.
  switch (set) {
    case InstructionSet::ssse3:
      return CPU_FEATURE_ACTIVE(SSSE3);
    case InstructionSet::pclmul:
      return CPU_FEATURE_ACTIVE(PCLMULQDQ);
    case InstructionSet::avx:
      return CPU_FEATURE_ACTIVE(AVX);
    case InstructionSet::avx2:
      return CPU_FEATURE_ACTIVE(AVX2);
  }
  return false;
#elif defined(_MSC_VER) && !defined(__clang__)
  int info[4];
  __cpuid(info, 1);
  if (set == InstructionSet::pclmul) return (info[2] & (1 << 1)) != 0;
  // Not asked for: MSVC builds don't load ISA-L, nor compile the 32-byte forms.
  if (set == InstructionSet::avx || set == InstructionSet::avx2) return false;
  return set == InstructionSet::ssse3 && (info[2] & (1 << 9)) != 0;
#else
  switch (set) {
    case InstructionSet::ssse3:
      return __builtin_cpu_supports("ssse3");
    case InstructionSet::pclmul:
      return __builtin_cpu_supports("pclmul");
    case InstructionSet::avx:
      return __builtin_cpu_supports("avx");
    case InstructionSet::avx2:
      return __builtin_cpu_supports("avx2");
  }
  return false;
#endif
}

#if REELWRIGHT_ZERO_UPPER
__attribute__((target("avx"))) inline void zeroUpperHalves() { _mm256_zeroupper(); }
#endif
#endif

// After code built for AVX or AVX-512 (ISA-L's inflate and CRC-32) the upper halves of the
// vector registers may be left in use, and the SSE instructions of the masks and the frame runs
// after it then wait on them, each one, on many processors (a 1M-frame log converted a quarter
// slower). Marks them unused where the processor has AVX; nothing elsewhere.
inline void clearUpperVectorHalves() {
#if REELWRIGHT_ZERO_UPPER
  static const bool hasAvx = processorHas(InstructionSet::avx);
  if (hasAvx) zeroUpperHalves();
#endif
}

// The bytes each mask covers.
inline constexpr std::size_t kLineFeedBlock = 64;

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

// Bit i set when byte i of the 64 at `bytes` is LF or `stop`.
inline std::uint64_t lineFeedsOrScalar(const char* bytes, char stop) {
  return words::equalBytes(bytes, '\n', stop);
}

// Bit i set when byte i of the 64 at `bytes` is a CR that byte i + 1 (of 65) does not follow
// with LF: a CR that ends a line alone.
inline std::uint64_t loneCarriageReturnsScalar(const char* bytes) {
  return words::equalBytes(bytes, '\r') & ~words::equalBytes(bytes + 1, '\n');
}

// Bit i set when byte i of the 64 at `bytes` ends a line as BizHawk reads its text: an LF, or a
// CR that byte i + 1 (of 65) does not follow with LF.
inline std::uint64_t lineEndsScalar(const char* bytes) {
  return lineFeedsScalar(bytes) | loneCarriageReturnsScalar(bytes);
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

inline std::uint64_t lineFeedsOrVector(const char* bytes, char stop) {
  return equalBytes64(bytes, '\n', stop);
}

// Each 16 bytes compared with the 16 after them, one byte on: one test for the whole 64 when
// no CR is alone, as in text whose lines all end in CR LF.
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

// Each 16 bytes compared with the 16 after them, one byte on, for the CRs no LF follows.
inline std::uint64_t lineEndsVector(const char* bytes) {
  std::uint64_t mask = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i here = load16(bytes + 16 * part);
    const __m128i next = load16(bytes + 16 * part + 1);
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i lone =
        _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(here, _mm_set1_epi8('\r')));
    const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(here, lf), lone);
    mask |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(ends))} << (16 * part);
  }
  return mask;
}

#endif

// The forms the line reader uses.
#if REELWRIGHT_VECTOR
inline std::uint64_t lineFeeds(const char* bytes) { return lineFeedsVector(bytes); }
inline std::uint64_t lineFeedsOr(const char* bytes, char stop) {
  return lineFeedsOrVector(bytes, stop);
}
inline std::uint64_t loneCarriageReturns(const char* bytes) {
  return loneCarriageReturnsVector(bytes);
}
inline std::uint64_t lineEnds(const char* bytes) { return lineEndsVector(bytes); }
#else
inline std::uint64_t lineFeeds(const char* bytes) { return lineFeedsScalar(bytes); }
inline std::uint64_t lineFeedsOr(const char* bytes, char stop) {
  return lineFeedsOrScalar(bytes, stop);
}
inline std::uint64_t loneCarriageReturns(const char* bytes) {
  return loneCarriageReturnsScalar(bytes);
}
inline std::uint64_t lineEnds(const char* bytes) { return lineEndsScalar(bytes); }
#endif

}  // namespace reelwright::io::masks
