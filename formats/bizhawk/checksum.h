// A BizHawk movie's ROM checksum: the hex digits of its MD5, as both of its formats write them.
#pragma once

#include <string>
#include <string_view>

#include "formats/outcome.h"

namespace reelwright::bizhawk {

// What a checksum that can't be decoded is warned of; the conversion goes on.
enum class ChecksumWarning {
  oddLength,    // an odd number of hex digits: none is written
  notHexDigit,  // a character that is not a hex digit
  count,
};

inline constexpr formats::MessageRow<ChecksumWarning> kChecksumWarnings[] = {
    {ChecksumWarning::oddLength, {"Warning: Hex string can't have an odd length."}},
    {ChecksumWarning::notHexDigit, {"Warning: Hex string contains a non-hex digit."}},
};
constexpr const auto& warningRows(ChecksumWarning) { return kChecksumWarnings; }

// The bytes of an MD5 checksum written in hex, empty when it can't be decoded; why it can't is
// reported to `warn`.
std::string decodeChecksum(std::string_view hex, const formats::WarningHandler& warn);

}  // namespace reelwright::bizhawk
