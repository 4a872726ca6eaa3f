#include "zip/crc_folding.h"

#if REELWRIGHT_CRC_FOLDING
#include <emmintrin.h>
#include <wmmintrin.h>

#if defined(_MSC_VER) && !defined(__clang__)
#define REELWRIGHT_CLMUL_TARGET
#else
#define REELWRIGHT_CLMUL_TARGET __attribute__((target("pclmul")))
#endif

namespace reelwright::zip {
namespace {

// The folding constants of the reflected polynomial 0xEDB88320, as Intel's "Fast CRC
// Computation for Generic Polynomials Using PCLMULQDQ Instruction" derives them: x^(4*128+32)
// and x^(4*128-32) mod P to fold 512 bits onto the next 512, x^(128+32) and x^(128-32) mod P to
// fold 128 onto 128, x^64 mod P to fold 96 bits onto 64, and P and its Barrett constant.
alignas(16) constexpr std::uint64_t kFoldBy4[] = {0x0154442bd4, 0x01c6e41596};
alignas(16) constexpr std::uint64_t kFoldBy1[] = {0x01751997d0, 0x00ccaa009e};
alignas(16) constexpr std::uint64_t kFold64[] = {0x0163cd6124, 0x0000000000};
alignas(16) constexpr std::uint64_t kBarrett[] = {0x01db710641, 0x01f7011641};

REELWRIGHT_CLMUL_TARGET inline __m128i load(const void* bytes) {
  return _mm_loadu_si128(static_cast<const __m128i*>(bytes));
}

// `lane` times the low constant of `k` plus its high half times the high constant: the 128 bits
// of `lane` moved on by the constants' distance, to be added to the lane that far on.
REELWRIGHT_CLMUL_TARGET inline __m128i fold(__m128i lane, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(lane, k, 0x00), _mm_clmulepi64_si128(lane, k, 0x11));
}

}  // namespace

bool canFoldCrc() {
  static const bool folds = io::masks::processorHas(io::masks::InstructionSet::pclmul);
  return folds;
}

REELWRIGHT_CLMUL_TARGET std::uint32_t foldCrc(std::uint32_t state, const unsigned char* bytes,
                                              std::size_t size) {
  __m128i x1 = _mm_xor_si128(load(bytes), _mm_cvtsi32_si128(static_cast<int>(state)));
  __m128i x2 = load(bytes + 16);
  __m128i x3 = load(bytes + 32);
  __m128i x4 = load(bytes + 48);
  bytes += 64;
  size -= 64;
  __m128i k = load(kFoldBy4);
  for (; size >= 64; bytes += 64, size -= 64) {
    x1 = _mm_xor_si128(fold(x1, k), load(bytes));
    x2 = _mm_xor_si128(fold(x2, k), load(bytes + 16));
    x3 = _mm_xor_si128(fold(x3, k), load(bytes + 32));
    x4 = _mm_xor_si128(fold(x4, k), load(bytes + 48));
  }
  // The four lanes onto one, then each 16 bytes left onto it.
  k = load(kFoldBy1);
  x1 = _mm_xor_si128(fold(x1, k), x2);
  x1 = _mm_xor_si128(fold(x1, k), x3);
  x1 = _mm_xor_si128(fold(x1, k), x4);
  for (; size >= 16; bytes += 16, size -= 16) x1 = _mm_xor_si128(fold(x1, k), load(bytes));
  // 128 bits onto 64, then Barrett's reduction to 32.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k, 0x10));
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 4),
                     _mm_clmulepi64_si128(_mm_and_si128(x1, low32), load(kFold64), 0x00));
  const __m128i p = load(kBarrett);
  __m128i x2b = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), p, 0x10);
  x2b = _mm_clmulepi64_si128(_mm_and_si128(x2b, low32), p, 0x00);
  x1 = _mm_xor_si128(x1, x2b);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}

}  // namespace reelwright::zip
#endif
