// Hex decoding and Base64 encoding, for a checksum stored as hex digits and written as Base64.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace reelwright::text {

// Why hex text could not be decoded.
enum class HexError { none, oddLength, notHexDigit };

struct HexBytes {
  std::string bytes;
  HexError error = HexError::none;
};

// Decodes hex digits (either letter case, two per byte, high digit first) into bytes. On an odd
// length or a character that is not a hex digit the bytes are empty and `error` says which. An
// empty text gives empty bytes and no error.
HexBytes hexToBytes(std::string_view hexText);

// Encodes `length` bytes at `bytes` as standard Base64 with "=" padding, on one line.
std::string base64Encode(const unsigned char* bytes, std::size_t length);

}  // namespace reelwright::text
