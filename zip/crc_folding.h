// The CRC-32 of zip and gzip computed 64 bytes at a time with carry-less multiplication
// (PCLMULQDQ), where the processor has it: zlib's table-driven CRC-32 is a large part of a BK2
// conversion's work with zlib's inflate.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/byte_masks.h"

#if REELWRIGHT_VECTOR && (defined(__x86_64__) || defined(_M_X64))
#define REELWRIGHT_CRC_FOLDING 1
#else
#define REELWRIGHT_CRC_FOLDING 0
#endif

namespace reelwright::zip {

#if REELWRIGHT_CRC_FOLDING
// The least bytes folded: four 16-byte lanes.
inline constexpr std::size_t kFoldedBytes = 64;

// Whether foldCrc may be called: only where the processor has PCLMULQDQ.
bool canFoldCrc();

// Goes on from `state`, the CRC register (the CRC-32 so far with its bits inverted), over `size`
// bytes at `bytes`: at least kFoldedBytes and a multiple of 16. Returns the register.
std::uint32_t foldCrc(std::uint32_t state, const unsigned char* bytes, std::size_t size);
#endif

}  // namespace reelwright::zip
