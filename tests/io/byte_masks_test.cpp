#include "io/byte_masks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace reelwright::io::masks {
namespace {

// Every mask is checked in the plain form and, where it is built, the vector form, over the
// same table.
template <class Mask, class Forms>
void checkForms(const Forms& forms, const std::string& bytes, Mask expected) {
  for (const auto& [name, form] : forms) {
    SCOPED_TRACE(name);
    EXPECT_EQ(form(bytes.data()), expected);
  }
}

using LineFeedForm = std::uint64_t (*)(const char*);
using SmallForm = unsigned (*)(const char*);

const std::pair<const char*, LineFeedForm> kLineFeedForms[] = {
    {"plain", lineFeedsScalar},
#if REELWRIGHT_VECTOR
    {"vector", lineFeedsVector},
#endif
};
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
    {"plain", barsScalar},
#if REELWRIGHT_VECTOR
    {"vector", barsVector},
#endif
};

TEST(ByteMasks, LineFeeds) {
  std::string every(64, '\n');
  std::string edges(64, 'x');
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

TEST(ByteMasks, Bars) {
  struct Case {
    std::string field;
    unsigned expected;
  } cases[] = {
      {"........", 0}, {"|.......", 0x01}, {".......|", 0x80}, {"||||||||", 0xFF},
      {std::string("\x7c\xfc.\0....", 8), 0x01},  // only the byte 7C itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    checkForms(kBarForms, c.field + "||||||||", c.expected);
  }
}

}  // namespace
}  // namespace reelwright::io::masks
