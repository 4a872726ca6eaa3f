#include "formats/bizhawk/field_masks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/mask_forms.h"

namespace reelwright::bizhawk::masks {
namespace {

using testing::checkForms;

using SmallForm = unsigned (*)(const char*);

const std::pair<const char*, SmallForm> kBlankForms[] = {
    {"plain", blanksScalar},
#if REELWRIGHT_VECTOR
    {"vector", blanksVector},
#endif
};

const std::pair<const char*, SmallForm> kButtonForms[] = {
    {"plain", pressedButtonsScalar},
#if REELWRIGHT_VECTOR
    {"vector", pressedButtonsVector},
#endif
};

const std::pair<const char*, SmallForm> kBarForms[] = {
    {"plain", barsOrHighBytesScalar},
#if REELWRIGHT_VECTOR
    {"vector", barsOrHighBytesVector},
#endif
};

// The tests of the windows of a line, in windows of kLanes bytes, named.
template <std::size_t kLanes>
using RangeForm = bool (*)(const char*, const char*, const char*,
                           const std::array<ByteRangeOf<kLanes>, 3>&);
template <std::size_t kLanes>
using RangeForms = std::vector<std::pair<const char*, RangeForm<kLanes>>>;

template <int kWindows>
RangeForms<kMapBlock> narrowForms() {
  RangeForms<kMapBlock> forms = {{"plain", anyOutOfRangeScalar<kWindows, kMapBlock>}};
#if REELWRIGHT_VECTOR
  forms.emplace_back("vector", anyOutOfRangeVector<kWindows>);
#endif
  return forms;
}

// The 32-byte windows, in plain code and with AVX2 where the processor has it.
template <int kWindows>
RangeForms<kWideBlock> wideForms() {
  RangeForms<kWideBlock> forms = {{"plain, 32 bytes", anyOutOfRangeScalar<kWindows, kWideBlock>}};
#if REELWRIGHT_WIDE_VECTOR
  if (canMapWide()) forms.emplace_back("AVX2", anyOutOfRangeWide<kWindows>);
#endif
  return forms;
}

// Every control byte and every byte of 80 hex or more is found at every place of each of the
// three windows, and no printable byte is taken for one; in a button's lane "|" and the bytes
// after it are outside too, and "{" is not.
template <std::size_t kLanes>
void checkAnyControl(const RangeForms<kLanes>& forms) {
  const auto plainRange = rangeOf<kLanes>(0);
  const std::uint64_t buttons = 0x0FF00FF0;  // lanes 4 to 11, as a gamepad's in "|..|UDLRSsBA|"
  const auto padRange = rangeOf<kLanes>(buttons);
  const std::array<ByteRangeOf<kLanes>, 3> plain = {plainRange, plainRange, plainRange};
  const std::array<ByteRangeOf<kLanes>, 3> pads = {padRange, padRange, padRange};
  for (const auto& [name, form] : forms) {
    SCOPED_TRACE(name);
    std::string blocks[3] = {std::string(kLanes, '.'), std::string(kLanes, '{'),
                             std::string(kLanes, ' ')};
    const auto any = [&](const std::array<ByteRangeOf<kLanes>, 3>& ranges) {
      return form(blocks[0].data(), blocks[1].data(), blocks[2].data(), ranges);
    };
    EXPECT_FALSE(any(plain));
    EXPECT_FALSE(any(pads));
    for (std::string& block : blocks) {
      for (std::size_t at = 0; at < kLanes; ++at) {
        const bool button = ((buttons >> at) & 1U) != 0;
        const char kept = block[at];
        for (const char unlike : {'\0', '\t', '\n', '\r', '\x1A', '\x1F', '\x80', '\xE9', '\xFF'}) {
          block[at] = unlike;
          EXPECT_TRUE(any(plain)) << int{unlike} << " at " << at;
          EXPECT_TRUE(any(pads)) << int{unlike} << " at " << at;
        }
        for (const char printable : {' ', 'A', '{', '|', '~', '\x7F'}) {
          block[at] = printable;
          EXPECT_FALSE(any(plain)) << int{printable} << " at " << at;
          EXPECT_EQ(any(pads), button && printable > '{') << int{printable} << " at " << at;
        }
        block[at] = kept;
      }
    }
  }
}

TEST(ByteMasks, AnyControl) {
  checkAnyControl(narrowForms<3>());
  checkAnyControl(wideForms<3>());
}

// A lane that lets one byte alone through passes it and no other of the 256; a lane past a
// short line's end passes every byte but 80 hex; both in each form and every lane.
template <std::size_t kLanes>
void checkLanesOfOneByteAndOfAny(const RangeForms<kLanes>& forms) {
  for (const auto& [name, form] : forms) {
    SCOPED_TRACE(name);
    for (const unsigned only : {0x7Cu, 0x0Du, 0x0Au, 0x2Eu, 0x00u, 0x7Fu, 0x80u, 0xFFu}) {
      for (std::size_t lane = 0; lane < kLanes; lane += 5) {
        std::array<ByteRangeOf<kLanes>, 3> ranges;
        ranges.fill(rangeOf<kLanes>(0));
        masks::letOnly(ranges[0], lane, static_cast<std::uint8_t>(only));
        masks::letAlmostAny(ranges[0], (lane + 1) % kLanes);
        std::string bytes(kLanes, 'x');
        for (unsigned byte = 0; byte < 256; ++byte) {
          bytes[(lane + 1) % kLanes] = static_cast<char>(byte);
          bytes[lane] = static_cast<char>(only);
          EXPECT_EQ(form(bytes.data(), bytes.data(), bytes.data(), ranges), byte == 0x80)
              << byte << " past the end, " << only << " alone at " << lane;
        }
        bytes[(lane + 1) % kLanes] = 'x';
        for (unsigned byte = 0; byte < 256; ++byte) {
          bytes[lane] = static_cast<char>(byte);
          EXPECT_EQ(form(bytes.data(), bytes.data(), bytes.data(), ranges), byte != only)
              << byte << " where " << only << " alone passes, at " << lane;
        }
      }
    }
  }
}

TEST(ByteMasks, LanesOfOneByteAndOfAny) {
  checkLanesOfOneByteAndOfAny(narrowForms<1>());
  checkLanesOfOneByteAndOfAny(wideForms<1>());
}

// A map with every kind of output byte: moved from another place, compared and flipped; a byte
// with no place in the input; a byte kept as it is. Both forms give what the map says.
TEST(ByteMasks, MapBytes) {
  ByteMap map;
  std::string expected(16, '\0');
  const std::string in = "|r|UDLRsSBA|.\x80\xff.";
  for (std::size_t i = 0; i < 16; ++i) {
    map.from[i] = static_cast<std::uint8_t>(15 - i);
    map.match[i] = '.';
    map.base[i] = static_cast<std::uint8_t>('a' + i);
    map.flip[i] = static_cast<std::uint8_t>(i * 17);
    const auto moved = static_cast<std::uint8_t>(in[15 - i]);
    expected[i] = static_cast<char>(moved == '.' ? map.base[i] : map.base[i] ^ map.flip[i]);
  }
  map.from[4] = ByteMap::kNoByte;  // a zero, which equals the match
  map.match[4] = 0;
  expected[4] = static_cast<char>(map.base[4]);
  map.from[5] = ByteMap::kNoByte;  // a zero, which does not
  expected[5] = static_cast<char>(map.base[5] ^ map.flip[5]);
  using Form = void (*)(const char*, char*, const ByteMap&);
  std::vector<std::pair<const char*, Form>> forms = {{"plain", mapBytesScalar}};
#if REELWRIGHT_VECTOR
  if (canMapBytes()) forms.emplace_back("vector", mapBytesVector);
#endif
  for (const auto& [name, form] : forms) {
    SCOPED_TRACE(name);
    std::string out(16, '?');
    form(in.data(), out.data(), map);
    EXPECT_EQ(out, expected);
  }
  // The same map paired with one that copies its input reversed, each half of its own input,
  // stored low half first where the two overlap.
  ByteMap reversed;
  const std::string other = "0123456789abcdef";
  for (std::size_t i = 0; i < 16; ++i) {
    reversed.from[i] = static_cast<std::uint8_t>(15 - i);
    reversed.match[i] = 0;
    reversed.flip[i] = static_cast<std::uint8_t>(other[15 - i]);
  }
  const ByteMapPair pair = pairOf(map, reversed);
  using PairForm = void (*)(const char*, const char*, char*, char*, const ByteMapPair&);
  std::vector<std::pair<const char*, PairForm>> pairForms = {{"plain", mapBytePairScalar}};
#if REELWRIGHT_WIDE_VECTOR
  if (canMapWide()) pairForms.emplace_back("AVX2", mapBytePairWide);
#endif
  for (const auto& [name, form] : pairForms) {
    SCOPED_TRACE(name);
    std::string out(24, '?');
    form(in.data(), other.data(), out.data(), out.data() + 8, pair);
    EXPECT_EQ(out, expected.substr(0, 8) + "fedcba9876543210");
  }
}

TEST(ByteMasks, Blanks) {
  struct Case {
    std::string bytes;
    unsigned expected;
  } cases[] = {
      {"abcdefghijklmnop", 0},
      {"                ", 0xFFFF},
      {" \t\r\nabcdefghijkl", 0x000F},
      {"ab  ab  ab  ab  ", 0xCCCC},
      {std::string("\v\f\0\xa0xxxxxxxxxxx ", 16), 0x8000},  // only the four blanks count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    checkForms(kBlankForms, c.bytes, c.expected);
  }
}

TEST(ByteMasks, PressedButtons) {
  struct Case {
    std::string field;
    unsigned expected;
  } cases[] = {
      {"........", 0},    {"UDLRsSBA", 0xFF}, {"U......A", 0x81},
      {"...R....", 0x08}, {"        ", 0xFF}, {std::string("\0.\xae.....", 8), 0x05},
      {".......|", 0x80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // Bytes after the field's eight must not count: the field is followed by a "|" and more.
    checkForms(kButtonForms, c.field + "|UDLRsSBA", c.expected);
  }
}

TEST(ByteMasks, BarsOrHighBytes) {
  struct Case {
    std::string field;
    unsigned expected;
  } cases[] = {
      {"........", 0},
      {"|.......", 0x01},
      {".......|", 0x80},
      {"||||||||", 0xFF},
      {std::string("\x7c\xfc.\0...\x7f", 8), 0x03},  // 7C and a high byte, not NUL or 7F
      {"\xC3\xA9......", 0x03},                      // both bytes of an é
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    checkForms(kBarForms, c.field + "||||||||", c.expected);
  }
}

}  // namespace
}  // namespace reelwright::bizhawk::masks
