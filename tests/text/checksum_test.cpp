#include "text/checksum.h"

#include <gtest/gtest.h>

#include <string>

#include "console_capture.h"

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

TEST(HexToBytes, DecodesOrWarns) {
  struct Case {
    std::string hex, expectedBase64, expectedConsole;
  } cases[] = {
      {"d41d8cd98f00b204e9800998ecf8427e", "1B2M2Y8AsgTpgAmY7PhCfg==", ""},
      {"00ff10", "AP8Q", ""},
      {"00FF10", "AP8Q", ""},
      {"", "", ""},
      {"ABC", "", "Warning: Hex string can't have an odd length.\n"},
      {"12 34", "", "Warning: Hex string can't have an odd length.\n"},
      {"0G", "", "Warning: Hex string contains a non-hex digit.\n"},
      {"12 345", "", "Warning: Hex string contains a non-hex digit.\n"},
      {"00ff1x", "", "Warning: Hex string contains a non-hex digit.\n"},  // decoded bytes dropped
      {std::string("0\0", 2), "", "Warning: Hex string contains a non-hex digit.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    testing::ConsoleCapture console;
    EXPECT_EQ(encode(hexToBytes(c.hex)), c.expectedBase64);
    EXPECT_EQ(console.text(), c.expectedConsole);
  }
}

}  // namespace
}  // namespace reelwright::text
