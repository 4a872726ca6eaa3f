/*
 * Checks base64 encoding, and the decoding of hex digits into bytes or an error, each over a table
 * of cases. Both tests go through one helper that encodes, so the decoding cases state their
 * expected bytes in base64 and rely on the encoder being right.
 */
#include "text/checksum.h"

#include <gtest/gtest.h>

#include <string>

namespace reelwright::text {
namespace {

std::string encode(const std::string& bytes) {
  return base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(Base64Encode, PadsTheLastGroup) {
  struct Case {
    std::string bytes, expected;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foobar", "Zm9vYmFy"},
      {std::string("\x00\xff\x10", 3), "AP8Q"},
      {"\xfb\xff", "+/8="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(encode(c.bytes), c.expected);
  }
}

// The length is judged before the digits: "12 34" has five characters and reports the odd length
// although it holds a space, while "12 345" has six and reports the space.
TEST(HexToBytes, DecodesOrNamesTheError) {
  struct Case {
    std::string hex, expectedBase64;
    HexError expectedError;
  } cases[] = {
      {"d41d8cd98f00b204e9800998ecf8427e", "1B2M2Y8AsgTpgAmY7PhCfg==", HexError::none},
      {"00ff10", "AP8Q", HexError::none},
      {"00FF10", "AP8Q", HexError::none},
      {"", "", HexError::none},
      {"ABC", "", HexError::oddLength},
      {"12 34", "", HexError::oddLength},
      {"0G", "", HexError::notHexDigit},
      {"12 345", "", HexError::notHexDigit},
      {"00ff1x", "", HexError::notHexDigit},  // the bytes decoded before are dropped
      {std::string("0\0", 2), "", HexError::notHexDigit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    const HexBytes decoded = hexToBytes(c.hex);
    EXPECT_EQ(encode(decoded.bytes), c.expectedBase64);
    EXPECT_EQ(decoded.error, c.expectedError);
  }
}

}  // namespace
}  // namespace reelwright::text
