/*
 * Checks functions that turn a 64-byte block into a 64-bit mask, where bit i stands for byte i.
 * Each table pairs a label with one form of the same function, plain or vector, so both must give
 * the same mask for the same bytes. The tests place bytes at chosen positions, work out the mask
 * by hand and compare it with what the forms return. A last test, built only for some compilers,
 * compares processorHas with the compiler's own query.
 */
#include "io/byte_masks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/mask_forms.h"

namespace reelwright::io::masks {
namespace {

using testing::checkForms;

using LineFeedForm = std::uint64_t (*)(const char*);

// Without REELWRIGHT_VECTOR the table holds the plain form alone, so the vector name is not needed
// to build.
const std::pair<const char*, LineFeedForm> kLineFeedForms[] = {
    {"plain", lineFeedsScalar},
#if REELWRIGHT_VECTOR
    {"vector", lineFeedsVector},
#endif
};
// The lambdas fix the stop byte, because a LineFeedForm takes only the block; capturing nothing,
// they convert to that pointer type.
const std::pair<const char*, LineFeedForm> kLineFeedOrCtrlZForms[] = {
    {"plain", [](const char* bytes) { return lineFeedsOrScalar(bytes, '\x1A'); }},
#if REELWRIGHT_VECTOR
    {"vector", [](const char* bytes) { return lineFeedsOrVector(bytes, '\x1A'); }},
#endif
};
const std::pair<const char*, LineFeedForm> kLoneCarriageReturnForms[] = {
    {"plain", loneCarriageReturnsScalar},
#if REELWRIGHT_VECTOR
    {"vector", loneCarriageReturnsVector},
#endif
};
const std::pair<const char*, LineFeedForm> kLineEndForms[] = {
    {"plain", lineEndsScalar},
#if REELWRIGHT_VECTOR
    {"vector", lineEndsVector},
#endif
};

TEST(ByteMasks, LineFeeds) {
  std::string every(64, '\n');
  std::string edges(64, 'x');
  // Bits 15 and 16 lie on either side of a 16-byte boundary, and 0 and 63 are the ends of the
  // mask.
  edges[0] = edges[15] = edges[16] = edges[63] = '\n';
  std::string lookalikes(64, '\r');
  lookalikes[40] = '\x8a';  // LF with the high bit set
  lookalikes[41] = '\0';
  struct Case {
    std::string name, bytes;
    std::uint64_t expected;
  } cases[] = {
      {"none", std::string(64, 'a'), 0},
      {"every", every, ~std::uint64_t{0}},
      {"at the edges of each 16", edges, 1 | (1u << 15) | (1u << 16) | (std::uint64_t{1} << 63)},
      {"CR, NUL and high bytes", lookalikes, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    checkForms(kLineFeedForms, c.bytes, c.expected);
  }
}

TEST(ByteMasks, LineFeedsOrAStopByte) {
  std::string both(64, 'x');
  both[0] = '\n';
  both[9] = '\x1A';
  both[33] = '\x9A';  // Ctrl-Z with the high bit set
  both[62] = '\x1A';
  both[63] = '\n';
  // Bits 0 and 9, then 3 << 62 for bits 62 and 63; byte 33 must leave its bit clear.
  EXPECT_EQ(lineFeedsOr(both.data(), '\x1A'), 1 | (1u << 9) | (std::uint64_t{3} << 62));
  for (const auto& [name, form] : kLineFeedOrCtrlZForms) {
    SCOPED_TRACE(name);
    EXPECT_EQ(form(both.data()), lineFeedsOr(both.data(), '\x1A'));
    EXPECT_EQ(form(std::string(64, '\x1A').data()), ~std::uint64_t{0});
    // 0x1B differs from 0x1A in the lowest bit alone, so a near miss must match nowhere.
    EXPECT_EQ(form(std::string(64, '\x1B').data()), 0u);
  }
}

// A CR is alone unless the next of the 65 bytes is LF: at the edges of each 16, and at the last
// of the 64, whose next byte is the 65th.
TEST(ByteMasks, LoneCarriageReturns) {
  const auto bytes = [](std::initializer_list<std::pair<std::size_t, char>> placed) {
    // The 65th byte is only looked at as the successor of byte 63 and has no bit of its own.
    std::string block(65, 'x');
    for (const auto& [at, c] : placed) block[at] = c;
    return block;
  };
  struct Case {
    std::string name, bytes;
    std::uint64_t expected;
  } cases[] = {
      {"none", bytes({}), 0},
      {"CR LF pairs, across each 16 too",
       bytes({{0, '\r'}, {1, '\n'}, {15, '\r'}, {16, '\n'}, {63, '\r'}, {64, '\n'}}), 0},
      {"CRs alone at the edges", bytes({{0, '\r'}, {15, '\r'}, {16, '\r'}, {47, '\r'}, {63, '\r'}}),
       1 | (1u << 15) | (1u << 16) | (std::uint64_t{1} << 47) | (std::uint64_t{1} << 63)},
      {"CR CR LF", bytes({{20, '\r'}, {21, '\r'}, {22, '\n'}}), std::uint64_t{1} << 20},
      {"LF CR", bytes({{20, '\n'}, {21, '\r'}}), std::uint64_t{1} << 21},
      {"every byte CR", std::string(65, '\r'), ~std::uint64_t{0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For CR CR LF this mask is bit 20 alone; the line-end mask below adds bit 22, so a CR LF pair
    // counts once, at its LF.
    checkForms(kLoneCarriageReturnForms, c.bytes, c.expected);
    // BizHawk's line ends: these CRs and every LF.
    checkForms(kLineEndForms, c.bytes, c.expected | lineFeeds(c.bytes.data()));
  }
}

#if REELWRIGHT_VECTOR && (defined(__GNUC__) || defined(__clang__)) && !defined(__EMSCRIPTEN__)
// What the program reads of the processor agrees with what the compiler's own query finds.
TEST(ByteMasks, ProcessorHasWhatTheCompilerFinds) {
  __builtin_cpu_init();
  // The builtin accepts only a string literal, so each query is spelled out here and not made in
  // the loop.
  const std::pair<InstructionSet, bool> sets[] = {
      {InstructionSet::ssse3, __builtin_cpu_supports("ssse3") != 0},
      {InstructionSet::pclmul, __builtin_cpu_supports("pclmul") != 0},
      {InstructionSet::avx, __builtin_cpu_supports("avx") != 0},
      {InstructionSet::avx2, __builtin_cpu_supports("avx2") != 0},
  };
  for (const auto& [set, expected] : sets) {
    SCOPED_TRACE(static_cast<int>(set));
    EXPECT_EQ(processorHas(set), expected);
  }
}
#endif

}  // namespace
}  // namespace reelwright::io::masks
