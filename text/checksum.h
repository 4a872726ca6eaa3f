// Re-encoding of the ROM checksum: BKM stores the MD5 as hex digits, FM2 as Base64.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace reelwright::text {

// Decodes hex digits (either letter case, two per byte, high digit first) into bytes.
// On an odd length or a character that is not a hex digit it prints a "Warning: " line
// on standard output and returns an empty byte string. An empty text gives empty bytes.
std::string hexToBytes(std::string_view hexText);

// Encodes `length` bytes at `bytes` as standard Base64 with "=" padding, on one line.
std::string base64Encode(const unsigned char* bytes, std::size_t length);

}  // namespace reelwright::text
